// The game's sound as QA and a level designer meet it: the WAVE and Ogg
// Vorbis files we read and the reasons for the ones we do not, the mix an output is told to play,
// the trace lines of a run without sound, saved volumes, and the music a
// scene file names.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/audio/music_player.h"
#include "engine/audio/sound.h"
#include "engine/core/assets.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "ogg_vorbis.h"
#include "scene_test_fixtures.h"
#include "support/test_runtime.h"

namespace {

using engine::Audio;
using engine::AudioBus;
using engine::Sound;

// [SECTION] WAVE files

void Put32(std::string& out, uint32_t v) {
    // Shifting writes the low byte first whatever the host's byte order, as RIFF requires: 22050
    // is 0x5622 and comes out as 22 56 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// The size field counts the body without its pad byte. "LIST" with the body "odd" states 3 but
// takes 12 bytes: 4 of id, 4 of size, 3 of body and 1 of padding.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id;
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2) out += '\0';
    return out;
}

std::string Fmt(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string body;
    Put16(body, format);
    Put16(body, channels);
    Put32(body, rate);
    // Bytes per second and bytes per frame follow from the other values, so a case can change one
    // parameter and keep the header consistent. Stereo at 44100 Hz with 16 bits gives 176400 and
    // 4.
    Put32(body, rate * channels * bits / 8);
    Put16(body, static_cast<uint16_t>(channels * bits / 8));
    Put16(body, bits);
    return Chunk("fmt ", body);
}

std::string Pcm(const std::vector<int16_t>& samples) {
    std::string body;
    // The cast keeps the two's complement bits, so -32768 becomes 0x8000 and is written as 00 80.
    for (int16_t s : samples) Put16(body, static_cast<uint16_t>(s));
    return Chunk("data", body);
}

std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    // The RIFF size covers what follows it, which is the 4 letters of "WAVE" and then the chunks.
    Put32(out, static_cast<uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

TEST(SoundFile, ReadsMonoAndStereoPcmPastChunksItDoesNotKnow) {
    Sound mono;
    std::string why;
    // An odd-sized chunk before the data: its pad byte must be skipped.
    ASSERT_TRUE(Sound::FromWav(
        Riff(Fmt(1, 1, 22050, 16) + Chunk("LIST", "odd") + Pcm({0, 16384, -32768, 5})), mono, why))
        << why;
    EXPECT_EQ(mono.Channels(), 1);
    EXPECT_EQ(mono.SampleRate(), 22050);
    EXPECT_EQ(mono.Samples(), (std::vector<int16_t>{0, 16384, -32768, 5}));
    // The peak comes from -32768, whose magnitude does not fit an int16_t, so taking the absolute
    // value in 16 bits would go wrong here.
    EXPECT_FLOAT_EQ(mono.Peak(), 1.0f);

    Sound stereo;
    ASSERT_TRUE(
        Sound::FromWav(Riff(Fmt(1, 2, 44100, 16) + Pcm({1, -1, 2, -2, 3, -3})), stereo, why))
        << why;
    // Six interleaved samples over two channels are three frames, and the duration counts frames,
    // not samples.
    EXPECT_EQ(stereo.FrameCount(), 3u);
    EXPECT_DOUBLE_EQ(stereo.DurationSeconds(), 3.0 / 44100.0);
}

TEST(SoundFile, AFileWeDoNotReadSaysWhy) {
    // Just the fmt chunk, without data, so that the cases can put it before, after or without a
    // data chunk.
    const std::string good = Fmt(1, 1, 44100, 16);
    std::string cut = Riff(good + Pcm({1, 2, 3, 4}));
    // The sizes were written before the cut: the data chunk still states 8 bytes while only 5 are
    // left.
    cut.resize(cut.size() - 3);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text", "hello, not a sound", "not a WAVE file"},
        {"8-bit", Riff(Fmt(1, 1, 44100, 8) + Pcm({1})), "only 16-bit PCM"},
        {"float", Riff(Fmt(3, 1, 44100, 16) + Pcm({1})), "only 16-bit PCM"},
        {"surround", Riff(Fmt(1, 6, 44100, 16) + Pcm({1, 2, 3, 4, 5, 6})), "only mono and stereo"},
        {"slow rate", Riff(Fmt(1, 1, 4000, 16) + Pcm({1})), "sample rate 4000 Hz"},
        {"data first", Riff(Pcm({1}) + good), "data chunk comes before the fmt chunk"},
        {"cut short", cut, "runs past the end of the file"},
        {"no data", Riff(good), "no data chunk"},
        {"empty data", Riff(good + Pcm({})), "has no samples"},
    };
    for (const auto& c : cases) {
        Sound sound;
        std::string why;
        EXPECT_FALSE(Sound::FromWav(c.bytes, sound, why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(SoundFile, OnlyRegularFilesAreOpened) {
    testing_support::TempDir dir;
    engine::Assets assets(dir.Path());
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // The kind of file therefore has to be checked before the open.
    ASSERT_EQ(mkfifo((dir.Path() / "pipe.wav").c_str(), 0600), 0);
    engine::Problems problems;
    EXPECT_EQ(assets.Get<Sound>("pipe.wav", problems), nullptr) << "a FIFO would hang the reader";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].reason, "not a regular file");
    // Emptied so that the count and the first entry below belong to the second file.
    problems.clear();
    EXPECT_EQ(assets.Get<Sound>("missing.wav", problems), nullptr);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].reason, "no such sound file");
}

