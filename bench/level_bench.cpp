// A shipped plot as a whole level, the first (three zones) and the largest, the
// fifth (nine zones, six spawners): their zones, panels, piles and patches, the
// level bar and the stage scenery with its spawners.
//   - loading it, from the file to the end of its first frame;
//   - a frame with the hero walking a circle and every spawner running: the
//     scenery of the later stages swapped in (every spawner on), their spawn
//     points full, their routines ticking.
// Figures: docs/benchmarks.md, "The first plot as a whole level" and "Five
// plots: the largest against the first".
#include <cmath>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/environment/level_environment.h"
#include "game/foundation/game_wallet.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchFolder;
using Tidyrow::Scripts::Environment::LevelEnvironment;
using Tidyrow::Scripts::Wallet::GameWallet;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Long enough for the spawners to fill every point and for what the circle
// passes (trash, the bin) to be picked up and sold before the timing starts.
constexpr int kWarmUpFrames = 60 * 60;

engine::RuntimeOptions Options(const fs::path& folder) {
    engine::RuntimeOptions options;
    options.contentDir = TIDYROW_CONTENT_DIR;
    options.dataDir = folder;
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

void LoadLevel(benchmark::State& state, int buildIndex) {
    BenchFolder folder("level-load");
    GameWallet::ResetForTests();
    engine::Runtime runtime(Options(folder.Path()));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems)) return state.SkipWithError("no build list");
    for (auto _ : state) {
        if (!runtime.Scenes().LoadSceneNow(buildIndex, problems))
            return state.SkipWithError("the plot does not load");
        runtime.Frame(kFrameSeconds);
    }
    state.counters["objects"] = static_cast<double>(runtime.Objects().LiveCount());
    GameWallet::ResetForTests();
}
void BM_LoadPlot1Level(benchmark::State& state) {
    LoadLevel(state, 1);
}
void BM_LoadPlot5Level(benchmark::State& state) {
    LoadLevel(state, 5);
}
BENCHMARK(BM_LoadPlot1Level)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlot5Level)->Unit(benchmark::kMillisecond);

void FrameLevelSpawning(benchmark::State& state, int buildIndex) {
    BenchFolder folder("level-frame");
    GameWallet::ResetForTests();
    engine::Runtime runtime(Options(folder.Path()));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) ||
        !runtime.Scenes().LoadSceneNow(buildIndex, problems))
        return state.SkipWithError("the plot does not load");
    runtime.Frame(kFrameSeconds);
    runtime.Frame(kFrameSeconds);  // the later stages' scenery is hidden after the first frame
    // Both later stages' scenery in, as the level's progress would swap it.
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    engine::Input& input = runtime.GetInput();
    float angle = 0.0f;
    auto steer = [&] {
        angle += 0.01f;
        input.SetScreenAxis("Horizontal", std::cos(angle));
        input.SetScreenAxis("Vertical", std::sin(angle));
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        steer();
        runtime.Frame(kFrameSeconds);
    }
    bench::TimeSteadySteps(state, [&] {
        steer();
        runtime.Frame(kFrameSeconds);
    });
    state.counters["objects"] = static_cast<double>(runtime.Objects().LiveCount());
    GameWallet::ResetForTests();
}
void BM_FramePlot1LevelSpawning(benchmark::State& state) {
    FrameLevelSpawning(state, 1);
}
void BM_FramePlot5LevelSpawning(benchmark::State& state) {
    FrameLevelSpawning(state, 5);
}
BENCHMARK(BM_FramePlot1LevelSpawning)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePlot5LevelSpawning)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "level_bench");
}
