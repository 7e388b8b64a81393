// What the shipped scenery costs a frame: N copies of the weather vane (a
// Spinner and a Rotator each), the lamp (its light streaks act once, at
// creation) and the flag (acts only when switched), made from the shipped
// templates in a scene of their own. Steady frames must allocate nothing: the
// program exits with 1 when one did. Figures: docs/benchmarks.md.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 10;

// `count` copies of each of the three templates, in rows.
std::string SceneryScene(int count) {
    std::string out = R"({"objects": [)";
    auto at = [](float x, float z) {
        return "[" + std::to_string(x) + ", 0, " + std::to_string(z) + "]";
    };
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 20 * 3), z = static_cast<float>(i / 20 * 3);
        if (i > 0) out += ",";
        out += R"({"template": "templates/weather_vane.json", "position": )" + at(x, z) + "},";
        out += R"({"template": "templates/lamp.json", "position": )" + at(x + 1.0f, z) + "},";
        out += R"({"template": "templates/flag.json", "position": )" + at(x, z + 1.5f) + "}";
    }
    return out + "]}";
}

void BM_FrameScenery(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    bench::BenchFolder folder("scenery" + std::to_string(count));
    const fs::path content = folder.Path() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "templates");
    for (const char* t : {"weather_vane.json", "lamp.json", "flag.json"})
        fs::copy_file(fs::path(TIDYROW_CONTENT_DIR) / "templates" / t, content / "templates" / t);
    std::ofstream(content / "build.json") << R"({"scenes": ["scenes/scenery.json"]})";
    std::ofstream(content / "scenes" / "scenery.json") << SceneryScene(count);

    engine::RuntimeOptions options;
    options.contentDir = content;
    options.dataDir = folder.Path() / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    engine::Runtime runtime(options);
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) || !runtime.Scenes().LoadSceneNow(0, problems)) {
        state.SkipWithError(problems.empty() ? "the scene does not load"
                                             : problems[0].ToString().c_str());
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
    state.counters["pieces"] = 3.0 * count;
}
BENCHMARK(BM_FrameScenery)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "scenery_bench");
}