// [SECTION] Ogg Vorbis files

// `frames` of a tone per channel (440 Hz left, 660 Hz right, so a swap shows).
std::vector<int16_t> Tones(size_t frames, int channels, int rate) {
    // Samples are interleaved, frame i of channel c sitting at i * channels + c. The amplitude of
    // 8000 stays far below 32767, which leaves the codec room to overshoot without clipping.
    std::vector<int16_t> out(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<int16_t>(
                std::lround(8000.0 * std::sin(2.0 * M_PI * (440.0 + 220.0 * c) * i / rate)));
    return out;
}

std::string Ogg(const std::vector<int16_t>& pcm, int channels, int rate) {
    std::string why;
    std::string bytes = tools::EncodeOggVorbis(pcm, channels, rate, 0.5f, 7, why);
    // An ASSERT cannot be used in a function that returns a value, so a failed encoding is
    // reported here and the empty string goes back to the caller.
    EXPECT_FALSE(bytes.empty()) << why;
    return bytes;
}

// The lowest, over the channels, of signal to coding noise in dB: a dropped
// or swapped channel or a shifted start is far below the codec's own noise.
double WorstChannelSignalToNoiseDb(const std::vector<int16_t>& in, const std::vector<int16_t>& out,
                                   int channels) {
    // The start value is higher than any real result, so the first channel replaces it. A silent
    // channel has noise equal to its signal and scores 0 dB; the 20 dB the tests ask for means
    // noise of at most a hundredth of the signal's energy.
    double worst = 1e9;
    for (int c = 0; c < channels; ++c) {
        double signal = 0, noise = 0;
        // The walk ends at the shorter of the two, so missing samples at the end do not lower the
        // result. Callers have to check the length separately.
        for (size_t i = c; i < in.size() && i < out.size(); i += channels) {
            signal += double(in[i]) * in[i];
            noise += (double(out[i]) - in[i]) * (double(out[i]) - in[i]);
        }
        // The floor of 1 keeps an exact copy, with noise 0, from dividing by zero.
        worst = std::min(worst, 10.0 * std::log10(signal / std::max(noise, 1.0)));
    }
    return worst;
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a test loads it.
    std::ofstream(file, std::ios::binary) << bytes;
}

// A short effect is decoded with the load, a long track apart; both come out
// as long as they went in, to the frame, so a loop neither gaps nor drifts.
TEST(SoundFile, OggVorbisDecodesToTheLengthRateAndChannelsItWasMadeWith) {
    const struct {
        const char* name;
        int channels, rate;
        // Neither 3001 nor 100003 is a multiple of a Vorbis block, whose sizes are powers of two.
        // The decoder has to trim the last block to hit these lengths exactly.
        size_t frames;
    } cases[] = {
        {"short mono", 1, 22050, 3001},
        {"long stereo (decoded apart)", 2, 44100, 100003},
    };
    testing_support::TempDir dir;
    engine::Assets assets(dir.Path());
    for (const auto& c : cases) {
        const std::vector<int16_t> pcm = Tones(c.frames, c.channels, c.rate);
        const std::string file = std::string(c.name) + ".ogg";
        WriteFile(dir.Path() / file, Ogg(pcm, c.channels, c.rate));
        engine::Problems problems;
        auto sound = assets.Get<Sound>(file, problems);
        ASSERT_NE(sound, nullptr) << c.name << ": " << testing::PrintToString(problems);
        EXPECT_EQ(sound->FrameCount(), c.frames) << c.name;
        EXPECT_EQ(sound->Channels(), c.channels) << c.name;
        EXPECT_EQ(sound->SampleRate(), c.rate) << c.name;
        // No frame runs between the load and this call, so Samples() has to deliver the whole
        // track even when it is decoded apart. The sizes are settled first because the noise
        // measure ignores a missing tail.
        ASSERT_EQ(sound->Samples().size(), pcm.size()) << c.name;
        EXPECT_GT(WorstChannelSignalToNoiseDb(pcm, sound->Samples(), c.channels), 20.0) << c.name;
    }
}

// Every damage a copied or hand-edited file can carry is one problem at the
// load with its reason; none is a crash, a short loop or a huge allocation.
TEST(SoundFile, AnOggFileWeDoNotPlaySaysWhy) {
    const std::string good = Ogg(Tones(50000, 2, 44100), 2, 44100);
    // The last page's position (bytes 6..13 of its header) is the stream's
    // length; its checksum (bytes 22..25) covers the whole page.
    const size_t lastPage = good.rfind("OggS");
    // Rewrites the stream's length in the last page. With the old checksum left in place the page
    // itself counts as damaged; with a new one the page passes and the false length has to be
    // caught by its own check.
    const auto withLength = [&](uint64_t frames, bool fixChecksum) {
        std::string bytes = good;
        // The position is stored low byte first: 40000 is 0x9C40, so the first two bytes become 40
        // 9C and the other six 0.
        for (int i = 0; i < 8; ++i) bytes[lastPage + 6 + i] = static_cast<char>(frames >> (8 * i));
        if (!fixChecksum) return bytes;
        // Ogg computes a page's checksum with the checksum field itself set to zero, so the old
        // value must be cleared before the loop.
        for (int i = 0; i < 4; ++i) bytes[lastPage + 22 + i] = 0;
        uint32_t crc = 0;
        // The page is the last one, so it reaches to the end of the bytes. The CRC takes the high
        // bit first, starts from 0 and has no final inversion, unlike the common zip CRC-32, so a
        // routine for that one would not fit here.
        for (size_t at = lastPage; at < bytes.size(); ++at) {
            crc ^= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc << 1 ^ (crc & 0x80000000u ? 0x04c11db7u : 0);
        }
        for (int i = 0; i < 4; ++i) bytes[lastPage + 22 + i] = static_cast<char>(crc >> (8 * i));
        return bytes;
    };
    std::string otherCodec = good;
    // The first match lies in the identification header, and the replacement is equally long, so
    // nothing behind it moves.
    otherCodec.replace(otherCodec.find("vorbis"), 6, "vorbiz");
    // The comment header: its vendor string, then how many comments follow.
    std::string manyComments = good;
    // The 7 steps over the packet's type byte and the six letters of "vorbis", which leads to the
    // vendor string's length.
    const size_t comments = manyComments.find("\x03vorbis") + 7;
    // The vendor length takes 4 bytes, of which only the lowest is read, so this holds for a
    // vendor string under 256 bytes. One of 20 bytes would put the count at comments + 24.
    const size_t countAt = comments + 4 + static_cast<uint8_t>(manyComments[comments]);
    // The count is stored low byte first, so its fourth byte is the highest: 0x10 there adds
    // 0x10000000. Reserving memory for that many comments before comparing with the header's size
    // would be the huge allocation.
    manyComments[countAt + 3] = '\x10';  // some 268 million
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"neither format", "ID3 tag, then mp3 frames", "not a sound file we read"},
        {"only the capture pattern", "OggS" + std::string(100, 'x'), "not an Ogg stream"},
        {"cut inside the headers", good.substr(0, 120), "headers are damaged or cut short"},
        {"cut inside the audio", good.substr(0, good.size() * 2 / 3), "cut short"},
        {"a damaged last page", withLength(40000, false), "last page is damaged"},
        {"a length of hours", withLength(400000000, true), "decodes to more than 32 MB"},
        {"another codec", otherCodec, "another codec"},
        {"more comments than its header holds", manyComments, "headers are damaged"},
    };
    testing_support::TempDir dir;
    engine::Assets assets(dir.Path());
    for (const auto& c : cases) {
        const std::string file = std::string(c.name) + ".ogg";
        WriteFile(dir.Path() / file, c.bytes);
        engine::Problems problems;
        EXPECT_EQ(assets.Get<Sound>(file, problems), nullptr) << c.name;
        // Exactly one, so a damaged file is not reported a second time by a later stage of the
        // load.
        ASSERT_EQ(problems.size(), 1u) << c.name;
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos)
            << c.name << ": " << problems[0].reason;
    }
}

