// tidyrow_synth: makes the game's sound effects and its music bed from code,
// so every sound the game plays is our own. Writes 16-bit PCM WAVE files at
// 44.1 kHz into the folder it is given (the build puts them in
// content/sounds/). The output is the same, bit for bit, on every run.
//
// Each sound is a few voices (sine, triangle, a band-limited square or saw,
// a two-operator bell, filtered noise) under envelopes that start and end at
// silence, summed, given a little room (a short feedback echo), then scaled
// to a peak below full scale. The program checks what it wrote: no sample at
// full scale, the peak at its target, silence at both ends of an effect, and a
// loop whose end runs into its start without a jump. It exits with 1 when a
// check fails, so the build stops instead of shipping a clipped sound.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// [SECTION] Building blocks

// Note frequency from a MIDI note number (69 = A4 = 440 Hz).
double Note(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// A small deterministic noise source (the build must give the same bytes everywhere).
struct Noise {
    uint32_t state = 0x9E3779B9u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Attack, then an exponential decay with time constant `decay`, and a short
// release to exact silence at `length` seconds.
double Envelope(double t, double attack, double decay, double length, double release = 0.01) {
    if (t < 0.0 || t >= length) return 0.0;
    double a = attack > 0.0 && t < attack ? std::sin(0.5 * kPi * t / attack) : 1.0;
    double d = decay > 0.0 ? std::exp(-std::max(0.0, t - attack) / decay) : 1.0;
    double r = t > length - release ? (length - t) / release : 1.0;
    return a * d * r;
}

// Sum of odd harmonics below the Nyquist limit: a square without aliasing,
// softened by `brightness` (0 dull .. 1 full).
double SoftSquare(double phase, double freq, double brightness) {
    double v = 0.0;
    for (int n = 1; n <= 15 && n * freq < kRate * 0.45; n += 2)
        v += std::pow(brightness, (n - 1) / 2.0) * std::sin(n * phase) / n;
    return v;
}

// The same with every harmonic: a brassy saw.
double SoftSaw(double phase, double freq, double brightness) {
    double v = 0.0;
    for (int n = 1; n <= 16 && n * freq < kRate * 0.45; ++n)
        v += std::pow(brightness, n - 1.0) * std::sin(n * phase) / n;
    return v;
}

double Triangle(double phase) {
    return 2.0 / kPi * std::asin(std::sin(phase));
}

// A mono or stereo buffer of float samples in -1..1 (before scaling).
struct Buffer {
    int channels = 1;
    std::vector<double> samples;  // interleaved
    bool loop = false;            // the sound repeats: what runs past the end wraps to the start

    Buffer(double seconds, int ch, bool isLoop = false)
        : channels(ch),
          samples(static_cast<size_t>(std::lround(seconds * kRate)) * ch, 0.0),
          loop(isLoop) {}
    size_t Frames() const { return samples.size() / channels; }

    // Adds a voice: `voice(t)` for t in [0, length) seconds from `start`, panned -1 (left) .. 1
    // (right).
    void Add(double start, double length, double pan, const std::function<double(double)>& voice) {
        const size_t frames = Frames();
        const long first = std::lround(start * kRate);
        const long count = std::lround(length * kRate);
        const double left = std::cos((pan + 1.0) * 0.25 * kPi),
                     right = std::sin((pan + 1.0) * 0.25 * kPi);
        for (long i = 0; i < count; ++i) {
            long at = first + i;
            if (loop) {
                at %= static_cast<long>(frames);
            } else if (at >= static_cast<long>(frames)) {
                break;
            }
            const double v = voice(static_cast<double>(i) / kRate);
            if (channels == 1) {
                samples[static_cast<size_t>(at)] += v;
            } else {
                samples[2 * static_cast<size_t>(at)] += v * left * std::sqrt(2.0);
                samples[2 * static_cast<size_t>(at) + 1] += v * right * std::sqrt(2.0);
            }
        }
    }

    // A feedback echo for a sense of room: `delay` seconds, each repeat `feedback` as loud, mixed
    // at `wet`.
    void Room(double delay, double feedback, double wet) {
        const size_t d = static_cast<size_t>(delay * kRate) * channels;
        std::vector<double> echo(samples.size(), 0.0);
        const size_t n = samples.size();
        for (int pass = 0; pass < (loop ? 2 : 1); ++pass)  // a loop's echo runs round its end
            for (size_t i = 0; i < n; ++i) {
                const size_t from = loop ? (i + n - d % n) % n : i - d;
                if (loop || i >= d) echo[i] = (samples[from] + echo[from]) * feedback;
            }
        for (size_t i = 0; i < n; ++i) samples[i] += wet * echo[i];
    }

    // An effect ends in silence, whatever its echo still holds.
    void FadeOut(double seconds) {
        if (loop) return;
        const size_t count = std::min(Frames(), static_cast<size_t>(seconds * kRate));
        for (size_t i = 0; i < count; ++i) {
            const double g = static_cast<double>(i) / static_cast<double>(count);
            for (int c = 0; c < channels; ++c) samples[(Frames() - 1 - i) * channels + c] *= g;
        }
    }

    // One-pole low-pass, for a softer top end (run twice over a loop so it wraps cleanly).
    void LowPass(double cutoffHz) {
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoffHz / kRate);
        for (int c = 0; c < channels; ++c) {
            double y = 0.0;
            for (int pass = 0; pass < (loop ? 2 : 1); ++pass)
                for (size_t i = c; i < samples.size(); i += channels) {
                    y += a * (samples[i] - y);
                    if (pass == (loop ? 1 : 0)) samples[i] = y;
                }
        }
    }
};

// [SECTION] Voices

// A two-operator bell: bright at the strike, mellowing as it rings.
std::function<double(double)> Bell(double freq, double decay, double length, double ratio = 3.5,
                                   double index = 2.0) {
    return [=](double t) {
        const double env = Envelope(t, 0.002, decay, length, 0.03);
        const double mod =
            index * std::exp(-t / (decay * 0.35)) * std::sin(2 * kPi * freq * ratio * t);
        return env * std::sin(2 * kPi * freq * t + mod);
    };
}

// A mallet (marimba-like): a sine with a short, high partial.
std::function<double(double)> Mallet(double freq, double length) {
    return [=](double t) {
        const double env = Envelope(t, 0.003, length * 0.35, length, 0.03);
        return env * (std::sin(2 * kPi * freq * t) +
                      0.25 * std::exp(-t / 0.02) * std::sin(2 * kPi * freq * 4.0 * t));
    };
}

// A brass note: a saw whose brightness follows the breath.
std::function<double(double)> Brass(double freq, double length, double decay) {
    return [=](double t) {
        const double env = Envelope(t, 0.025, decay, length, 0.08);
        const double vibrato = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.3);
        return env * SoftSaw(2 * kPi * freq * vibrato * t, freq, 0.45 + 0.25 * env);
    };
}

