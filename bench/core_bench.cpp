// The runtime's core costs: one frame of a scene with N per-frame behaviours,
// N running routines, N endless tweens (and all three at once), and loading a
// scene file of N objects. Every frame benchmark counts heap allocations in its
// timed frames ("allocs_per_frame"): steady-state frames must allocate nothing,
// and the program exits with 1 when one did. Figures: docs/benchmarks.md.
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/tween/tweens.h"

namespace {}  // namespace

namespace {

namespace fs = std::filesystem;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// Frames run before timing: first-frame starts, list growth and the like settle.
constexpr int kWarmUpFrames = 10;

// [SECTION] Scene pieces

// A per-frame step that touches its transform, as most game behaviours do.
class Spinner : public engine::Behaviour {
protected:
    void Update() override {
        engine::Transform& t = GetTransform();
        t.SetLocalRotation(t.LocalRotation() * kStep);
    }

private:
    static inline const engine::Quat kStep = engine::EulerDegrees({0.0f, 1.0f, 0.0f});
};

// One routine that resumes every frame, forever.
class FrameLooper : public engine::Behaviour {
public:
    int ticks = 0;

protected:
    void Start() override { StartRoutine(Loop()); }

private:
    engine::Routine Loop() {
        for (;;) {
            ++ticks;
            co_await engine::WaitFrame{};
        }
    }
};

using bench::BenchFolder;

engine::RuntimeOptions BenchOptions(const fs::path& dataDir, const fs::path& contentDir) {
    engine::RuntimeOptions options;
    options.contentDir = contentDir;
    options.dataDir = dataDir;
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

// What each object of a frame benchmark carries (bits).
constexpr unsigned kBehaviours = 1, kRoutines = 2, kTweens = 4;

// N objects spread over a plot, each with what `load` asks for.
void Populate(engine::Runtime& runtime, int count, unsigned load) {
    engine::Scene& scene = runtime.ActiveScene();
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& object = scene.CreateObject("Item");
        engine::Transform& transform = object.GetTransform();
        transform.SetLocalPosition(
            {static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)});
        if (load & kBehaviours) object.AddComponent<Spinner>();
        if (load & kRoutines) object.AddComponent<FrameLooper>();
        if (load & kTweens)
            runtime.GetTweens()
                .LocalMove(transform, transform.LocalPosition() + engine::Vec3(0.0f, 1.0f, 0.0f),
                           0.5f)
                .SetLoops(-1);
    }
}

// [SECTION] Frame benchmarks

void RunFrames(benchmark::State& state, unsigned load) {
    BenchFolder folder("frame");
    engine::Runtime runtime(BenchOptions(folder.Path(), folder.Path()));
    Populate(runtime, static_cast<int>(state.range(0)), load);
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);

    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
    state.counters["objects"] = static_cast<double>(state.range(0));
}

void BM_FrameBehaviours(benchmark::State& state) {
    RunFrames(state, kBehaviours);
}
void BM_FrameRoutines(benchmark::State& state) {
    RunFrames(state, kRoutines);
}
void BM_FrameTweens(benchmark::State& state) {
    RunFrames(state, kTweens);
}
void BM_FrameAllThree(benchmark::State& state) {
    RunFrames(state, kBehaviours | kRoutines | kTweens);
}

BENCHMARK(BM_FrameBehaviours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoutines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTweens)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAllThree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// [SECTION] Scene load benchmark

// A plot of `count` objects: props of a parent with a collider and four
// children with a mesh each, as the templates of the game are built.
std::string StressScene(int count) {
    std::string out = R"({"objects": [)";
    int made = 0;
    for (int prop = 0; made < count; ++prop) {
        if (prop > 0) out += ",";
        const int x = prop % 50, z = prop / 50;
        out += R"({"name": "Prop)" + std::to_string(prop) + R"(", "id": "prop)" +
               std::to_string(prop) + R"(", "position": [)" + std::to_string(x * 2) + ", 0, " +
               std::to_string(z * 2) +
               R"(], "components": [{"type": "BoxCollider"}], "children": [)";
        ++made;
        for (int part = 0; part < 4 && made < count; ++part, ++made) {
            if (part > 0) out += ",";
            out +=
                R"({"name": "Part", "position": [0, )" + std::to_string(part) +
                R"(, 0], "scale": [0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "mesh": "Box", "color": "#8a6f4e"}]})";
        }
        out += "]}";
    }
    out += "]}";
    return out;
}

// The same props as template copies: one prop template (a collider and four
// parts), each copy placed with its pose and, with `overrides`, its own size,
// one part's colour and mesh and another part's pose, as a level designer
// writes a trash piece with its own look.
const char* kPropTemplate =
    R"({"objects": [{"name": "Prop", "components": [{"type": "BoxCollider"}], "children": [
  {"name": "Part", "id": "p0", "position": [0, 0, 0], "scale": [0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "id": "look", "mesh": "Box", "color": "#8a6f4e"}]},
  {"name": "Part", "id": "p1", "position": [0, 1, 0], "scale": [0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "mesh": "Box", "color": "#8a6f4e"}]},
  {"name": "Part", "id": "p2", "position": [0, 2, 0], "scale": [0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "mesh": "Box", "color": "#8a6f4e"}]},
  {"name": "Part", "id": "p3", "position": [0, 3, 0], "scale": [0.5, 0.5, 0.5], "components": [{"type": "MeshRenderer", "mesh": "Box", "color": "#8a6f4e"}]}]}]})";