// [SECTION] The mix

// An output that remembers what it was told.
struct FakeOutput : engine::AudioOutput {
    std::vector<float> effectGains;
    // No expected gain or fade is negative, so -1 tells "never called" from a real 0, such as the
    // master gain while muted.
    float master = -1.0f, music = -1.0f, fadeIn = -1.0f, fadeOut = -1.0f;
    int musicStarts = 0, musicStops = 0;
    bool musicSamplesReady = false;  // at the last start
    void PlayEffect(const Sound&, float gain) override { effectGains.push_back(gain); }
    void PlayMusic(const Sound& sound, float gain, float fade) override {
        ++musicStarts;
        // Asked at the moment of the call, because the samples are made in parallel and a later
        // look could find them ready although they were not at the start.
        musicSamplesReady = sound.SamplesReady();
        music = gain;
        fadeIn = fade;
    }
    void StopMusic(float fade) override {
        ++musicStops;
        fadeOut = fade;
    }
    void SetMusicGain(float gain) override { music = gain; }
    void SetMasterGain(float gain) override { master = gain; }
};

// No file stands behind the path; it is the name that the trace lines show.
std::shared_ptr<Sound> Beep(const std::string& path = "sounds/beep.wav") {
    return Sound::FromSamples(std::vector<int16_t>(64, 1000), 44100, 1, path);
}

