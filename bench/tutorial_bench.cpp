// What the first plot's guide costs a frame: the shipped plot on a first start
// (the guide on: its pass every 0.2 s, the arrow turned every frame, the hint's
// once-a-second check) against the same plot once the tutorial is done (the
// guide off). The hero stands still, so every pass finds a target. Steady
// frames must allocate nothing: the program exits with 1 when one did.
// Figures: docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/prefs_constants.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 30;

void BM_PlotFrameWithGuide(benchmark::State& state) {
    const bool guide = state.range(0) != 0;
    bench::BenchFolder folder(guide ? "tutorial-on" : "tutorial-off");
    engine::RuntimeOptions options;
    options.contentDir = TIDYROW_CONTENT_DIR;
    options.dataDir = folder.Path() / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    engine::Runtime runtime(options);
    if (!guide)
        runtime.GetPrefs().SetInt(Tidyrow::CodeBase::Infrastructure::PrefsConstants::TutorialActive,
                                  0);
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) || !runtime.Scenes().LoadSceneNow(1, problems)) {
        state.SkipWithError(problems.empty() ? "the plot does not load"
                                             : problems[0].ToString().c_str());
        return;
    }
    engine::SceneObject* tutorial = runtime.ActiveScene().FindById("tutorial");
    if (!tutorial || tutorial->ActiveSelf() != guide) {
        state.SkipWithError("the plot's tutorial is not switched as its saved key says");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
}
// 600 frames: 50 passes of the guide and ten checks of the hint.
BENCHMARK(BM_PlotFrameWithGuide)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "tutorial_bench");
}