std::string CopiesScene(int count, bool overrides) {
    std::string out = R"({"objects": [)";
    for (int prop = 0; prop * 5 < count; ++prop) {
        if (prop > 0) out += ",";
        const int x = prop % 50, z = prop / 50;
        out += R"({"template": "templates/prop.json", "id": "prop)" + std::to_string(prop) +
               R"(", "position": [)" + std::to_string(x * 2) + ", 0, " + std::to_string(z * 2) +
               "]";
        if (overrides)
            out +=
                R"(, "set": {"BoxCollider": {"size": [1, 2, 1]}, "look": {"color": "#c0392b", "mesh": "Sphere"},
                      "p3": {"position": [0, 3.5, 0], "scale": [0.4, 0.4, 0.4]}})";
        out += "}";
    }
    out += "]}";
    return out;
}

// 0: plain objects; 1: template copies; 2: template copies with overrides.
enum LoadForm { kPlain = 0, kCopies = 1, kCopiesWithOverrides = 2 };

void LoadScene(benchmark::State& state, LoadForm form) {
    const int count = static_cast<int>(state.range(0));
    BenchFolder folder("load" + std::to_string(form) + "_" + std::to_string(count));
    const fs::path content = folder.Path() / "content";
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "templates");
    const std::string scenePath = "scenes/stress.json";
    std::ofstream(content / "build.json") << R"({"scenes": [")" << scenePath << R"("]})";
    std::ofstream(content / "templates/prop.json") << kPropTemplate;
    std::ofstream(content / scenePath)
        << (form == kPlain ? StressScene(count) : CopiesScene(count, form == kCopiesWithOverrides));

    engine::Runtime runtime(BenchOptions(folder.Path() / "data", content));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems)) {
        state.SkipWithError(
            ("build list: " + (problems.empty() ? "" : problems[0].ToString())).c_str());
        return;
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        problems.clear();
        const uint64_t before = bench::AllocationCount();
        if (!runtime.Scenes().LoadSceneFileNow(scenePath, problems)) {
            state.SkipWithError(
                ("load: " + (problems.empty() ? "" : problems[0].ToString())).c_str());
            return;
        }
        allocations += bench::AllocationCount() - before;
        // Unloading the scene is not part of loading it.
        state.PauseTiming();
        runtime.SwapActiveScene(std::make_unique<engine::Scene>(runtime, "Empty", -1));
        state.ResumeTiming();
    }
    state.counters["objects"] = count;
    // Loading may allocate; the figure shows what a load costs the heap.
    state.counters["allocs_per_object"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / count;
}

void BM_LoadSceneFile(benchmark::State& state) {
    LoadScene(state, kPlain);
}
void BM_LoadSceneCopies(benchmark::State& state) {
    LoadScene(state, kCopies);
}
void BM_LoadSceneCopiesWithOverrides(benchmark::State& state) {
    LoadScene(state, kCopiesWithOverrides);
}

BENCHMARK(BM_LoadSceneFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneCopies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSceneCopiesWithOverrides)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// [SECTION] Shipped levels

// One frame of a shipped plot (its build index) with the hero walking a
// circle, as a player would have it (nothing drawn), started as the game
// starts: the start-up hooks (wallet, feedback sounds, the analytics SDK and
// its sender) run before the plot loads.
void FrameShippedPlot(benchmark::State& state, int buildIndex) {
    BenchFolder folder("plot" + std::to_string(buildIndex));
    engine::Runtime runtime(BenchOptions(folder.Path(), TIDYROW_CONTENT_DIR));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems)) {
        state.SkipWithError("the build list does not load");
        return;
    }
    runtime.RunStartupHooks();
    if (!runtime.Scenes().LoadSceneNow(buildIndex, problems)) {
        state.SkipWithError(
            ("the plot of build index " + std::to_string(buildIndex) + " does not load").c_str());
        return;
    }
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
    const uint64_t otherBefore = bench::OtherThreadAllocationCount();
    bench::TimeSteadySteps(state, [&] {
        steer();
        runtime.Frame(kFrameSeconds);
    });
    // The analytics sender's passes (every few seconds, on its own thread): not the frame's.
    state.counters["other_thread_allocs"] =
        static_cast<double>(bench::OtherThreadAllocationCount() - otherBefore);
    state.counters["objects"] = static_cast<double>(runtime.Objects().LiveCount());
}

void BM_FramePlot1(benchmark::State& state) {
    FrameShippedPlot(state, 1);
}
void BM_FramePlot2(benchmark::State& state) {
    FrameShippedPlot(state, 2);
}
// The largest plot: held to 1.5 times the first's frame.
void BM_FramePlot5(benchmark::State& state) {
    FrameShippedPlot(state, 5);
}

BENCHMARK(BM_FramePlot1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePlot2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePlot5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "core_bench");
}