int Count(const std::vector<engine::Trace::Json>& lines, const std::string& text) {
    int n = 0;
    for (const auto& line : lines)
        n += line["message"].get<std::string>().find(text) != std::string::npos;
    return n;
}

// A level's music is read (WAVE) or decoded (Ogg Vorbis) apart from the load:
// its length is known at once, its samples arrive whole, and the output starts
// it only once they are there.
TEST(SoundFile, ALongTrackIsMadeApartAndTheMusicStartsOnceItIsIn) {
    const std::vector<int16_t> pcm = Tones(100000, 2, 44100);  // 400 KB of stereo
    const struct {
        const char* file;
        std::string bytes;
        bool exact;
    } cases[] = {
        {"theme.wav", Riff(Fmt(1, 2, 44100, 16) + Pcm(pcm)), true},
        {"theme.ogg", Ogg(pcm, 2, 44100), false},
    };
    testing_support::TempDir dir;
    testing_support::TestRuntime rt;
    FakeOutput out;
    rt->GetAudio().SetOutput(&out);
    for (const auto& c : cases) {
        WriteFile(dir.Path() / c.file, c.bytes);
        engine::Assets assets(dir.Path());
        engine::Problems problems;
        auto sound = assets.Get<Sound>(c.file, problems);
        ASSERT_NE(sound, nullptr) << c.file << ": " << testing::PrintToString(problems);
        EXPECT_EQ(sound->FrameCount(), 100000u) << c.file;
        const int startsBefore = out.musicStarts;
        rt->GetAudio().PlayMusic(sound);
        // Simulated frames pass faster than the worker can decode, so each one is followed by a
        // real millisecond. The limit of 2000 turns a track that never arrives into a failed check
        // after some seconds instead of a hang.
        for (int frame = 0; frame < 2000 && out.musicStarts == startsBefore; ++frame) {
            rt.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(out.musicStarts, startsBefore + 1) << c.file;
        EXPECT_TRUE(out.musicSamplesReady)
            << c.file << ": the output was handed samples still being made";
        // WAVE samples are stored as they are and must come back identical. Vorbis is lossy, so
        // there only the noise can be bounded.
        if (c.exact) {
            EXPECT_TRUE(sound->Samples() == pcm) << c.file;
        } else {
            EXPECT_GT(WorstChannelSignalToNoiseDb(pcm, sound->Samples(), 2), 20.0) << c.file;
        }
        // Ends this track so that the next case starts from silence and not by replacing music
        // that still plays.
        rt->GetAudio().StopMusic();
    }
    // The output is a local declared after the runtime and is destroyed before it, so it has to be
    // detached first or the runtime would be left with a dangling pointer. The other tests with an
    // output end the same way.
    rt->GetAudio().SetOutput(nullptr);
}

TEST(Audio, VolumesFollowASquareLawAndMuteSilencesEverythingButTheTrace) {
    testing_support::TestRuntime rt;
    Audio& audio = rt->GetAudio();
    FakeOutput out;
    audio.SetOutput(&out);
    audio.SetVolume(AudioBus::Master, 0.5f);
    audio.SetVolume(AudioBus::Effects, 0.8f);
    audio.SetVolume(AudioBus::Music, 2.0f);             // clamped
    audio.SetVolume(AudioBus::Effects, std::nanf(""));  // ignored
    // The gain is the square of the volume: 0.5 × 0.5 = 0.25.
    EXPECT_FLOAT_EQ(out.master, 0.25f);
    EXPECT_FLOAT_EQ(audio.Volume(AudioBus::Music), 1.0f);
    EXPECT_FLOAT_EQ(audio.Volume(AudioBus::Effects), 0.8f);

    const auto beep = Beep();
    audio.PlayEffect(*beep, 0.5f);
    ASSERT_EQ(out.effectGains.size(), 1u);
    // The output applies the master itself; the effect carries its bus and its own level.
    EXPECT_FLOAT_EQ(out.effectGains[0], 0.64f * 0.5f);

    audio.SetMuted(true);
    EXPECT_FLOAT_EQ(out.master, 0.0f);
    audio.PlayEffect(*beep);
    audio.SetMuted(false);
    // The volume survives the mute: 0.25 returns without another SetVolume.
    EXPECT_FLOAT_EQ(out.master, 0.25f);

    const auto lines = rt->GetTrace().Of("sound");
    ASSERT_EQ(lines.size(), 2u)
        << "a muted effect is still a line: QA sees the moment, not the speaker";
    EXPECT_EQ(lines[0]["sound"], "sounds/beep.wav");
    EXPECT_EQ(lines[0]["bus"], "effects");
    EXPECT_EQ(lines[0]["volume"], 0.5);
    // Unlike the gain handed to the output, the traced one includes the master: 0.25 × 0.64 × 0.5
    // = 0.08. The "volume" beside it is the caller's plain level, not squared.
    EXPECT_NEAR(lines[0]["gain"].get<double>(), 0.25 * 0.64 * 0.5, 1e-6);
    EXPECT_EQ(lines[1]["gain"], 0.0);
    audio.SetOutput(nullptr);
}

TEST(Audio, MusicFadesInReplacesAndStopsOnceAndFollowsItsVolume) {
    testing_support::TestRuntime rt;
    Audio& audio = rt->GetAudio();
    FakeOutput out;
    audio.SetOutput(&out);
    audio.SetVolume(AudioBus::Music, 0.5f);
    const std::shared_ptr<const Sound> first = Beep("sounds/a.wav"), second = Beep("sounds/b.wav");

    audio.PlayMusic(first, 1.5f, 0.8f);
    audio.PlayMusic(first, 1.5f, 0.8f);  // already playing: nothing
    EXPECT_EQ(out.musicStarts, 1);
    EXPECT_FLOAT_EQ(out.fadeIn, 1.5f);
    // The bus volume is squared but the track's own level is not: 0.5² × 0.8 = 0.2. The level is
    // remembered, so raising the bus to 1 below gives 0.8 without a restart.
    EXPECT_FLOAT_EQ(out.music, 0.25f * 0.8f);
    audio.SetVolume(AudioBus::Music, 1.0f);
    EXPECT_FLOAT_EQ(out.music, 0.8f);

    audio.PlayMusic(second, -3.0f);  // a negative fade is no fade
    EXPECT_EQ(audio.Music(), second.get());
    EXPECT_FLOAT_EQ(out.fadeIn, 0.0f);
    audio.StopMusic(0.5f);
    audio.StopMusic(0.5f);  // nothing plays: nothing to stop
    // One stop in total also shows that replacing the first track did not go through StopMusic;
    // the output learns of the change from the new start alone.
    EXPECT_EQ(out.musicStops, 1);
    EXPECT_EQ(audio.Music(), nullptr);

    const auto lines = rt->GetTrace().Of("music");
    // Two plays and one stop: the repeated play, the repeated stop and the replacement add no
    // lines of their own.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["action"], "play");
    EXPECT_EQ(lines[0]["sound"], "sounds/a.wav");
    EXPECT_EQ(lines[0]["fade"], 1.5);
    EXPECT_EQ(lines[1]["sound"], "sounds/b.wav");
    EXPECT_EQ(lines[2]["action"], "stop");
    EXPECT_EQ(lines[2]["fade"], 0.5);
    audio.SetOutput(nullptr);
}

TEST(Audio, WithoutAnOutputEveryEffectIsTracedAndTheSilenceLoggedOnce) {
    testing_support::TestRuntime rt;
    Audio& audio = rt->GetAudio();
    const auto beep = Beep();
    rt.Frames(2);
    EXPECT_EQ(Count(rt->GetTrace().Of("log"), "without sound"), 0)
        << "nothing played yet: nothing to say";
    for (int i = 0; i < 5; ++i) audio.PlayEffect(*beep);
    // The silence is logged when a frame ends, so this frame settles it for the five effects
    // before it. The music, the sixth effect and the reported reason that follow must not add a
    // second line.
    rt.Frames(1);
    audio.PlayMusic(Beep("sounds/music.wav"));
    audio.PlayEffect(*beep);
    audio.ReportSilence("no sound device (none here)");
    rt.Frames(1);
    EXPECT_EQ(audio.EffectsStarted(), 6);
    EXPECT_EQ(rt->GetTrace().Of("sound").size(), 6u);
    EXPECT_EQ(Count(rt->GetTrace().Of("log"), "without sound"), 1) << "one line, not one per sound";
}

TEST(Audio, MusicStartedBeforeTheOutputAttachesPlaysWhenItDoes) {
    // The window's mixer opens after the first scene loaded and started its music.
    testing_support::TestRuntime rt;
    Audio& audio = rt->GetAudio();
    audio.PlayMusic(Beep("sounds/theme.wav"), 2.0f);
    FakeOutput out;
    audio.SetOutput(&out);
    // Attaching is enough to start the waiting music, with the fade it was asked for; no frame has
    // run yet.
    EXPECT_EQ(out.musicStarts, 1);
    EXPECT_FLOAT_EQ(out.fadeIn, 2.0f);
    rt.Frames(1);
    EXPECT_EQ(Count(rt->GetTrace().Of("log"), "without sound"), 0)
        << "the output came before the frame ended";
    audio.SetOutput(nullptr);
}

TEST(Audio, TheSettingsSoundAndMusicSilenceTheirOwnBusOnly) {
    testing_support::TestRuntime rt;
    Audio& audio = rt->GetAudio();
    FakeOutput out;
    audio.SetOutput(&out);
    audio.PlayMusic(Beep("sounds/theme.wav"));
    const auto beep = Beep();

    rt->GetSettings().SetSoundOn(false);
    audio.PlayEffect(*beep);
    // The output is not called at all for a switched-off effect, rather than being called with a
    // gain of 0.
    EXPECT_TRUE(out.effectGains.empty()) << "sound off: the effect is not heard";
    EXPECT_GT(out.music, 0.0f) << "the music plays on";
    EXPECT_EQ(rt->GetTrace().Of("sound").back()["gain"], 0.0) << "but it is still a moment";

    rt->GetSettings().SetMusicOn(false);
    // Switching music off only takes its gain to 0; the track is not stopped, so switching it on
    // again below needs no new PlayMusic.
    EXPECT_FLOAT_EQ(out.music, 0.0f);
    rt->GetSettings().SetSoundOn(true);
    rt->GetSettings().SetMusicOn(true);
    audio.PlayEffect(*beep);
    EXPECT_EQ(out.effectGains.size(), 1u);
    // The volume was never set in this test, so the default applies, squared like any other.
    EXPECT_FLOAT_EQ(out.music, Audio::kDefaultMusicVolume * Audio::kDefaultMusicVolume);
    audio.SetOutput(nullptr);
}

// [SECTION] Sounds in content and scene files

class AudioScene : public scene_test::SceneTest {
protected:
    void WriteBeep(const std::string& path) {
        // At 44100 Hz, 441 samples last 10 ms. The values climb from 0 to 19 × 500 = 9500 and
        // start over every 20 samples.
        std::vector<int16_t> samples(441, 0);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i % 20) * 500);
        Write(path, Riff(Fmt(1, 1, 44100, 16) + Pcm(samples)));
    }
};