// A soft pad: detuned triangles, slow in and out.
std::function<double(double)> Pad(double freq, double length) {
    return [=](double t) {
        const double in = std::min(1.0, t / 0.35), out = std::min(1.0, (length - t) / 0.45);
        const double env = t < length ? std::max(0.0, std::min(in, out)) : 0.0;
        return env * 0.5 *
               (Triangle(2 * kPi * freq * 1.002 * t) + Triangle(2 * kPi * freq * 0.998 * t));
    };
}

// A plucked bass: a sine and its octave, dying away.
std::function<double(double)> Bass(double freq, double length) {
    return [=](double t) {
        const double env = Envelope(t, 0.006, 0.35, length, 0.05);
        return env * (std::sin(2 * kPi * freq * t) + 0.3 * std::sin(4 * kPi * freq * t));
    };
}

// Filtered noise with a fast decay: a shaker or a cymbal's hiss.
std::function<double(double)> Hiss(double decay, double length, uint32_t seed, double smoothing) {
    auto noise = std::make_shared<Noise>();
    noise->state ^= seed;
    auto y = std::make_shared<double>(0.0);
    return [=](double t) {
        *y += smoothing * (noise->Next() - *y);
        return Envelope(t, 0.002, decay, length, 0.01) * (noise->Next() - *y) * 0.5;
    };
}

// [SECTION] The sounds

// Light: a quick, rising "bip" as an item lands in the hands.
Buffer PickUp() {
    Buffer b(0.18, 1);
    b.Add(0.0, 0.17, 0, [](double t) {
        // Up an octave in the first 60 ms (the phase is the integral of the gliding frequency).
        constexpr double kGlide = 0.06, kFrom = 740.0;
        const double phase =
            t < kGlide
                ? 2 * kPi * kFrom * kGlide / std::log(2.0) * (std::pow(2.0, t / kGlide) - 1.0)
                : 2 * kPi * kFrom * kGlide / std::log(2.0) + 2 * kPi * 2 * kFrom * (t - kGlide);
        return Envelope(t, 0.003, 0.045, 0.17, 0.02) *
               (0.8 * Triangle(phase) + 0.2 * std::sin(2 * phase));
    });
    b.LowPass(6000);
    return b;
}

