// What starting a sound costs the frame that starts it: a feedback moment's
// cue looked up and its effect started, with no output (a headless run) and
// into an output (the windowed game's mixer stands behind one; its own mixing
// runs on the sound device's thread, not in the frame). Audio does no work in
// a frame that starts nothing. Figures: docs/benchmarks.md.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "engine/audio/audio.h"
#include "engine/audio/sound.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#ifdef TIDYROW_WINDOWED
#include "engine/audio/sdl_audio.h"
#endif

namespace {

struct CountingOutput : engine::AudioOutput {
    int effects = 0;
    void PlayEffect(const engine::Sound&, float) override { ++effects; }
    void PlayMusic(const engine::Sound&, float, float) override {}
    void StopMusic(float) override {}
    void SetMusicGain(float) override {}
    void SetMasterGain(float) override {}
};

struct AudioBench {
    engine::Time time;
    engine::Trace trace{time};
    engine::Log log{trace, {}, false};
    engine::Audio audio{log, trace};
    engine::Assets assets{"."};
    AudioBench() {
        assets.Put("sounds/pickup.wav", engine::Sound::FromSamples(std::vector<int16_t>(7000, 100),
                                                                   44100, 1, "sounds/pickup.wav"));
    }
};

void Run(benchmark::State& state, AudioBench& b) {
    b.audio.PlayEffect(
        *b.audio.Cue("sounds/pickup.wav", b.assets));  // the first play loads the cue
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        const engine::Sound* cue = b.audio.Cue("sounds/pickup.wav", b.assets);
        b.audio.PlayEffect(*cue, 0.8f);
    }
    state.counters["allocs/play"] = static_cast<double>(bench::AllocationCount() - before) /
                                    static_cast<double>(state.iterations());
}

void BM_AudioCueAndEffectSilent(benchmark::State& state) {
    AudioBench b;
    Run(state, b);
    state.SetLabel("no output, no trace");
}
BENCHMARK(BM_AudioCueAndEffectSilent)->Unit(benchmark::kNanosecond);

void BM_AudioCueAndEffectToOutput(benchmark::State& state) {
    AudioBench b;
    CountingOutput out;
    b.audio.SetOutput(&out);
    Run(state, b);
    b.audio.SetOutput(nullptr);
    state.SetLabel("into an output, no trace");
}
BENCHMARK(BM_AudioCueAndEffectToOutput)->Unit(benchmark::kNanosecond);

// What a level's music costs: its scene load (on the loader thread) reads the
// shipped plot's track, 19.2 s of stereo in 0.29 MB of Ogg Vorbis, and checks
// its headers; the samples (3.4 MB) are decoded on a thread of their own.
// `decoded` waits for them too: the whole decode, as that thread does it.
void LoadPlotMusic(benchmark::State& state, bool decoded) {
    const std::filesystem::path content = TIDYROW_CONTENT_DIR;
    for (auto _ : state) {
        auto assets = std::make_unique<engine::Assets>(content);
        engine::Problems problems;
        auto music = assets->Get<engine::Sound>("sounds/music_plot1.ogg", problems);
        if (!music) {
            state.SkipWithError("the build has not made content/sounds/music_plot1.ogg");
            return;
        }
        if (decoded) benchmark::DoNotOptimize(music->Samples().data());
        benchmark::DoNotOptimize(music.get());
        // The sound's end (a decode still under way is waited for) is not the load's.
        state.PauseTiming();
        music.reset();
        assets.reset();
        state.ResumeTiming();
    }
}

void BM_AudioLoadPlotMusic(benchmark::State& state) {
    LoadPlotMusic(state, false);
}
BENCHMARK(BM_AudioLoadPlotMusic)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AudioLoadAndDecodePlotMusic(benchmark::State& state) {
    LoadPlotMusic(state, true);
}
BENCHMARK(BM_AudioLoadAndDecodePlotMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TIDYROW_WINDOWED
// The windowed game's mixer on SDL's dummy device (it mixes like a real one,
// on its own thread): what PlayEffect costs the frame, channel choice and
// the mixer's lock included.
void BM_AudioCueAndEffectSdlMixer(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioBench b;
    engine::SdlAudio mixer(b.audio);
    if (!mixer.IsOpen()) {
        state.SkipWithError("SDL's dummy sound device did not open");
        return;
    }
    Run(state, b);
    state.SetLabel("SDL_mixer, dummy device, no trace");
}
BENCHMARK(BM_AudioCueAndEffectSdlMixer)->Unit(benchmark::kNanosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
