// Sounds: decoded PCM loaded by path inside content/ through Assets, shared by
// everything that plays the same file. Files are RIFF WAVE (16-bit PCM) or Ogg
// Vorbis, mono or stereo, 8–96 kHz, at most kMaxFileBytes (and, decoded, at
// most kMaxDecodedBytes); a bad file is one problem with the reason, never a
// crash. The headless build reads them too, so `check` and headless runs see
// the same sounds the window plays.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/problem.h"

namespace engine {

class Assets;
class VorbisDecoder;

class Sound {
public:
    static constexpr uintmax_t kMaxFileBytes = 32u << 20;
    // An Ogg Vorbis file's samples, decoded: about 3 minutes of 44.1 kHz stereo.
    static constexpr size_t kMaxDecodedBytes = 32u << 20;
    // Samples of at least this many bytes are made on a thread of their own
    // once the header has been checked, so loading a level never waits for
    // its music: a WAVE file's are read at once, an Ogg Vorbis file's decoded
    // when they are first asked for (a run without sound never decodes them).
    static constexpr size_t kReadApartBytes = 256u << 10;

    // The file's path inside content/ ("" for a sound made in code).
    const std::string& Path() const { return _path; }
    int SampleRate() const { return _sampleRate; }
    int Channels() const { return _channels; }
    // Sample frames (one sample per channel each).
    size_t FrameCount() const {
        return _channels > 0 ? _sampleCount / static_cast<size_t>(_channels) : 0;
    }
    double DurationSeconds() const {
        return _sampleRate > 0 ? static_cast<double>(FrameCount()) / _sampleRate : 0.0;
    }
    // Interleaved signed 16-bit samples. A long file's are read or decoded
    // apart from the load (see kReadApartBytes): this waits for them.
    const std::vector<int16_t>& Samples() const;
    // Whether Samples() would return at once; starts a long Ogg Vorbis
    // file's decoding when nothing has asked for its samples yet.
    bool SamplesReady() const;
    // Seconds a long Ogg Vorbis file's decoding took on its thread; 0 until it
    // is done, and for a sound made at its load.
    double DecodeSeconds() const { return _decodeSeconds.load(std::memory_order_relaxed); }
    // The loudest sample, 0..1 of full scale.
    float Peak() const;
    // A number no other Sound of this process has (outputs key their converted copies by it).
    uint64_t Id() const { return _id; }

    // Decodes a WAVE file's bytes; false with `why` when they are not one we read.
    static bool FromWav(const std::string& bytes, Sound& out, std::string& why);
    // A sound made in code (tests, generated cues).
    static std::shared_ptr<Sound> FromSamples(std::vector<int16_t> samples, int sampleRate,
                                              int channels, std::string path = {});

    // The Assets loader: reads and decodes the file; null with problems when it is bad.
    static std::shared_ptr<Sound> LoadAsset(const std::filesystem::path& file,
                                            const std::string& contentPath, Assets& assets,
                                            Problems& problems);

    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

private:
    // Starts decoding the samples, once, on a thread of their own (an Ogg
    // Vorbis file's, when they are not made yet).
    void StartDecoding() const;
    // Takes an Ogg Vorbis file's bytes: checks them and decodes them (a long
    // stream on a thread of its own); false with `why` when they are bad.
    bool ReadOgg(std::vector<unsigned char> bytes, std::string& why);

    std::string _path;
    int _sampleRate = 0;
    int _channels = 0;
    size_t _sampleCount = 0;
    std::vector<int16_t> _samples;
    // A long Ogg Vorbis file's stream, until its decoding starts.
    mutable std::unique_ptr<VorbisDecoder> _pendingDecode;
    mutable std::once_flag _decodeStarted;
    // Set while (and after) a long file's samples are read or decoded apart.
    mutable std::shared_future<void> _samplesRead;
    mutable std::atomic<double> _decodeSeconds{0.0};
    uint64_t _id = 0;
};

// A designer field naming a sound by its path inside content/, loaded when the
// scene loads. Empty when the file leaves the field unset or null.
struct SoundRef {
    std::string path;
    std::shared_ptr<const Sound> asset;

    const Sound* Get() const { return asset.get(); }
    const Sound& operator*() const { return *asset; }
    const Sound* operator->() const { return asset.get(); }
    explicit operator bool() const { return asset != nullptr; }
};

template <>
struct FieldTraits<SoundRef> {
    static const char* TypeName() { return "sound path"; }
    static void Read(SoundRef& out, const Json& v, LoadContext& ctx);
    static Json Write(const SoundRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};

}  // namespace engine