TEST_F(AudioScene, ACueIsLoadedOnceAndAMissingOneIsLoggedOnce) {
    WriteBeep("sounds/tick.wav");
    Audio& audio = Rt()->GetAudio();
    engine::Assets& assets = Scenes().GetAssets();
    const Sound* tick = audio.Cue("sounds/tick.wav", assets);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->FrameCount(), 441u);
    // The same pointer means the second request was answered from what the first one loaded.
    EXPECT_EQ(audio.Cue("sounds/tick.wav", assets), tick);

    EXPECT_EQ(audio.Cue("sounds/gone.wav", assets), nullptr);
    EXPECT_EQ(audio.Cue("sounds/gone.wav", assets), nullptr);
    // Both requests return null but only the first logs, so the failure has to be remembered as
    // well as the success.
    EXPECT_EQ(Count(Rt()->GetTrace().Of("log"), "sounds/gone.wav cannot be played"), 1);
    // An optional cue the content lacks (the button press) is no warning at all.
    audio.PlayButtonPress(assets);
    EXPECT_EQ(Count(Rt()->GetTrace().Of("log"), Audio::kButtonPressSound), 0);
    EXPECT_TRUE(Rt()->GetTrace().Of("sound").empty());
}

TEST_F(AudioScene, MusicPlayerPlaysItsLevelsMusicWhileActive) {
    WriteBeep("sounds/theme.wav");
    WriteBeep("sounds/other.wav");
    Write("scenes/level.json", R"({"objects": [
        {"id": "music", "components": [{"type": "MusicPlayer", "sound": "sounds/theme.wav", "volume": 0.5,
                                        "fadeInSeconds": 2, "fadeOutSeconds": 0.25}]},
        {"id": "other", "active": false,
         "components": [{"type": "MusicPlayer", "sound": "sounds/other.wav"}]}]})");
    Load("scenes/level.json");
    Audio& audio = Rt()->GetAudio();
    ASSERT_NE(audio.Music(), nullptr);
    EXPECT_EQ(audio.Music()->Path(), "sounds/theme.wav");

    // A second player takes over; the first going away leaves the new music alone.
    Obj("other").SetActive(true);
    // The first player is switched off after its music was already replaced. It may stop only
    // music that is its own, or the level would fall silent here.
    Obj("music").SetActive(false);
    ASSERT_NE(audio.Music(), nullptr);
    EXPECT_EQ(audio.Music()->Path(), "sounds/other.wav");
    Obj("other").SetActive(false);
    EXPECT_EQ(audio.Music(), nullptr);

    const auto lines = Rt()->GetTrace().Of("music");
    // Play, play, stop: the first player's deactivation leaves no line because it had nothing left
    // to stop.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["fade"], 2.0);
    EXPECT_EQ(lines[1]["sound"], "sounds/other.wav");
    EXPECT_EQ(lines[2]["action"], "stop");
}

