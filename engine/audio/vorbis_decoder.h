// Ogg Vorbis sounds: a stream in memory is checked when it is opened (its
// layout and exact length are known at once) and decoded whole afterwards, on
// whichever thread wants the samples (what layouts are played is the caller's
// choice). The decoder keeps no state beyond its own: one per stream, one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stb_vorbis;

namespace engine {

class VorbisDecoder {
public:
    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Whether `bytes` start as an Ogg stream does (the file's first page).
    static bool LooksLikeOgg(const char* bytes, size_t size);

    // Reads the stream's headers and length from `bytes`, which the decoder
    // keeps; false with `why` when they are not a Vorbis stream we play.
    bool Open(std::vector<unsigned char> bytes, std::string& why);
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    // Sample frames the whole stream decodes to (one sample per channel each).
    size_t FrameCount() const { return _frames; }

    // Decodes the whole stream from its start into `out`: FrameCount() frames,
    // interleaved. False when the stream breaks off early; the frames it did
    // not give are then silence, so the sound keeps its length.
    bool DecodeAll(std::vector<int16_t>& out);

private:
    std::vector<unsigned char> _bytes;
    std::vector<char> _arena;  // everything the decoder allocates
    stb_vorbis* _stream = nullptr;
    int _sampleRate = 0;
    int _channels = 0;
    size_t _frames = 0;
};

}  // namespace engine
