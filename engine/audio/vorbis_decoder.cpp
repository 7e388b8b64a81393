#include "engine/audio/vorbis_decoder.h"

#include <algorithm>
#include <cstring>

// The decoder's one copy in the game. Memory only: sounds are read by Assets.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {

// Frames decoded per call: Vorbis blocks are at most 4,096 frames.
constexpr int kDecodeStepFrames = 4096;

std::string ErrorText(int error) {
    switch (error) {
        case VORBIS_outofmem:
            return "out of memory while reading the Vorbis headers";
        case VORBIS_missing_capture_pattern:
        case VORBIS_invalid_stream_structure_version:
            return "not an Ogg stream";
        case VORBIS_invalid_first_page:
            return "the Ogg stream does not start with Vorbis audio (another codec?)";
        case VORBIS_ogg_skeleton_not_supported:
            return "the Ogg file holds more than one stream: encode the audio alone";
        case VORBIS_feature_not_supported:
            return "the Vorbis stream uses floor type 0, which is not read (encode it again)";
        case VORBIS_too_many_channels:
            return "the Vorbis stream has too many channels";
        case VORBIS_unexpected_eof:
        case VORBIS_invalid_setup:
        case VORBIS_invalid_stream:
        case VORBIS_incorrect_stream_serial_number:
        case VORBIS_bad_packet_type:
        case VORBIS_continued_packet_flag_invalid:
            return "the Vorbis headers are damaged or cut short";
        default:
            return "the Vorbis stream cannot be read (error " + std::to_string(error) + ")";
    }
}

// The position (granule) the stream's last page gives; false when the file
// does not end on a page marked as the last (a file cut short ends on one
// without the mark, or halfway through one).
bool LastPagePosition(const std::vector<unsigned char>& bytes, uint64_t& position) {
    constexpr size_t kPageHeaderBytes = 27;
    constexpr unsigned char kEndOfStream = 0x04;
    if (bytes.size() < kPageHeaderBytes) return false;
    for (size_t at = bytes.size() - kPageHeaderBytes + 1; at-- > 0;) {
        if (std::memcmp(bytes.data() + at, "OggS", 4) != 0 || bytes[at + 4] != 0) continue;
        const size_t segments = bytes[at + 26];
        if (at + kPageHeaderBytes + segments > bytes.size()) return false;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += bytes[at + kPageHeaderBytes + i];
        position = 0;
        for (int i = 7; i >= 0; --i) position = position << 8 | bytes[at + 6 + i];
        return (bytes[at + 5] & kEndOfStream) != 0 &&
               at + kPageHeaderBytes + segments + body == bytes.size();
    }
    return false;
}

}  // namespace

VorbisDecoder::~VorbisDecoder() {
    if (_stream) stb_vorbis_close(_stream);
}

bool VorbisDecoder::LooksLikeOgg(const char* bytes, size_t size) {
    return size >= 4 && std::memcmp(bytes, "OggS", 4) == 0;
}

bool VorbisDecoder::Open(std::vector<unsigned char> bytes, std::string& why) {
    if (_stream) {
        stb_vorbis_close(_stream);
        _stream = nullptr;
    }
    _bytes = std::move(bytes);
    if (!LooksLikeOgg(reinterpret_cast<const char*>(_bytes.data()), _bytes.size())) {
        why = "not an Ogg stream";
        return false;
    }
    int error = 0;
    _stream =
        stb_vorbis_open_memory(_bytes.data(), static_cast<int>(_bytes.size()), &error, nullptr);
    if (!_stream) {
        why = ErrorText(error);
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(_stream);
    _sampleRate = static_cast<int>(info.sample_rate);
    _channels = info.channels;
    if (_channels != 1 && _channels != 2) {
        why = "only mono and stereo are read (" + std::to_string(_channels) + " channels)";
        return false;
    }
    if (_sampleRate < 8000 || _sampleRate > 96000) {
        why = "sample rate " + std::to_string(_sampleRate) + " Hz is outside 8000..96000";
        return false;
    }
    // The last page's position is the stream's exact length, so the sound is
    // as long as what was encoded, padding dropped. The decoder reads it from
    // the last page whose checksum holds: a file cut short or damaged there
    // would loop early.
    uint64_t lastPosition = 0;
    if (!LastPagePosition(_bytes, lastPosition)) {
        why = "the Ogg stream is cut short (the file does not end on its last page)";
        return false;
    }
    _frames = stb_vorbis_stream_length_in_samples(_stream);
    if (_frames == 0) {
        why = "the Ogg stream has no audio, or no last page to tell its length";
        return false;
    }
    if (_frames != lastPosition) {
        why = "the Ogg stream's last page is damaged (its length cannot be trusted)";
        return false;
    }
    return true;
}

bool VorbisDecoder::DecodeAll(std::vector<int16_t>& out) {
    const size_t channels = static_cast<size_t>(_channels);
    out.assign(_frames * channels, 0);
    if (!_stream || stb_vorbis_seek_start(_stream) == 0) return false;
    size_t done = 0;
    while (done < _frames) {
        const size_t step = std::min<size_t>(kDecodeStepFrames, _frames - done);
        const int got = stb_vorbis_get_samples_short_interleaved(
            _stream, _channels, out.data() + done * channels, static_cast<int>(step * channels));
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done == _frames;
}

}  // namespace engine
