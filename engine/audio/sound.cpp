#include "engine/audio/sound.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/audio/vorbis_decoder.h"
#include "engine/core/assets.h"

namespace engine {

namespace {

uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

uint16_t Le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
}

// Ids start at 1, and the atomic counter keeps them distinct even when sounds are made on several
// threads.
uint64_t NextId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// [SECTION] WAVE files

// The WAVE reader over any source of bytes: `read(at, n, into)` copies n bytes
// from offset `at` (false when it cannot). Headers are read a few bytes at a
// time and the samples straight into the sound, so a file is never held twice.
// Where a WAVE file's samples lie, as its header says.
struct WavLayout {
    int rate = 0;
    int channels = 0;
    uint64_t dataAt = 0;
    size_t sampleCount = 0;
};

// What the mixer plays, whatever the file's format.
bool PlayableLayout(int channels, int rate, std::string& why) {
    if (channels != 1 && channels != 2) {
        why = "only mono and stereo are read (" + std::to_string(channels) + " channels)";
        return false;
    }
    if (rate < 8000 || rate > 96000) {
        why = "sample rate " + std::to_string(rate) + " Hz is outside 8000..96000";
        return false;
    }
    return true;
}

// Reads the header chunks up to the data chunk, a few bytes at a time; the
// samples are read apart (ReadSamples), so a long file can be read elsewhere.
template <class Read>
bool ParseWavHeader(uint64_t fileSize, const Read& read, WavLayout& out, std::string& why) {
    char header[12];
    if (fileSize < 12 || !read(0, 12, header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        why = "not a WAVE file (expected a RIFF WAVE header)";
        return false;
    }
    bool haveFormat = false;
    int channels = 0, rate = 0, bits = 0;
    uint64_t at = 12;
    while (at + 8 <= fileSize) {
        std::string chunk(8, '\0');
        if (!read(at, 8, chunk.data())) break;
        const std::string id = chunk.substr(0, 4);
        const uint64_t size = Le32(chunk, 4);
        const uint64_t body = at + 8;
        if (body + size > fileSize) {
            why = "the " + id + " chunk runs past the end of the file";
            return false;
        }
        if (id == "fmt ") {
            if (size < 16) {
                why = "the fmt chunk is too short";
                return false;
            }
            std::string fmt(16, '\0');
            if (!read(body, 16, fmt.data())) break;
            const uint16_t format = Le16(fmt, 0);
            channels = Le16(fmt, 2);
            rate = static_cast<int>(Le32(fmt, 4));
            bits = Le16(fmt, 14);
            if (format != 1 || bits != 16) {
                why = "only 16-bit PCM is read (format " + std::to_string(format) + ", " +
                      std::to_string(bits) + " bits)";
                return false;
            }
            if (!PlayableLayout(channels, rate, why)) return false;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                why = "the data chunk comes before the fmt chunk";
                return false;
            }
            const size_t frameBytes = 2u * static_cast<size_t>(channels);
            const size_t count =
                static_cast<size_t>(size) / frameBytes * static_cast<size_t>(channels);
            if (count == 0) {
                why = "the sound has no samples";
                return false;
            }
            out = {rate, channels, body, count};
            return true;
        }
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    if (at + 8 <= fileSize) {
        why = "the file cannot be read";
        return false;
    }
    why = haveFormat ? "no data chunk" : "no fmt chunk";
    return false;
}

// The samples straight into `out`, never held twice; false when they cannot be read.
template <class Read>
bool ReadSamples(const Read& read, const WavLayout& layout, std::vector<int16_t>& out) {
    std::vector<int16_t> samples(layout.sampleCount);
    if (!read(layout.dataAt, layout.sampleCount * sizeof(int16_t),
              reinterpret_cast<char*>(samples.data())))
        return false;
    if constexpr (std::endian::native != std::endian::little)
        for (int16_t& v : samples) {
            const auto u = static_cast<uint16_t>(v);
            v = static_cast<int16_t>(static_cast<uint16_t>(u << 8 | u >> 8));
        }
    out = std::move(samples);
    return true;
}

// Reads from a file stream at the given offsets.
struct StreamReader {
    std::ifstream& in;
    bool operator()(uint64_t at, size_t n, char* into) const {
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(into, static_cast<std::streamsize>(n)));
    }
};

}  // namespace

