// What a level's progress costs a frame: N zones, each a ZoneDone over ten
// empty spots, a GroupDoneChecker over ten standing piles, a CollectablesObserver
// with its panel (made from the shipped templates), and the level's bar. None
// of them is finished, so every half second each zone and group looks over
// its children again. Steady frames must allocate nothing: the program exits
// with 1 when one did. Also what one use of an item costs the level's
// progress (the stage tests, the bar's tween and its text). Figures:
// docs/benchmarks.md.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/progress/level_progress.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 10;

std::string ProgressScene(int zones) {
    std::string out =
        R"({"objects": [{"template": "templates/level_progress_bar.json", "id": "bar"})";
    for (int z = 0; z < zones; ++z) {
        const std::string n = std::to_string(z);
        out += R"(,{"name": "Fence )" + n + R"(", "id": "fence)" + n + R"("})";
        out += R"(,{"name": "Zone )" + n +
               R"(", "components": [{"type": "ZoneDone", "toDisable": "fence)" + n +
               R"("}], "children": [)";
        for (int i = 0; i < 10; ++i) out += std::string(i ? "," : "") + R"({"name": "Spot"})";
        out += "]}";
        out += R"(,{"name": "Group )" + n +
               R"(", "components": [{"type": "GroupDoneChecker"}], "children": [)";
        for (int i = 0; i < 10; ++i)
            out += std::string(i ? "," : "") +
                   R"({"name": "Pile", "components": [{"type": "MeshRenderer"}]})";
        out += "]}";
        out += R"(,{"template": "templates/zone_panel.json", "id": "panel)" + n + R"("})";
        out += R"(,{"name": "Observer )" + n + R"(", "components": [{"type": "CollectablesObserver",
                   "observerViewContainer": "panel)" +
               n + R"(", "zonePlaceHolders": ["spot)" + n + R"("]}],
                   "children": [{"name": "Spot", "id": "spot)" +
               n + R"(", "components": [
                     {"type": "BoxCollider", "isTrigger": true}, {"type": "SinglePlaceHolder", "kind": "PropsGrass"}]}]})";
    }
    return out + "]}";
}

struct Level {
    explicit Level(const std::string& name, int zones) : folder(name) {
        const fs::path content = folder.Path() / "content";
        fs::create_directories(content / "scenes");
        fs::copy(fs::path(TIDYROW_CONTENT_DIR), content,
                 fs::copy_options::recursive | fs::copy_options::skip_existing);
        std::ofstream(content / "build.json") << R"({"scenes": ["scenes/progress.json"]})";
        std::ofstream(content / "scenes" / "progress.json") << ProgressScene(zones);
        engine::RuntimeOptions options;
        options.contentDir = content;
        options.dataDir = folder.Path() / "data";
        options.seed = 1;
        options.logToFile = false;
        options.logToStderr = false;
        runtime = std::make_unique<engine::Runtime>(options);
        ok = runtime->Scenes().LoadBuildList(problems) &&
             runtime->Scenes().LoadSceneNow(0, problems);
    }
    bench::BenchFolder folder;
    std::unique_ptr<engine::Runtime> runtime;
    engine::Problems problems;
    bool ok = false;
};

void BM_FrameProgress(benchmark::State& state) {
    const int zones = static_cast<int>(state.range(0));
    Level level("progress" + std::to_string(zones), zones);
    if (!level.ok) {
        state.SkipWithError(level.problems.empty() ? "the scene does not load"
                                                   : level.problems[0].ToString().c_str());
        return;
    }
    engine::Runtime& runtime = *level.runtime;
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
}
BENCHMARK(BM_FrameProgress)->Arg(3)->Arg(30)->Unit(benchmark::kMicrosecond);

// One use of a single prop in a level of 30 zones (its requirement far from
// met, so no stage is reached): the stage-2 sums, the bar's tween, the text.
void BM_LevelProgressUse(benchmark::State& state) {
    Level level("progress_use", 30);
    if (!level.ok) {
        state.SkipWithError(level.problems.empty() ? "the scene does not load"
                                                   : level.problems[0].ToString().c_str());
        return;
    }
    engine::Runtime& runtime = *level.runtime;
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    using Tidyrow::Scripts::Observer::LevelProgress;
    LevelProgress::OnIncreaseItemsAmount.Raise(
        1000000000, Tidyrow::Scripts::Collectables::CollectableTypes::PropsType3);
    int n = 0;
    for (auto _ : state) {
        LevelProgress::OnIncreaseItemUseAmount.Raise(
            Tidyrow::Scripts::Collectables::CollectableTypes::PropsGrass);
        if (++n % 256 == 0) {
            state.PauseTiming();
            runtime.Frame(kFrameSeconds);  // lets the tweens made so far run out
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LevelProgressUse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "progress_bench");
}
