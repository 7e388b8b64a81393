// tidyrow_synth: makes the game's sound effects and its music bed from code,
// so every sound the game plays is our own. Writes the effects as 16-bit PCM
// WAVE files at 44.1 kHz and the music loops as Ogg Vorbis (a tenth of the
// size: they are most of what the browser build downloads) into the folder it
// is given (the build puts them in content/sounds/). The output is the same,
// bit for bit, on every run.
//
// Each sound is a few voices (sine, triangle, a band-limited square or saw,
// a two-operator bell, filtered noise) under envelopes that start and end at
// silence, summed, given a little room (a short feedback echo), then scaled
// to a peak below full scale. The program checks what it wrote: no sample at
// full scale, the peak at its target, silence at both ends of an effect, and a
// loop whose end runs into its start without a jump. An encoded loop is
// decoded again by the game's own decoder and held against what went in: the
// same length to the frame, the same level, the coding noise far below the
// music, and still no jump where it wraps. It exits with 1 when a check
// fails, so the build stops instead of shipping a clipped sound.
//
//   tidyrow_synth FOLDER [--listen DIR]
//
// --listen also writes each encoded loop as it went in (NAME.master.wav) and
// as the game will hear it (NAME.decoded.wav) into DIR, and prints what the
// checks measured, for ears and for the record.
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

#include "engine/audio/vorbis_decoder.h"
#include "ogg_vorbis.h"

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

// A plucked string (Karplus-Strong): a burst of noise in a loop one period
// long, averaged as it goes round, so it rings and mellows like a guitar or a
// harp. `damping` (0..1) is how much of each round is kept.
std::function<double(double)> Pluck(double freq, double length, uint32_t seed,
                                    double damping = 0.996) {
    struct State {
        std::vector<double> ring;
        size_t at = 0;
    };
    auto state = std::make_shared<State>();
    Noise noise;
    noise.state ^= seed * 2654435761u;
    state->ring.resize(std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / freq))));
    double smooth = 0.0;
    for (double& v : state->ring) {
        smooth += 0.5 * (noise.Next() - smooth);  // a softer pick than white noise
        v = smooth;
    }
    return [=](double t) {
        std::vector<double>& ring = state->ring;
        const size_t n = ring.size();
        const double out = ring[state->at];
        ring[state->at] = damping * 0.5 * (ring[state->at] + ring[(state->at + 1) % n]);
        state->at = (state->at + 1) % n;
        return Envelope(t, 0.001, 0.0, length, 0.04) * out;
    };
}

// A breathy flute or whistle: a sine with a touch of its octave, a slow
// vibrato and a soft attack.
std::function<double(double)> Flute(double freq, double length, double vibratoDepth = 0.006) {
    return [=](double t) {
        const double in = std::min(1.0, t / 0.05), out = std::min(1.0, (length - t) / 0.08);
        const double env = t < length ? std::max(0.0, std::min(in, out)) : 0.0;
        const double vibrato =
            1.0 + vibratoDepth * std::sin(2 * kPi * 5.2 * t) * std::min(1.0, t / 0.25);
        const double phase = 2 * kPi * freq * vibrato * t;
        return env * (std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.05 * std::sin(3 * phase));
    };
}

// A glockenspiel bar: a bright sine with the bar's high, quickly fading partials.
std::function<double(double)> Glock(double freq, double length) {
    return [=](double t) {
        const double env = Envelope(t, 0.001, length * 0.4, length, 0.03);
        return env * (std::sin(2 * kPi * freq * t) +
                      0.35 * std::exp(-t / 0.08) * std::sin(2 * kPi * freq * 2.76 * t) +
                      0.15 * std::exp(-t / 0.04) * std::sin(2 * kPi * freq * 5.4 * t));
    };
}

// An accordion-like reed: two detuned soft saws with a gentle tremolo.
std::function<double(double)> Reed(double freq, double length) {
    return [=](double t) {
        const double in = std::min(1.0, t / 0.03), out = std::min(1.0, (length - t) / 0.06);
        const double env = t < length ? std::max(0.0, std::min(in, out)) : 0.0;
        const double tremolo = 0.85 + 0.15 * std::sin(2 * kPi * 6.0 * t);
        return env * tremolo * 0.5 *
               (SoftSaw(2 * kPi * freq * 1.003 * t, freq, 0.5) +
                SoftSaw(2 * kPi * freq * 0.997 * t, freq, 0.5));
    };
}

// Strings: a slow swell of detuned saws, darker than the reed.
std::function<double(double)> Strings(double freq, double length) {
    return [=](double t) {
        const double in = std::min(1.0, t / 0.6), out = std::min(1.0, (length - t) / 0.7);
        const double env = t < length ? std::max(0.0, std::min(in, out)) : 0.0;
        double v = 0.0;
        for (double detune : {0.995, 1.0, 1.005})
            v += SoftSaw(2 * kPi * freq * detune * t + detune * 40.0, freq, 0.35);
        return env * v / 3.0;
    };
}

