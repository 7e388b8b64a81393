#include "engine/audio/vorbis_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

// The decoder's one copy in the game. Memory only: sounds are read by Assets.
// Its samples become integers by a plain conversion (then clamped), not by
// its float trick, which overflows a signed int on a damaged stream's
// samples (found by fuzzing).
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_NO_FAST_SCALED_FLOAT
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
// Past this a length is damage, not music (13 hours at 44.1 kHz); what a
// sound may really hold is the caller's limit.
constexpr uint64_t kMaxFrames = uint64_t{1} << 31;
// The decoder's tables: about 200 KB for a 44.1 kHz stereo track; an arena
// too small is doubled until the stream fits or the limit is reached.
constexpr size_t kFirstArenaBytes = 256u << 10;
constexpr size_t kMaxArenaBytes = 16u << 20;

std::string ErrorText(int error) {
    switch (error) {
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

// The Ogg pages' checksum: CRC-32 of polynomial 0x04c11db7, unreflected,
// over the page with its own checksum field as zeros.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) r = r << 1 ^ (r & 0x80000000u ? 0x04c11db7u : 0u);
        table[i] = r;
    }
    return table;
}();

uint32_t PageChecksum(const unsigned char* page, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = crc << 8 ^ kCrcTable[(crc >> 24 ^ byte) & 0xff];
    }
    return crc;
}

// The stream's second packet (its comment header), joined from the pages'
// segments; false when the pages end or break before it does.
bool CommentPacket(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& packet) {
    constexpr size_t kPageHeaderBytes = 27;
    int packetIndex = 0;
    std::vector<unsigned char> current;
    for (size_t at = 0; at + kPageHeaderBytes <= bytes.size();) {
        const unsigned char* page = bytes.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0) return false;
        const size_t segments = page[26];
        if (at + kPageHeaderBytes + segments > bytes.size()) return false;
        size_t body = at + kPageHeaderBytes + segments;
        for (size_t i = 0; i < segments; ++i) {
            const size_t lacing = page[kPageHeaderBytes + i];
            if (body + lacing > bytes.size()) return false;
            if (packetIndex == 1)
                current.insert(current.end(), bytes.begin() + body, bytes.begin() + body + lacing);
            body += lacing;
            if (lacing < 255 && packetIndex++ == 1) {
                packet = std::move(current);
                return true;
            }
        }
        at = body;
    }
    return false;
}

uint32_t Le32At(const std::vector<unsigned char>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Whether the comment header's counts and lengths fit inside it. The decoder
// trusts them: a count past the packet makes it fail an allocation and then
// read the list it never made.
bool CommentHeaderFits(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> packet;
    if (!CommentPacket(bytes, packet) || packet.size() < 7 + 4 ||
        std::memcmp(packet.data(), "\x03vorbis", 7) != 0)
        return false;
    size_t at = 7;
    const auto skipString = [&] {
        if (at + 4 > packet.size()) return false;
        const uint64_t length = Le32At(packet, at);
        at += 4;
        if (length > packet.size() - at) return false;
        at += static_cast<size_t>(length);
        return true;
    };
    if (!skipString() || at + 4 > packet.size()) return false;  // the vendor
    const uint64_t comments = Le32At(packet, at);
    at += 4;
    if (comments > (packet.size() - at) / 4) return false;
    for (uint64_t i = 0; i < comments; ++i)
        if (!skipString()) return false;
    return at < packet.size() && (packet[at] & 1) != 0;  // the framing bit
}

enum class LastPage { Found, CutShort, Damaged };

// The stream's last page and the position (granule) it gives, which is the
// stream's exact length: the file must end on a whole page marked as the
// last, whose checksum holds (a file cut short ends on a page without the
// mark, or halfway through one).
LastPage FindLastPage(const std::vector<unsigned char>& bytes, uint64_t& position) {
    constexpr size_t kPageHeaderBytes = 27;
    constexpr unsigned char kEndOfStream = 0x04;
    if (bytes.size() < kPageHeaderBytes) return LastPage::CutShort;
    for (size_t at = bytes.size() - kPageHeaderBytes + 1; at-- > 0;) {
        const unsigned char* page = bytes.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) continue;
        const size_t segments = page[26];
        if (at + kPageHeaderBytes + segments > bytes.size()) return LastPage::CutShort;
        size_t size = kPageHeaderBytes + segments;
        for (size_t i = 0; i < segments; ++i) size += page[kPageHeaderBytes + i];
        if ((page[5] & kEndOfStream) == 0 || at + size != bytes.size()) return LastPage::CutShort;
        uint32_t stored = 0;
        for (int i = 3; i >= 0; --i) stored = stored << 8 | page[22 + i];
        if (PageChecksum(page, size) != stored) return LastPage::Damaged;
        position = 0;
        for (int i = 7; i >= 0; --i) position = position << 8 | page[6 + i];
        return LastPage::Found;
    }
    return LastPage::CutShort;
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
    // The capture pattern and the one version of the page format there is.
    if (!LooksLikeOgg(reinterpret_cast<const char*>(_bytes.data()), _bytes.size()) ||
        _bytes.size() < 5 || _bytes[4] != 0) {
        why = "not an Ogg stream";
        return false;
    }
    if (!CommentHeaderFits(_bytes)) {
        why = "the Vorbis headers are damaged or cut short";
        return false;
    }
    // Every table the decoder makes lives in one arena of ours, freed with it:
    // the decoder's own allocations leak on some of its error paths, and a
    // track's hundreds of small ones become one.
    int error = VORBIS_outofmem;
    for (size_t arena = kFirstArenaBytes;
         !_stream && error == VORBIS_outofmem && arena <= kMaxArenaBytes; arena *= 2) {
        _arena.resize(arena);
        const stb_vorbis_alloc alloc{_arena.data(), static_cast<int>(_arena.size())};
        _stream =
            stb_vorbis_open_memory(_bytes.data(), static_cast<int>(_bytes.size()), &error, &alloc);
    }
    if (!_stream) {
        _arena = {};
        why = error == VORBIS_outofmem
                  ? "the Vorbis stream needs more than " + std::to_string(kMaxArenaBytes >> 20) +
                        " MB of decoder tables"
                  : ErrorText(error);
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(_stream);
    _sampleRate = static_cast<int>(info.sample_rate);
    _channels = info.channels;
    // The last page's position is the stream's exact length, so the sound is
    // as long as what was encoded, padding dropped; a file cut short or
    // damaged there would loop early.
    uint64_t frames = 0;
    switch (FindLastPage(_bytes, frames)) {
        case LastPage::CutShort:
            why = "the Ogg stream is cut short (the file does not end on its last page)";
            return false;
        case LastPage::Damaged:
            why = "the Ogg stream's last page is damaged (its length cannot be trusted)";
            return false;
        case LastPage::Found:
            break;
    }
    if (frames == 0) {
        why = "the Ogg stream has no audio";
        return false;
    }
    if (frames > kMaxFrames) {
        why = "the Ogg stream's length (" + std::to_string(frames) +
              " frames) is more than any sound can have";
        return false;
    }
    _frames = static_cast<size_t>(frames);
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