// [SECTION] The sound and its samples

Sound::Sound() : _id(NextId()) {}

// A decoding still under way ends before the samples go (_samplesRead's
// future waits for its thread).
Sound::~Sound() = default;

void Sound::StartDecoding() const {
    std::call_once(_decodeStarted, [this] {
        if (!_pendingDecode) return;
        // Nothing else touches the samples until the future says they are
        // done (the mixer is handed them only then), so no lock is held while
        // decoding. A stream that breaks off past its headers leaves silence
        // for the rest, never a shorter sound. (Sounds are made non-const by
        // their loader; only this thread writes the samples, before the
        // future is ready.)
        auto* samples = const_cast<std::vector<int16_t>*>(&_samples);
        std::atomic<double>* took = &_decodeSeconds;
        // The task lives as long as the future; the stream and the decoder's
        // tables (half a megabyte for a track) go as soon as it is decoded.
        _samplesRead =
            std::async(std::launch::async, [samples, took,
                                            decoder = std::move(_pendingDecode)]() mutable {
                const auto start = std::chrono::steady_clock::now();
                decoder->DecodeAll(*samples);
                decoder.reset();
                const std::chrono::duration<double> seconds =
                    std::chrono::steady_clock::now() - start;
                took->store(seconds.count(), std::memory_order_relaxed);
            }).share();
    });
}

const std::vector<int16_t>& Sound::Samples() const {
    StartDecoding();
    if (_samplesRead.valid()) _samplesRead.wait();
    return _samples;
}

