// What QA's scripted walks cost a frame on the shipped first plot: one step of
// a walk (re-planning the way over the navigation mesh from where the hero
// stands, checking arrival, steering the joystick), without the frame itself,
// which BM_FramePlot1 measures. Steps allocate nothing once warmed up.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "app/scripted_walk.h"
#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace {

// The hero stays where the plot starts him, so every step plans the same way
// across the plot: from (17, -8) to the shed at (28, 6), or to the nearest tree.
void BM_ScriptedWalkStep(benchmark::State& state, const char* target, bool nearest) {
    bench::BenchFolder folder("walk");
    engine::RuntimeOptions options;
    options.contentDir = TIDYROW_CONTENT_DIR;
    options.dataDir = folder.Path();
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    engine::Runtime runtime(options);
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) || !runtime.Scenes().LoadSceneNow(1, problems)) {
        state.SkipWithError("the first plot does not load");
        return;
    }
    runtime.Frame(1.0f / 60.0f);
    app::ScriptedWalk walk(runtime, app::WalkRequest{"hero", target, nearest, 1e9}, 0.0);
    for (int i = 0; i < 10; ++i) walk.Step(0.0);
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(walk.Step(0.0));
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (walk.Step(0.0) != app::ScriptedWalk::State::Walking)
        state.SkipWithError("the walk is not walking");
    if (allocations != 0) {
        bench::MarkSteadyStateAllocated();
        state.SetLabel("steady-state steps allocate");
    }
}

BENCHMARK_CAPTURE(BM_ScriptedWalkStep, to_shed, "shed", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ScriptedWalkStep, to_nearest_tree, "CapsuleCollider", true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "app_bench");
}