// A sale: two bright notes, the second ringing, like a coin.
Buffer Coin() {
    Buffer b(0.5, 1);
    const double b5 = Note(83), e6 = Note(88);
    b.Add(0.0, 0.075, 0, [=](double t) {
        return Envelope(t, 0.002, 0.2, 0.075, 0.008) * SoftSquare(2 * kPi * b5 * t, b5, 0.35);
    });
    b.Add(0.07, 0.42, 0, [=](double t) {
        return Envelope(t, 0.002, 0.12, 0.42, 0.05) * SoftSquare(2 * kPi * e6 * t, e6, 0.35);
    });
    b.Add(0.07, 0.4, 0, [=](double t) { return 0.18 * Bell(e6 * 2.0, 0.08, 0.4, 1.41, 1.0)(t); });
    b.LowPass(7000);
    return b;
}

// Medium: a zone is done, a rising chime of C major.
Buffer ZoneFinished() {
    Buffer b(1.1, 1);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        const double level = i == 3 ? 0.55 : 0.8;
        b.Add(0.085 * i, 0.9, 0,
              [=](double t) { return level * Bell(Note(notes[i]), 0.32, 0.9)(t); });
    }
    b.Room(0.11, 0.28, 0.35);
    b.LowPass(8000);
    return b;
}

// Heavy: the level is done, a little brass fanfare over a drum and a shimmer.
Buffer LevelEnd() {
    Buffer b(2.6, 1);
    const double beat = 0.13;
    const int melody[] = {67, 72, 76};
    for (int i = 0; i < 3; ++i)
        b.Add(beat * i, beat * 0.95, 0, Brass(Note(melody[i]), beat * 0.95, 0.5));
    // The held top note and the chord under it.
    b.Add(beat * 3, 1.6, 0, Brass(Note(79), 1.6, 0.9));
    for (int n : {60, 64, 67})
        b.Add(beat * 3, 1.6, 0, [=](double t) { return 0.45 * Brass(Note(n), 1.6, 0.9)(t); });
    // A soft drum on the first note and on the chord.
    for (double at : {0.0, beat * 3}) {
        b.Add(at, 0.5, 0, [](double t) {
            const double f = 95.0 * (1.0 + 0.6 * std::exp(-t / 0.03));
            return 1.1 * Envelope(t, 0.002, 0.12, 0.5, 0.05) * std::sin(2 * kPi * f * t);
        });
    }
    b.Add(beat * 3, 1.4, 0, [h = Hiss(0.4, 1.4, 7, 0.6)](double t) { return 0.22 * h(t); });
    b.Room(0.13, 0.3, 0.3);
    b.LowPass(7500);
    return b;
}

// A button press: a short, soft tick.
Buffer ButtonPress() {
    Buffer b(0.07, 1);
    b.Add(0.0, 0.06, 0, [](double t) {
        return Envelope(t, 0.0015, 0.012, 0.06, 0.01) * std::sin(2 * kPi * 1250.0 * t);
    });
    b.Add(0.0, 0.02, 0, [h = Hiss(0.004, 0.02, 3, 0.3)](double t) { return 0.5 * h(t); });
    b.LowPass(9000);
    return b;
}

// An upgrade bought: a quick rising arpeggio of G major and a sparkle on top.
Buffer Upgrade() {
    Buffer b(0.9, 1);
    const int notes[] = {79, 83, 86, 91};
    for (int i = 0; i < 4; ++i)
        b.Add(0.055 * i, 0.5, 0, [=](double t) {
            return Envelope(t, 0.003, 0.12, 0.5, 0.04) *
                   (0.75 * Triangle(2 * kPi * Note(notes[i]) * t) +
                    0.25 * std::sin(4 * kPi * Note(notes[i]) * t));
        });
    b.Add(0.22, 0.6, 0, [](double t) { return 0.35 * Bell(Note(98), 0.18, 0.6, 2.0, 1.2)(t); });
    b.Room(0.09, 0.25, 0.3);
    b.LowPass(8000);
    return b;
}

