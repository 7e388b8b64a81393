// The level's end on the shipped first plot (nothing drawn):
//
// - BM_LevelEndWalk: one frame while the navigation agent leads the hero to
//   the viewpoint, the camera glides out and the guest walks in. The hero
//   starts at the far gate so the walk outlasts the measured frames. Steady
//   frames must allocate nothing: the program exits with 1 when one did.
// - BM_ContinueToNextLevel: from the press of the win screen's continue
//   control to the next level's first frame, the load running on the loader
//   thread while frames go on a millisecond apart (as a window's would, the
//   win screen drawing meanwhile). Also the longest of those frames.
// Figures: docs/benchmarks.md.
#include <algorithm>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/navigation/navigation.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/progress/level_progress.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameSeconds = 1.0f / 60.0f;

engine::RuntimeOptions Options(const bench::BenchFolder& folder) {
    engine::RuntimeOptions options;
    options.dataDir = folder.Path() / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

bool OpenPlot(engine::Runtime& runtime, benchmark::State& state) {
    engine::Problems problems;
    if (runtime.Scenes().LoadBuildList(problems) && runtime.Scenes().LoadSceneNow(1, problems))
        return true;
    state.SkipWithError(problems.empty() ? "the first plot does not load"
                                         : problems[0].ToString().c_str());
    return false;
}

void BM_LevelEndWalk(benchmark::State& state) {
    bench::BenchFolder folder("level_end_walk");
    engine::Runtime runtime(Options(folder));
    runtime.RunStartupHooks();
    if (!OpenPlot(runtime, state)) return;
    for (int i = 0; i < 10; ++i) runtime.Frame(kFrameSeconds);
    engine::SceneObject* hero = runtime.ActiveScene().FindById("hero");
    if (!hero) return state.SkipWithError("the plot has no hero");
    hero->GetTransform().SetPosition({17.0f, 0.0f, 10.0f});
    for (int i = 0; i < 5; ++i) runtime.Frame(kFrameSeconds);
    Tidyrow::Scripts::Observer::LevelProgress::OnLevelFinished.Raise();
    // The tweens, the routine and the path are made in these frames.
    for (int i = 0; i < 10; ++i) runtime.Frame(kFrameSeconds);

    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
    const engine::SceneObject* win = runtime.ActiveScene().FindById("levelEnd/winScreen");
    state.counters["win_screen_open"] = win && win->ActiveSelf() ? 1.0 : 0.0;
    const engine::SceneObject* viewpoint = runtime.ActiveScene().FindById("levelEnd/viewpoint");
    if (viewpoint)
        state.counters["metres_to_viewpoint"] =
            glm::length(hero->GetTransform().Position() - viewpoint->GetTransform().Position());
}
// About 4 s of a walk of 6 s: the arrival and the win screen stay outside the measure.
BENCHMARK(BM_LevelEndWalk)->Iterations(240)->Unit(benchmark::kMicrosecond);

void BM_ContinueToNextLevel(benchmark::State& state) {
    bench::BenchFolder folder("level_end_continue");
    engine::Runtime runtime(Options(folder));
    runtime.RunStartupHooks();
    if (!OpenPlot(runtime, state)) return;
    double longest = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) runtime.Frame(kFrameSeconds);
        // The win screen open, as the level end leaves it.
        engine::SceneObject* win = runtime.ActiveScene().FindById("levelEnd/winScreen");
        engine::SceneObject* continueObject =
            runtime.ActiveScene().FindById("levelEnd/continueButton");
        if (!win || !continueObject)
            return state.SkipWithError("the plot has no win screen with a continue control");
        win->SetActive(true);
        runtime.Frame(kFrameSeconds);
        const engine::Scene* before = &runtime.ActiveScene();
        const auto start = Clock::now();
        if (!continueObject->GetComponent<engine::Button>()->Press())
            return state.SkipWithError("the continue control did not press");
        bool switched = false;
        for (int frame = 0; frame < 5000; ++frame) {
            const auto frameStart = Clock::now();
            runtime.Frame(kFrameSeconds);
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
            if (switched) break;  // that was the next level's first frame
            switched = &runtime.ActiveScene() != before;
            if (!switched) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!switched) return state.SkipWithError("the next level did not load");
    }
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_ContinueToNextLevel)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "level_end_bench");
}