// A glide of a sine from `from` to `to` Hz over `length` seconds (the phase
// follows the gliding frequency), under an envelope.
std::function<double(double)> Glide(double from, double to, double length, double decay) {
    return [=](double t) {
        const double k = std::log(to / from) / length;
        const double phase =
            std::fabs(k) < 1e-9 ? 2 * kPi * from * t : 2 * kPi * from * (std::exp(k * t) - 1.0) / k;
        return Envelope(t, 0.002, decay, length, 0.02) * std::sin(phase);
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

// A hand-over: a soft falling "fwip" as the item leaves the stack, and the
// faint air it moves.
Buffer HandOver() {
    Buffer b(0.16, 1);
    b.Add(0.0, 0.12, 0, [g = Glide(1100.0, 520.0, 0.12, 0.04)](double t) { return 0.8 * g(t); });
    b.Add(0.0, 0.1, 0, [h = Hiss(0.03, 0.1, 21, 0.15)](double t) { return 0.5 * h(t); });
    b.LowPass(5000);
    return b;
}

// A sale: two bright notes and a ringing top, like a coin; `semitones` lifts
// the whole coin for the steps of a run of sales.
Buffer CoinAt(int semitones) {
    Buffer b(0.55, 1);
    const double b5 = Note(83 + semitones), e6 = Note(88 + semitones);
    b.Add(0.0, 0.07, 0, [=](double t) {
        return Envelope(t, 0.001, 0.2, 0.07, 0.008) * SoftSquare(2 * kPi * b5 * t, b5, 0.45);
    });
    b.Add(0.065, 0.47, 0, [=](double t) {
        return Envelope(t, 0.001, 0.14, 0.47, 0.05) * SoftSquare(2 * kPi * e6 * t, e6, 0.45);
    });
    // The metal's shimmer: an inharmonic bell over the second note.
    b.Add(0.065, 0.45, 0, [=](double t) { return 0.22 * Bell(e6 * 2.0, 0.1, 0.45, 1.41, 1.2)(t); });
    b.Add(0.065, 0.3, 0, [=](double t) { return 0.12 * Bell(e6 * 3.0, 0.05, 0.3, 2.2, 0.8)(t); });
    b.LowPass(9000);
    return b;
}
Buffer Coin() {
    return CoinAt(0);
}
// The run's steps climb a pentatonic scale: a whole tone, a third, a fifth, a sixth.
Buffer CoinStep1() {
    return CoinAt(2);
}
Buffer CoinStep2() {
    return CoinAt(4);
}
Buffer CoinStep3() {
    return CoinAt(7);
}
Buffer CoinStep4() {
    return CoinAt(9);
}

// A placeholder filled: a soft wooden thump as the prop settles, and two
// mallet notes that say "there".
Buffer PlaceholderFilled() {
    Buffer b(0.7, 1);
    b.Add(0.0, 0.18, 0, [g = Glide(220.0, 120.0, 0.18, 0.05)](double t) { return 0.9 * g(t); });
    b.Add(0.03, 0.5, 0, [](double t) { return 0.55 * Mallet(Note(79), 0.5)(t); });
    b.Add(0.11, 0.55, 0, [](double t) { return 0.5 * Mallet(Note(86), 0.55)(t); });
    b.Room(0.08, 0.2, 0.25);
    b.LowPass(7000);
    return b;
}

// A dirt patch cleaned: a swish up, and quick glints of a bright arpeggio.
Buffer DirtCleaned() {
    Buffer b(1.0, 1);
    b.Add(0.0, 0.35, 0, [h = Hiss(0.25, 0.35, 31, 0.5)](double t) {
        return 0.6 * std::min(1.0, t / 0.25) * h(t);
    });
    const int notes[] = {88, 92, 95, 100};
    for (int i = 0; i < 4; ++i)
        b.Add(0.12 + 0.06 * i, 0.6, 0,
              [=](double t) { return 0.45 * Bell(Note(notes[i]), 0.14, 0.6, 2.0, 1.0)(t); });
    b.Room(0.09, 0.3, 0.35);
    b.LowPass(10000);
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

// Medium: a group rises: a glide up under a warm F major chord of mallets.
Buffer GroupDone() {
    Buffer b(1.3, 1);
    b.Add(0.0, 0.45, 0, [g = Glide(260.0, 700.0, 0.45, 0.3)](double t) { return 0.35 * g(t); });
    for (int n : {65, 69, 72, 77})
        b.Add(0.4, 0.85, 0, [=](double t) { return 0.4 * Mallet(Note(n), 0.85)(t); });
    b.Add(0.4, 0.85, 0, [](double t) { return 0.25 * Bell(Note(89), 0.25, 0.85, 2.0, 1.0)(t); });
    b.Room(0.12, 0.3, 0.3);
    b.LowPass(8000);
    return b;
}

// A stage reached: three quick brass notes up and a bell that rings on.
Buffer StageReached() {
    Buffer b(1.2, 1);
    const int notes[] = {60, 64, 67};
    for (int i = 0; i < 3; ++i)
        b.Add(0.09 * i, 0.16, 0,
              [=](double t) { return 0.6 * Brass(Note(notes[i]), 0.16, 0.3)(t); });
    b.Add(0.27, 0.5, 0, [](double t) { return 0.7 * Brass(Note(72), 0.5, 0.4)(t); });
    b.Add(0.27, 0.9, 0, [](double t) { return 0.45 * Bell(Note(84), 0.3, 0.9, 3.5, 1.5)(t); });
    b.Room(0.1, 0.25, 0.3);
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

// The stack is full: a friendly "boop-boop" down a third, soft, not a buzzer.
Buffer Full() {
    Buffer b(0.35, 1);
    const double e5 = Note(76), c5 = Note(72);
    b.Add(0.0, 0.12, 0, [=](double t) {
        return Envelope(t, 0.003, 0.08, 0.12, 0.02) * SoftSquare(2 * kPi * e5 * t, e5, 0.25);
    });
    b.Add(0.13, 0.2, 0, [=](double t) {
        return Envelope(t, 0.003, 0.1, 0.2, 0.04) * SoftSquare(2 * kPi * c5 * t, c5, 0.25);
    });
    b.LowPass(4000);
    return b;
}

// Heavy: the level is done: a little brass fanfare over a drum and a shimmer,
// and a round of hand claps.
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
    // Claps: short bursts of bright noise, a little early or late like hands.
    const double claps[] = {0.52, 0.71, 0.86, 1.04, 1.19, 1.37, 1.5, 1.68};
    for (int i = 0; i < 8; ++i)
        b.Add(claps[i], 0.09, 0,
              [h = Hiss(0.018, 0.09, 40u + i, 0.05)](double t) { return 0.55 * h(t); });
    b.Room(0.13, 0.3, 0.3);
    b.LowPass(7500);
    return b;
}

// The win screen: a harp sweeps up a C major chord into a warm chord and a bell.
Buffer Win() {
    Buffer b(2.2, 1);
    const int sweep[] = {48, 52, 55, 60, 64, 67, 72, 76, 79, 84};
    for (int i = 0; i < 10; ++i)
        b.Add(0.045 * i, 1.6, 0,
              [p = Pluck(Note(sweep[i]), 1.6, 50u + i)](double t) { return 0.45 * p(t); });
    for (int n : {60, 64, 67, 72})
        b.Add(0.45, 1.7, 0, [=](double t) { return 0.22 * Pad(Note(n), 1.7)(t); });
    b.Add(0.45, 1.6, 0, [](double t) { return 0.35 * Bell(Note(88), 0.5, 1.6, 3.5, 1.2)(t); });
    b.Room(0.14, 0.3, 0.3);
    b.LowPass(8000);
    return b;
}

// A new offer: a bright "ding-ding" of a little bell, and a rattle of change.
Buffer Offer() {
    Buffer b(0.7, 1);
    b.Add(0.0, 0.5, 0, [](double t) { return 0.6 * Bell(Note(93), 0.14, 0.5, 2.0, 1.4)(t); });
    b.Add(0.09, 0.55, 0, [](double t) { return 0.6 * Bell(Note(100), 0.16, 0.55, 2.0, 1.4)(t); });
    for (int i = 0; i < 4; ++i)
        b.Add(0.05 + 0.035 * i, 0.05, 0,
              [h = Hiss(0.01, 0.05, 60u + i, 0.02)](double t) { return 0.25 * h(t); });
    b.Room(0.07, 0.2, 0.25);
    b.LowPass(10000);
    return b;
}

// [SECTION] The music
//
// Each plot has a loop of its own, named after the level's scene: a key, a
// tempo and instruments that suit the place, a few bars of chords with a
// tune over the second half, running into its start without a seam.

// A note of a tune: where it starts and how long it lasts, in beats.
struct Tone {
    double beat;
    double beats;
    int note;
};

// A loop of `bars` bars of `beatsPerBar` beats at `bpm`, in stereo.
struct Song {
    double beat;
    int beatsPerBar;
    int bars;
    Buffer b;
    Song(double bpm, int beatsPerBar_, int bars_)
        : beat(60.0 / bpm),
          beatsPerBar(beatsPerBar_),
          bars(bars_),
          b(bars_ * beatsPerBar_ * 60.0 / bpm, 2, true) {}
    double BarStart(int bar) const { return bar * beatsPerBar * beat; }
    // A tune from the start of `fromBar`, each tone through `voice(freq, seconds)`.
    template <class Voice>
    void Tune(int fromBar, const std::vector<Tone>& tones, double level, double pan, Voice voice) {
        for (const Tone& tone : tones) {
            const double seconds = tone.beats * beat;
            b.Add(BarStart(fromBar) + tone.beat * beat, seconds + 0.3, pan,
                  [=, v = voice(Note(tone.note), seconds)](double t) { return level * v(t); });
        }
    }
};

// The backyard (the first plot): C major at 100 beats a minute, a pad, a
// plucked bass, a mallet arpeggio and a quiet shaker; a flute joins for the
// second half.
Buffer MusicPlot1() {
    Song s(100, 4, 8);
    const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                              {60, 64, 67}, {57, 60, 64}, {57, 62, 65}, {55, 59, 62}};
    const int roots[8] = {36, 33, 29, 31, 36, 33, 38, 31};
    for (int bar = 0; bar < 8; ++bar) {
        const double start = s.BarStart(bar), beat = s.beat;
        for (int i = 0; i < 3; ++i)
            s.b.Add(start, 4 * beat, -0.4 + 0.4 * i,
                    [=](double t) { return 0.14 * Pad(Note(chords[bar][i]), 4 * beat)(t); });
        for (int on : {0, 2})
            s.b.Add(start + on * beat, 1.0, 0.0,
                    [=](double t) { return 0.45 * Bass(Note(roots[bar]), 1.0)(t); });
        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            const int note = chords[bar][pattern[e]] + 12 + (e == 2 || e == 6 ? 12 : 0);
            s.b.Add(start + e * beat / 2, 0.45, e % 2 == 0 ? -0.35 : 0.35,
                    [=](double t) { return 0.17 * Mallet(Note(note), 0.45)(t); });
        }
        for (int e = 1; e < 8; e += 2)
            s.b.Add(start + e * beat / 2, 0.12, 0.2,
                    [h = Hiss(0.03, 0.12, 11u + static_cast<uint32_t>(bar * 8 + e), 0.8)](
                        double t) { return 0.07 * h(t); });
    }
    s.Tune(4,
           {{0, 1, 76},
            {1, 1, 79},
            {2, 0.5, 81},
            {2.5, 0.5, 79},
            {3, 1, 76},
            {4, 1, 72},
            {5, 1, 76},
            {6, 2, 69},
            {8, 1, 77},
            {9, 0.5, 76},
            {9.5, 0.5, 74},
            {10, 1, 77},
            {11, 1, 81},
            {12, 1.5, 79},
            {13.5, 0.5, 77},
            {14, 1, 74},
            {15, 1, 71}},
           0.2, 0.1, [](double f, double len) { return Flute(f, len); });
    s.b.Room(0.3, 0.25, 0.25);
    s.b.LowPass(9000);
    return s.b;
}

// The lakeside cabin: D major at 84 beats a minute, a plucked guitar picking
// its chords, long bass notes, a soft pad and a bell tune like light on water.
Buffer MusicPlot2() {
    Song s(84, 4, 8);
    const int chords[8][3] = {{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64},
                              {62, 66, 69}, {54, 57, 61}, {55, 59, 62}, {57, 61, 64}};
    const int roots[8] = {38, 35, 31, 33, 38, 30, 31, 33};
    for (int bar = 0; bar < 8; ++bar) {
        const double start = s.BarStart(bar), beat = s.beat;
        s.b.Add(start, 4 * beat + 0.4, 0.0,
                [=](double t) { return 0.4 * Bass(Note(roots[bar]), 4 * beat + 0.4)(t); });
        for (int i = 0; i < 3; ++i)
            s.b.Add(start, 4 * beat, -0.5 + 0.5 * i,
                    [=](double t) { return 0.08 * Pad(Note(chords[bar][i] - 12), 4 * beat)(t); });
        // Fingerpicking: root, fifth, the chord's top an octave up, the third.
        const int pick[8] = {0, 2, 1, 2, 0, 2, 1, 2};
        for (int e = 0; e < 8; ++e) {
            const int note = chords[bar][pick[e]] + (e % 2 == 1 ? 12 : 0);
            s.b.Add(start + e * beat / 2, 1.2, e % 2 == 0 ? -0.3 : 0.3,
                    [p = Pluck(Note(note), 1.2, static_cast<uint32_t>(bar * 8 + e + 1))](double t) {
                        return 0.32 * p(t);
                    });
        }
    }
    s.Tune(0,
           {{0, 2, 78},
            {2, 2, 81},
            {4, 4, 74},
            {8, 2, 71},
            {10, 2, 74},
            {12, 4, 76},
            {16, 2, 78},
            {18, 2, 81},
            {20, 2, 73},
            {22, 2, 69},
            {24, 2, 71},
            {26, 2, 79},
            {28, 3, 76},
            {31, 1, 73}},
           0.22, -0.15, [](double f, double len) { return Bell(f, 0.6, len + 0.3, 2.0, 0.9); });
    s.b.Room(0.35, 0.3, 0.3);
    s.b.LowPass(8000);
    return s.b;
}

// The farmyard: G major at 116 beats a minute, a bouncing bass and banjo-like
// chords on the off-beats, a woodblock, and a whistled tune.
Buffer MusicPlot3() {
    Song s(116, 4, 8);
    const int chords[8][3] = {{55, 59, 62}, {60, 64, 67}, {55, 59, 62}, {57, 62, 66},
                              {55, 59, 62}, {60, 64, 67}, {57, 62, 66}, {55, 59, 62}};
    const int roots[8] = {43, 48, 43, 38, 43, 48, 38, 43};
    for (int bar = 0; bar < 8; ++bar) {
        const double start = s.BarStart(bar), beat = s.beat;
        // Boom on the root, then the fifth; chick on the off-beats.
        for (int on : {0, 2})
            s.b.Add(start + on * beat, 0.5, 0.0, [=](double t) {
                return 0.5 * Bass(Note(roots[bar] + (on == 2 ? 7 : 0)), 0.5)(t);
            });
        for (int on : {1, 3})
            for (int i = 0; i < 3; ++i)
                s.b.Add(start + on * beat + 0.008 * i, 0.35, 0.25,
                        [p = Pluck(Note(chords[bar][i] + 12), 0.35,
                                   static_cast<uint32_t>(100 + bar * 16 + on * 3 + i),
                                   0.985)](double t) { return 0.2 * p(t); });
        for (int e = 1; e < 8; e += 2)
            s.b.Add(start + e * beat / 2, 0.06, -0.3, [](double t) {
                return 0.12 * Envelope(t, 0.001, 0.012, 0.06, 0.01) *
                       std::sin(2 * kPi * 1900.0 * t);
            });
    }
    s.Tune(0, {{0, 1, 79},      {1, 0.5, 74},    {1.5, 0.5, 71}, {2, 1, 74},    {3, 1, 79},
               {4, 0.5, 76},    {4.5, 0.5, 79},  {5, 1, 84},     {6, 1, 79},    {7, 1, 76},
               {8, 1, 74},      {9, 0.5, 71},    {9.5, 0.5, 74}, {10, 1, 79},   {11, 1, 83},
               {12, 1.5, 81},   {13.5, 0.5, 78}, {14, 2, 74},    {16, 1, 79},   {17, 0.5, 74},
               {17.5, 0.5, 71}, {18, 1, 74},     {19, 1, 79},    {20, 0.5, 76}, {20.5, 0.5, 79},
               {21, 1, 84},     {22, 1, 83},     {23, 1, 81},    {24, 1, 78},   {25, 1, 81},
               {26, 1, 74},     {27, 1, 78},     {28, 3, 79}},
           0.16, -0.1, [](double f, double len) { return Flute(f, len, 0.009); });
    s.b.Room(0.2, 0.2, 0.2);
    s.b.LowPass(9000);
    return s.b;
}

// The town square: a waltz in F major (three beats a bar, 150 a minute), an
// accordion on the second and third beats, the bass on the first, and a
// glockenspiel tune.
Buffer MusicPlot4() {
    Song s(150, 3, 16);
    const int chords[4][3] = {{57, 60, 65}, {55, 60, 64}, {58, 62, 65}, {55, 60, 64}};
    const int roots[4] = {41, 36, 34, 36};
    // Bars of each chord: F F C C | C C F F | Bb Bb F F | C C F F.
    const int harmony[16] = {0, 0, 1, 1, 1, 1, 0, 0, 2, 2, 0, 0, 3, 3, 0, 0};
    for (int bar = 0; bar < 16; ++bar) {
        const double start = s.BarStart(bar), beat = s.beat;
        const int c = harmony[bar];
        s.b.Add(start, 0.7, 0.0, [=](double t) {
            return 0.5 * Bass(Note(roots[c] + (bar % 2 == 1 ? 7 : 0)), 0.7)(t);
        });
        for (int on : {1, 2})
            for (int i = 0; i < 3; ++i)
                s.b.Add(start + on * beat, beat * 0.7, -0.2 + 0.2 * i,
                        [=](double t) { return 0.06 * Reed(Note(chords[c][i]), beat * 0.7)(t); });
    }
    s.Tune(0, {{0, 2, 77},  {2, 1, 81},  {3, 2, 84},  {5, 1, 81},  {6, 2, 79},  {8, 1, 76},
               {9, 3, 79},  {12, 2, 76}, {14, 1, 79}, {15, 2, 84}, {17, 1, 82}, {18, 3, 81},
               {21, 3, 77}, {24, 2, 82}, {26, 1, 81}, {27, 2, 79}, {29, 1, 77}, {30, 3, 81},
               {33, 3, 77}, {36, 2, 79}, {38, 1, 81}, {39, 2, 79}, {41, 1, 76}, {42, 6, 77}},
           0.28, 0.2, [](double f, double len) { return Glock(f, std::max(len, 0.8)); });
    s.b.Room(0.25, 0.25, 0.25);
    s.b.LowPass(9000);
    return s.b;
}

// The hillside villa: A-flat major at 80 beats a minute, slow strings, a harp
// rippling up each chord and a few bell notes: calm, warm, a view to sit with.
Buffer MusicPlot5() {
    Song s(80, 4, 8);
    const int chords[8][3] = {{56, 60, 63}, {53, 56, 60}, {56, 61, 65}, {55, 58, 63},
                              {56, 60, 63}, {55, 60, 63}, {56, 61, 65}, {55, 58, 63}};
    const int roots[8] = {32, 29, 37, 39, 32, 36, 37, 39};
    for (int bar = 0; bar < 8; ++bar) {
        const double start = s.BarStart(bar), beat = s.beat;
        for (int i = 0; i < 3; ++i)
            s.b.Add(start, 4 * beat + 0.3, -0.5 + 0.5 * i, [=](double t) {
                return 0.09 * Strings(Note(chords[bar][i]), 4 * beat + 0.3)(t);
            });
        s.b.Add(start, 4 * beat, 0.0,
                [=](double t) { return 0.35 * Bass(Note(roots[bar]), 4 * beat)(t); });
        // The harp: up the chord over two octaves in triplets, then let ring.
        for (int k = 0; k < 6; ++k) {
            const int note = chords[bar][k % 3] + 12 * (k / 3 + 1);
            s.b.Add(start + k * beat / 3, 2.0, -0.4 + 0.16 * k,
                    [p = Pluck(Note(note), 2.0, static_cast<uint32_t>(300 + bar * 6 + k), 0.997)](
                        double t) { return 0.2 * p(t); });
        }
    }
    s.Tune(0,
           {{2, 2, 75},
            {6, 2, 72},
            {10, 2, 77},
            {14, 2, 75},
            {18, 1, 80},
            {19, 1, 79},
            {20, 2, 75},
            {22, 2, 72},
            {26, 2, 77},
            {30, 2, 79}},
           0.2, 0.2, [](double f, double len) { return Bell(f, 0.9, len + 0.8, 3.5, 1.0); });
    s.b.Room(0.4, 0.35, 0.35);
    s.b.LowPass(7000);
    return s.b;
}

// [SECTION] Writing and checking

struct Recipe {
    const char* file;
    Buffer (*make)();
    double peakDb;  // the peak the sound is scaled to, in dB below full scale
};

// Louder for the big moments, quiet for the tick; the music sits under the effects.
// Each music loop is named after its level's scene (music_<scene>.ogg); a
// name ending .ogg is encoded, any other is written as WAVE.
const Recipe kSounds[] = {
    {"pickup.wav", PickUp, -6.0},
    {"hand_over.wav", HandOver, -12.0},
    {"coin.wav", Coin, -5.0},
    {"coin_step1.wav", CoinStep1, -5.0},
    {"coin_step2.wav", CoinStep2, -5.0},
    {"coin_step3.wav", CoinStep3, -5.5},
    {"coin_step4.wav", CoinStep4, -6.0},
    {"placeholder_filled.wav", PlaceholderFilled, -5.0},
    {"dirt_cleaned.wav", DirtCleaned, -6.0},
    {"zone_done.wav", ZoneFinished, -4.0},
    {"group_done.wav", GroupDone, -4.0},
    {"stage.wav", StageReached, -4.0},
    {"button.wav", ButtonPress, -10.0},
    {"upgrade.wav", Upgrade, -5.0},
    {"full.wav", Full, -9.0},
    {"level_end.wav", LevelEnd, -3.0},
    {"win.wav", Win, -4.0},
    {"offer.wav", Offer, -6.0},
    {"music_plot1.ogg", MusicPlot1, -9.0},
    {"music_plot2.ogg", MusicPlot2, -9.0},
    {"music_plot3.ogg", MusicPlot3, -9.0},
    {"music_plot4.ogg", MusicPlot4, -9.0},
    {"music_plot5.ogg", MusicPlot5, -9.0},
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

// [SECTION] Encoding the music

// Vorbis quality of the loops: about 110-130 kbit/s for these, where the
// coding noise sits some 30 dB under the music.
constexpr float kMusicQuality = 0.5f;
// What a decoded loop must keep of what went in.
constexpr double kMaxLevelChangeDb = 0.25;  // loudness (RMS), whole loop
constexpr double kMinSignalToNoiseDb = 20.0;
constexpr double kEdgeSeconds = 0.02;  // the stretch each side of the wrap

bool Encoded(const char* file) {
    return fs::path(file).extension() == ".ogg";
}

// A stream serial number from the file's name: the same on every run.
uint32_t SerialFor(const char* file) {
    uint32_t h = 2166136261u;
    for (const char* c = file; *c; ++c) h = (h ^ static_cast<uint8_t>(*c)) * 16777619u;
    return h;
}

double Db(double ratio) {
    return 10.0 * std::log10(ratio);
}

// What the checks of an encoded loop measured.
struct Heard {
    size_t bytes = 0;
    double seconds = 0.0;
    double levelChangeDb = 0.0;
    double peakDb = 0.0;
    double signalToNoiseDb = 0.0;
    double edgeSignalToNoiseDb = 0.0;  // the last and first kEdgeSeconds, round the wrap
    // The step from the last frame to the first, and the largest step of the
    // stretch round it otherwise.
    int seamJump = 0, masterSeamJump = 0, largestStepAround = 0;
};

// Signal (the master) to noise (what decoding changed) over frames [from, to).
double SignalToNoiseDb(const std::vector<int16_t>& master, const std::vector<int16_t>& decoded,
                       int channels, size_t from, size_t to) {
    double signal = 0.0, noise = 0.0;
    for (size_t i = from * channels; i < to * channels; ++i) {
        const double d = static_cast<double>(decoded[i]) - master[i];
        signal += static_cast<double>(master[i]) * master[i];
        noise += d * d;
    }
    return noise > 0.0 ? Db(signal / noise) : 200.0;
}

int SeamJump(const std::vector<int16_t>& pcm, int channels) {
    int jump = 0;
    for (int c = 0; c < channels; ++c)
        jump = std::max(jump, std::abs(pcm[c] - pcm[pcm.size() - channels + c]));
    return jump;
}

// Encodes a loop and decodes it again with the game's decoder: what a
// listener would hear as worse than the master is a fault, found by numbers.
std::string EncodeMusic(const char* file, const std::vector<int16_t>& master, int channels,
                        std::string& bytes, std::vector<int16_t>& decoded, Heard& heard) {
    std::string why;
    bytes = tools::EncodeOggVorbis(master, channels, kRate, kMusicQuality, SerialFor(file), why);
    if (bytes.empty()) return "cannot be encoded: " + why;
    engine::VorbisDecoder decoder;
    if (!decoder.Open(std::vector<unsigned char>(bytes.begin(), bytes.end()), why))
        return "does not decode: " + why;
    if (decoder.Channels() != channels || decoder.SampleRate() != kRate)
        return "decodes to another layout";
    const size_t frames = master.size() / channels;
    if (decoder.FrameCount() != frames)
        return "decodes to " + std::to_string(decoder.FrameCount()) + " frames, not " +
               std::to_string(frames) + " (the loop would drift or gap)";
    if (!decoder.DecodeAll(decoded)) return "breaks off while decoding";

    double masterPower = 0.0, decodedPower = 0.0;
    int peak = 0;
    for (size_t i = 0; i < master.size(); ++i) {
        masterPower += static_cast<double>(master[i]) * master[i];
        decodedPower += static_cast<double>(decoded[i]) * decoded[i];
        peak = std::max(peak, std::abs(static_cast<int>(decoded[i])));
    }
    // The stretch round the wrap, as it plays: the end, then the start.
    const size_t edge = std::min(frames / 2, static_cast<size_t>(kEdgeSeconds * kRate));
    const auto wrap = [edge, channels](const std::vector<int16_t>& pcm) {
        const long span = static_cast<long>(edge) * channels;
        std::vector<int16_t> out(pcm.end() - span, pcm.end());
        out.insert(out.end(), pcm.begin(), pcm.begin() + span);
        return out;
    };
    heard.bytes = bytes.size();
    heard.seconds = static_cast<double>(frames) / kRate;
    heard.levelChangeDb = Db(decodedPower / masterPower);
    heard.peakDb = 20.0 * std::log10(peak / 32767.0);
    heard.signalToNoiseDb = SignalToNoiseDb(master, decoded, channels, 0, frames);
    heard.edgeSignalToNoiseDb = SignalToNoiseDb(wrap(master), wrap(decoded), channels, 0, 2 * edge);
    heard.seamJump = SeamJump(decoded, channels);
    heard.masterSeamJump = SeamJump(master, channels);
    // A click is a jump that stands out from the steps around it.
    const std::vector<int16_t> around = wrap(decoded);
    for (size_t i = static_cast<size_t>(channels); i < around.size(); ++i)
        if (i / channels != edge)
            heard.largestStepAround =
                std::max(heard.largestStepAround, std::abs(around[i] - around[i - channels]));

    if (peak >= 32767) return "clips once decoded";
    if (std::fabs(heard.levelChangeDb) > kMaxLevelChangeDb)
        return "changes level by " + std::to_string(heard.levelChangeDb) + " dB once decoded";
    if (heard.signalToNoiseDb < kMinSignalToNoiseDb)
        return "has coding noise " + std::to_string(heard.signalToNoiseDb) +
               " dB under the music, less than " + std::to_string(kMinSignalToNoiseDb);
    if (heard.edgeSignalToNoiseDb < kMinSignalToNoiseDb)
        return "has coding noise " + std::to_string(heard.edgeSignalToNoiseDb) +
               " dB under the music where it wraps (a click at the seam)";
    if (heard.seamJump > heard.largestStepAround)
        return "jumps where it wraps, once decoded (a click at the seam)";
    return {};
}

// Writes `bytes` as `target`: aside and renamed, so a build that reads the
// folder never sees half a file; the name holds the process id, as two build
// trees (debug and release) may make the sounds at the same time.
bool WriteFile(const fs::path& target, const std::string& bytes) {
    const fs::path partial = target.parent_path() / (target.filename().string() + "." +
                                                     std::to_string(getpid()) + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out) {
            std::fprintf(stderr, "tidyrow_synth: cannot write %s\n", partial.c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(partial, target, ec);
    if (ec) {
        std::fprintf(stderr, "tidyrow_synth: cannot write %s: %s\n", target.c_str(),
                     ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--listen")) {
        std::fprintf(stderr, "usage: tidyrow_synth OUTPUT_FOLDER [--listen DIR]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path listen = argc == 4 ? fs::path(argv[3]) : fs::path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!listen.empty()) fs::create_directories(listen, ec);
    int failures = 0;
    for (const Recipe& recipe : kSounds) {
        Buffer buffer = recipe.make();
        buffer.FadeOut(0.03);
        const std::vector<int16_t> pcm = ToPcm(buffer, recipe.peakDb);
        std::string fault = Check(pcm, buffer.channels, buffer.loop, recipe.peakDb);
        std::string bytes;
        if (fault.empty() && Encoded(recipe.file)) {
            std::vector<int16_t> decoded;
            Heard heard;
            fault = EncodeMusic(recipe.file, pcm, buffer.channels, bytes, decoded, heard);
            if (!listen.empty() && heard.bytes > 0) {
                const std::string stem = fs::path(recipe.file).stem().string();
                if (!WriteFile(listen / (stem + ".master.wav"), Wav(pcm, buffer.channels)) ||
                    !WriteFile(listen / (stem + ".decoded.wav"), Wav(decoded, buffer.channels)))
                    return 1;
                std::printf(
                    "%s: %.2f s, %zu bytes (%.0f kbit/s, %.1f%% of the PCM); level %+.3f dB, "
                    "peak %.2f dBFS; coding noise %.1f dB under the music (%.1f dB round the "
                    "wrap); jump at the wrap %d (master %d; largest step round it %d)\n",
                    recipe.file, heard.seconds, heard.bytes,
                    heard.bytes * 8.0 / heard.seconds / 1000.0,
                    100.0 * heard.bytes / (pcm.size() * 2.0), heard.levelChangeDb, heard.peakDb,
                    heard.signalToNoiseDb, heard.edgeSignalToNoiseDb, heard.seamJump,
                    heard.masterSeamJump, heard.largestStepAround);
            }
        } else if (fault.empty()) {
            bytes = Wav(pcm, buffer.channels);
        }
        if (!fault.empty()) {
            std::fprintf(stderr, "tidyrow_synth: %s %s\n", recipe.file, fault.c_str());
            ++failures;
            continue;
        }
        if (!WriteFile(folder / recipe.file, bytes)) return 1;
    }
    // A sound no recipe makes any more (renamed, dropped, or now encoded)
    // would still ship from a folder that was built before: the folder holds
    // what the recipes make.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".wav" && path.extension() != ".ogg") continue;
        const bool made = std::any_of(std::begin(kSounds), std::end(kSounds),
                                      [&](const Recipe& r) { return path.filename() == r.file; });
        if (!made) fs::remove(path, ec);
    }
    return failures == 0 ? 0 : 1;
}
