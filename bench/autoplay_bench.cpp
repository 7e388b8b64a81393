// What the autoplay costs: each shipped plot played to its end, headless, from
// an empty data folder, as `tidyrow check --play` plays it. The goal is at
// most 1 s of wall time per minute of game time; `wall_s_per_game_minute`
// reports it (frames of 1/60 s, the game's and the autoplay's work together;
// start-up is not counted). `autoplay_allocs` counts the heap allocations of
// the autoplay's own steps after its first (which takes the level in), and
// `allocating_frames` the frames of play after the level's first ten in which
// anything allocated (the stages' scenery, the analytics reports, the level's end).
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/app_config.h"
#include "app/autoplay.h"
#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"
#include "engine/runtime/runtime.h"

namespace {

void BM_AutoplayLevel(benchmark::State& state, int buildIndex) {
    double wallSeconds = 0.0, gameSeconds = 0.0;
    uint64_t stepAllocations = 0, allocatingFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::BenchFolder folder("autoplay");
        app::AppConfig config;
        config.startScene = buildIndex;
        config.runtime.dataDir = folder.Path();
        config.runtime.seed = 1;
        config.runtime.logToFile = false;
        config.runtime.logToStderr = false;
        config.runtime.reproducibleLoads = true;
        std::string error;
        std::unique_ptr<engine::Runtime> runtime = app::Boot(config, error);
        if (!runtime) {
            state.SkipWithError(error.c_str());
            return;
        }
        app::Autoplay autoplay(*runtime, app::AutoplayOptions{1});
        int frame = 0;
        runtime->onFrameInput = [&] {
            const uint64_t before = bench::AllocationCount();
            autoplay.Step();
            if (frame > 0) stepAllocations += bench::AllocationCount() - before;
        };
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        for (; !autoplay.Done(); ++frame) {
            const uint64_t before = bench::AllocationCount();
            runtime->Frame(config.dt);
            if (frame >= 10 && bench::AllocationCount() != before) ++allocatingFrames;
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        if (!autoplay.AllFinished()) {
            state.SkipWithError(app::DescribeLevelResult(autoplay.Results().front()).c_str());
            return;
        }
        gameSeconds += autoplay.Results().front().gameSeconds;
        runtime->onFrameInput = nullptr;
        runtime.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["wall_s_per_game_minute"] = wallSeconds / (gameSeconds / 60.0);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["autoplay_allocs"] = static_cast<double>(stepAllocations) / iterations;
    state.counters["allocating_frames"] = static_cast<double>(allocatingFrames) / iterations;
}

BENCHMARK_CAPTURE(BM_AutoplayLevel, plot1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AutoplayLevel, plot2, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "autoplay_bench");
}