bool Sound::SamplesReady() const {
    StartDecoding();
    return !_samplesRead.valid() ||
           _samplesRead.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

float Sound::Peak() const {
    int peak = 0;
    for (int16_t s : Samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return static_cast<float>(peak) / 32768.0f;
}

bool Sound::FromWav(const std::string& bytes, Sound& out, std::string& why) {
    const auto read = [&bytes](uint64_t at, size_t n, char* into) {
        if (at + n > bytes.size()) return false;
        std::memcpy(into, bytes.data() + at, n);
        return true;
    };
    WavLayout layout;
    if (!ParseWavHeader(bytes.size(), read, layout, why)) return false;
    if (!ReadSamples(read, layout, out._samples)) {
        why = "the file cannot be read";
        return false;
    }
    out._sampleRate = layout.rate;
    out._channels = layout.channels;
    out._sampleCount = layout.sampleCount;
    return true;
}

std::shared_ptr<Sound> Sound::FromSamples(std::vector<int16_t> samples, int sampleRate,
                                          int channels, std::string path) {
    auto s = std::make_shared<Sound>();
    s->_sampleCount = samples.size();
    s->_samples = std::move(samples);
    s->_sampleRate = sampleRate;
    s->_channels = channels;
    s->_path = std::move(path);
    return s;
}

// [SECTION] Loading a file

bool Sound::ReadOgg(std::vector<unsigned char> bytes, std::string& why) {
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->Open(std::move(bytes), why) ||
        !PlayableLayout(decoder->Channels(), decoder->SampleRate(), why))
        return false;
    const size_t count = decoder->FrameCount() * static_cast<size_t>(decoder->Channels());
    if (count > kMaxDecodedBytes / sizeof(int16_t)) {
        why = "the sound decodes to more than " + std::to_string(kMaxDecodedBytes >> 20) +
              " MB of samples";
        return false;
    }
    _sampleRate = decoder->SampleRate();
    _channels = decoder->Channels();
    _sampleCount = count;
    if (count * sizeof(int16_t) < kReadApartBytes) {
        if (!decoder->DecodeAll(_samples)) {
            why = "the Vorbis stream breaks off before its end";
            return false;
        }
        return true;
    }
    // A level's music: decoded when something first asks for its samples
    // (StartDecoding), so a run without sound and a track the level never
    // plays cost no decoding.
    _pendingDecode = std::move(decoder);
    return true;
}

std::shared_ptr<Sound> Sound::LoadAsset(const std::filesystem::path& file,
                                        const std::string& contentPath, Assets&,
                                        Problems& problems) {
    std::error_code ec;
    // Only a regular file of sane size: a FIFO or a device named as a sound must not hang the game.
    if (!std::filesystem::is_regular_file(file, ec)) {
        problems.push_back({contentPath, "",
                            ec || !std::filesystem::exists(file, ec) ? "no such sound file"
                                                                     : "not a regular file"});
        return nullptr;
    }
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        problems.push_back(
            {contentPath, "",
             "the sound file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB"});
        return nullptr;
    }
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    if (!*in) {
        problems.push_back({contentPath, "", "cannot open the sound file"});
        return nullptr;
    }
    const StreamReader read{*in};
    auto sound = std::make_shared<Sound>();
    sound->_path = contentPath;
    std::string why;
    // The file says what it is by its first bytes, whatever its name.
    char magic[4] = {};
    if (size >= sizeof magic && !read(0, sizeof magic, magic)) {
        problems.push_back({contentPath, "", "the file cannot be read"});
        return nullptr;
    }
    if (VorbisDecoder::LooksLikeOgg(magic, sizeof magic)) {
        // The compressed stream is small (a tenth of its samples): it is read
        // whole here and its headers and length checked, so a bad file is a
        // problem of the load like a bad WAVE file.
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        if (!read(0, bytes.size(), reinterpret_cast<char*>(bytes.data())))
            why = "the file cannot be read";
        if (!why.empty() || !sound->ReadOgg(std::move(bytes), why)) {
            problems.push_back({contentPath, "", why});
            return nullptr;
        }
        return sound;
    }
    if (std::memcmp(magic, "RIFF", 4) != 0) {
        problems.push_back(
            {contentPath, "",
             "not a sound file we read (expected a RIFF WAVE or an Ogg Vorbis file)"});
        return nullptr;
    }
    WavLayout layout;
    if (!ParseWavHeader(size, read, layout, why)) {
        problems.push_back({contentPath, "", why});
        return nullptr;
    }
    sound->_sampleRate = layout.rate;
    sound->_channels = layout.channels;
    sound->_sampleCount = layout.sampleCount;
    if (layout.sampleCount * sizeof(int16_t) < kReadApartBytes) {
        if (!ReadSamples(read, layout, sound->_samples)) {
            problems.push_back({contentPath, "", "the file cannot be read"});
            return nullptr;
        }
        return sound;
    }
    // A level's music is megabytes: its samples are read on a thread of their
    // own while the level goes on loading and starts. The header said where
    // they lie and the file holds them, so only a disk fault can fail the
    // read; the sound is then silence of the same length, never a shorter one.
    Sound* target = sound.get();
    sound->_samplesRead = std::async(std::launch::async, [target, layout, in = std::move(in)] {
                              if (!ReadSamples(StreamReader{*in}, layout, target->_samples))
                                  target->_samples.assign(layout.sampleCount, 0);
                          }).share();
    return sound;
}

// [SECTION] The sound field

void FieldTraits<SoundRef>::Read(SoundRef& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return;
    }
    if (!v.is_string()) return ctx.Error("expected a sound path (string)");
    const std::string path = v.get<std::string>();
    Problems problems;
    auto sound = ctx.GetAssets().Get<Sound>(path, problems);
    if (!sound) {
        for (const Problem& p : problems)
            ctx.Error(p.file == path && p.pointer.empty() ? "sound " + path + ": " + p.reason
                                                          : "sound " + p.ToString());
        if (problems.empty()) ctx.Error("sound " + path + " cannot be loaded");
        return;
    }
    out = {path, std::move(sound)};
}

}  // namespace engine