TEST_F(AudioScene, ASoundFieldThatNamesNoUsableFileIsAProblemAtItsPointer) {
    // The first four letters are right but "WAVE" does not follow the size field, so looking at
    // the start alone would accept it.
    Write("sounds/broken.wav", "RIFF but not really");
    Write("scenes/level.json", R"({"objects": [
        {"components": [{"type": "MusicPlayer", "sound": "sounds/missing.wav"}]},
        {"components": [{"type": "MusicPlayer", "sound": "sounds/broken.wav"}]},
        {"components": [{"type": "MusicPlayer", "sound": 3}]},
        {"components": [{"type": "MusicPlayer"}]}]})");
    const engine::Problems problems = Scenes().CheckFile("scenes/level.json");
    std::string all;
    for (const auto& p : problems) all += p.ToString() + "\n";
    // The check goes on after a bad object, so all four mistakes are reported in one pass, in the
    // order of the objects.
    ASSERT_EQ(problems.size(), 4u) << all;
    EXPECT_EQ(problems[0].pointer, "/objects/0/components/0/sound");
    EXPECT_EQ(problems[0].reason, "sound sounds/missing.wav: no such sound file");
    EXPECT_NE(problems[1].reason.find("not a WAVE file"), std::string::npos) << all;
    EXPECT_EQ(problems[2].reason, "expected a sound path (string)");
    // A field that is absent has no place of its own to point to, so the pointer stops at the
    // component. The wrong values above are pointed to directly, down to "/sound".
    EXPECT_EQ(problems[3].pointer, "/objects/3/components/0");
    EXPECT_NE(problems[3].reason.find("sound"), std::string::npos)
        << "a music player needs its sound: " << all;
}

}  // namespace