// The plot's music bed: four bars of C, Am, F, G at 100 beats a minute, a
// pad, a plucked bass, a mallet arpeggio and a quiet shaker; it loops without a seam.
Buffer MusicPlot() {
    constexpr double kBeat = 0.6;
    constexpr int kBars = 4;
    Buffer b(kBars * 4 * kBeat, 2, true);
    const int chords[kBars][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int roots[kBars] = {36, 33, 29, 31};
    for (int bar = 0; bar < kBars; ++bar) {
        const double start = bar * 4 * kBeat;
        for (int i = 0; i < 3; ++i)
            b.Add(start, 4 * kBeat, -0.4 + 0.4 * i,
                  [=](double t) { return 0.16 * Pad(Note(chords[bar][i]), 4 * kBeat)(t); });
        for (int beat : {0, 2})
            b.Add(start + beat * kBeat, 1.0, 0.0,
                  [=](double t) { return 0.45 * Bass(Note(roots[bar]), 1.0)(t); });
        // Eighth notes up and down the chord, an octave higher.
        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            const int note = chords[bar][pattern[e]] + 12 + (e == 2 || e == 6 ? 12 : 0);
            const double pan = e % 2 == 0 ? -0.35 : 0.35;
            b.Add(start + e * kBeat / 2, 0.45, pan,
                  [=](double t) { return 0.2 * Mallet(Note(note), 0.45)(t); });
        }
        for (int e = 1; e < 8; e += 2)
            b.Add(start + e * kBeat / 2, 0.12, 0.2,
                  [h = Hiss(0.03, 0.12, 11u + static_cast<uint32_t>(bar * 8 + e), 0.8)](double t) {
                      return 0.07 * h(t);
                  });
    }
    b.Room(0.3, 0.25, 0.25);
    b.LowPass(9000);
    return b;
}

// [SECTION] Writing and checking

struct Recipe {
    const char* file;
    Buffer (*make)();
    double peakDb;  // the peak the sound is scaled to, in dB below full scale
};

// Louder for the big moments, quiet for the tick; the music sits under the effects.
const Recipe kSounds[] = {
    {"pickup.wav", PickUp, -6.0},          {"coin.wav", Coin, -5.0},
    {"zone_done.wav", ZoneFinished, -4.0}, {"level_end.wav", LevelEnd, -3.0},
    {"button.wav", ButtonPress, -10.0},    {"upgrade.wav", Upgrade, -5.0},
    {"music_plot.wav", MusicPlot, -9.0},
};

std::vector<int16_t> ToPcm(const Buffer& b, double peakDb) {
    double peak = 0.0;
    for (double s : b.samples) peak = std::max(peak, std::fabs(s));
    const double scale = peak > 0.0 ? DbToGain(peakDb) / peak : 0.0;
    std::vector<int16_t> pcm(b.samples.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<int16_t>(
            std::lround(std::clamp(b.samples[i] * scale, -1.0, 1.0) * 32767.0));
    return pcm;
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

std::string Wav(const std::vector<int16_t>& pcm, int channels) {
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + pcm.size() * 2));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, kRate);
    Put32(out, static_cast<uint32_t>(kRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(pcm.size() * 2));
    for (int16_t s : pcm) Put16(out, static_cast<uint16_t>(s));
    return out;
}

// What a listener would hear as a fault, found by numbers.
std::string Check(const std::vector<int16_t>& pcm, int channels, bool loop, double peakDb) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (peak >= 32767) return "clips (a sample at full scale)";
    const double peakFound = 20.0 * std::log10(peak / 32767.0);
    if (std::fabs(peakFound - peakDb) > 0.1)
        return "peak " + std::to_string(peakFound) + " dB, not " + std::to_string(peakDb);
    // The largest step between neighbouring samples of one channel.
    int step = 0;
    for (size_t i = channels; i < pcm.size(); ++i)
        step = std::max(step, std::abs(pcm[i] - pcm[i - channels]));
    for (int c = 0; c < channels; ++c) {
        const int first = pcm[c], last = pcm[pcm.size() - channels + c];
        if (loop) {
            // The jump from the end back to the start is no bigger than any step inside.
            if (std::abs(first - last) > step) return "the loop jumps where it wraps";
        } else if (std::abs(first) > 64 || std::abs(last) > 64) {
            return "does not start and end in silence (a click)";
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tidyrow_synth OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    int failures = 0;
    for (const Recipe& recipe : kSounds) {
        Buffer buffer = recipe.make();
        buffer.FadeOut(0.03);
        const std::vector<int16_t> pcm = ToPcm(buffer, recipe.peakDb);
        const std::string fault = Check(pcm, buffer.channels, buffer.loop, recipe.peakDb);
        if (!fault.empty()) {
            std::fprintf(stderr, "tidyrow_synth: %s %s\n", recipe.file, fault.c_str());
            ++failures;
            continue;
        }
        // Written aside and renamed, so a build that reads the folder never sees
        // half a file; the name holds the process id, as two build trees (debug
        // and release) may make the sounds at the same time.
        const fs::path target = folder / recipe.file;
        const fs::path partial =
            folder / (std::string(recipe.file) + "." + std::to_string(getpid()) + ".part");
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << Wav(pcm, buffer.channels);
            if (!out) {
                std::fprintf(stderr, "tidyrow_synth: cannot write %s\n", partial.c_str());
                return 1;
            }
        }
        fs::rename(partial, target, ec);
        if (ec) {
            std::fprintf(stderr, "tidyrow_synth: cannot write %s: %s\n", target.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}
