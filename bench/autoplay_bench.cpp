// What the autoplay costs: every level of the build list played to its end,
// headless, from an empty data folder, as `tidyrow check --play` plays it. The
// goal is at most 1 s of wall time per minute of game time;
// `wall_s_per_game_minute` reports it (frames of 1/60 s, the game's and the
// autoplay's work together; start-up is not counted).
//
// Every frame of a level is free of heap allocations, save its load: the frames
// from the one that asks for it (its load job and path) to the one that switches
// to it, and its first frame (its objects' before-first-frame steps, which build
// its panels). `first_frame_allocs` counts the level's own
// first frame (it is booted into, its load is not a frame), `switch_allocs`
// the frames at its end that ask for and switch to the next scene and that
// scene's first frame. `allocating_frames` and `frame_allocs` count every other frame that
// allocated, and its allocations; `autoplay_allocs` what the autoplay's own
// steps allocate after its first (which takes the level in). When any of those
// three is not 0 the benchmark's label names the first such frame and the
// program fails; under tools/alloc_trace (`--windows`) only frames that are
// neither a scene's first frame nor before it are counted.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/app_config.h"
#include "app/autoplay.h"
#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"
#include "engine/core/problem.h"
#include "engine/core/scene.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace {

// What one play of a level allocated on the frames' thread.
struct PlayAllocations {
    uint64_t firstFrame = 0;        // the level's first frame
    uint64_t switches = 0;          // a switch to the next scene and that scene's first frame
    uint64_t frames = 0;            // every later frame
    uint64_t allocatingFrames = 0;  // later frames that allocated at all
    uint64_t steps = 0;             // the autoplay's own steps after its first
    int firstAllocatingFrame = -1;  // counted from the level's first frame
};

void BM_AutoplayLevel(benchmark::State& state, int buildIndex) {
    double wallSeconds = 0.0, gameSeconds = 0.0;
    PlayAllocations total;
    for (auto _ : state) {
        state.PauseTiming();
        bench::BenchFolder folder("autoplay");
        app::AppConfig config;
        config.startScene = buildIndex;
        config.runtime.dataDir = folder.Path();
        config.runtime.seed = 1;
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
            if (frame > 0) total.steps += bench::AllocationCount() - before;
        };
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        uint64_t scene = runtime->ActiveScene().Serial();
        bool sceneIsNew = true;  // the booted level's load is in Boot; its first frame is next
        for (; !autoplay.Done(); ++frame) {
            uint64_t allocations = 0;
            if (sceneIsNew) {
                const uint64_t before = bench::AllocationCount();
                runtime->Frame(config.dt);
                allocations = bench::AllocationCount() - before;
            } else {
                allocations = bench::CountAllocations([&] { runtime->Frame(config.dt); });
            }
            const bool switched = runtime->ActiveScene().Serial() != scene;
            // From the frame that asks for the next scene to the one that switches to it.
            const bool changing = runtime->Scenes().SwitchPending();
            if (frame == 0) {
                total.firstFrame += allocations;
            } else if (sceneIsNew || switched || changing) {
                total.switches += allocations;
            } else if (allocations != 0) {
                total.frames += allocations;
                ++total.allocatingFrames;
                if (total.firstAllocatingFrame < 0) total.firstAllocatingFrame = frame;
            }
            sceneIsNew = switched;
            scene = runtime->ActiveScene().Serial();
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
    const double iterations = static_cast<double>(state.iterations());
    state.counters["game_s"] = gameSeconds / iterations;
    state.counters["wall_s_per_game_minute"] = wallSeconds / (gameSeconds / 60.0);
    state.counters["first_frame_allocs"] = static_cast<double>(total.firstFrame) / iterations;
    state.counters["switch_allocs"] = static_cast<double>(total.switches) / iterations;
    state.counters["frame_allocs"] = static_cast<double>(total.frames) / iterations;
    state.counters["allocating_frames"] = static_cast<double>(total.allocatingFrames) / iterations;
    state.counters["autoplay_allocs"] = static_cast<double>(total.steps) / iterations;
    if (total.frames != 0 || total.steps != 0) {
        bench::MarkSteadyStateAllocated();
        state.SetLabel(total.frames != 0
                           ? "frame " + std::to_string(total.firstAllocatingFrame) + " allocates"
                           : std::string("the autoplay's steps allocate"));
    }
}

// One benchmark per level of the build list (index 0 is the loading scene),
// named after its file: a level added to the build is held like the others.
bool RegisterLevels() {
    bench::BenchFolder folder("autoplay-levels");
    engine::RuntimeOptions options;
    options.dataDir = folder.Path();
    options.logToFile = false;
    options.logToStderr = false;
    engine::Runtime runtime(options);
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) || !problems.empty()) return false;
    for (int i = 1; i < runtime.Scenes().SceneCount(); ++i) {
        const std::string name =
            std::filesystem::path(runtime.Scenes().ScenePath(i)).stem().string();
        benchmark::RegisterBenchmark(("BM_AutoplayLevel/" + name).c_str(), BM_AutoplayLevel, i)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!RegisterLevels()) {
        std::fprintf(stderr, "autoplay_bench: the build list did not load\n");
        return 1;
    }
    return bench::RunBenchmarks(argc, argv, "autoplay_bench");
}
