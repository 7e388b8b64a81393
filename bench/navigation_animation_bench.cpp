// Navigation and animation costs: building the mesh of a 60 × 60 m plot with
// N obstacles (it runs while a level loads and must stay well under a second),
// a frame of N agents pacing across the plot, and a frame of N animated
// characters. Frame benchmarks count heap allocations in their timed frames
// ("allocs_per_frame"); the program exits with 1 when a steady-state frame allocated.
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/animation/animator.h"
#include "engine/animation/state_behaviour.h"
#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_bake.h"
#include "engine/navigation/nav_static.h"
#include "engine/navigation/navigation.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace {}  // namespace

namespace {

namespace fs = std::filesystem;
using engine::Vec3;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 30;

using bench::BenchFolder;

engine::RuntimeOptions BenchOptions(const fs::path& dataDir) {
    engine::RuntimeOptions options;
    options.dataDir = dataDir;
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

// [SECTION] Scene pieces

// The plot's ground and a grid of crates and walls, rotated every which way.
void BuildPlot(engine::Scene& scene, int obstacles) {
    engine::SceneObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    auto& floor = ground.AddComponent<engine::NavStatic>();
    floor.size = {60, 1, 60};
    for (int i = 0; i < obstacles; ++i) {
        engine::SceneObject& o = scene.CreateObject("Obstacle");
        const int column = i % 8, row = i / 8;
        o.GetTransform().SetPositionAndRotation(
            {-24.0f + 6.5f * column, 0.75f, -24.0f + 6.5f * (row % 8)},
            engine::EulerDegrees({0, 17.0f * i, 0}));
        auto& box = o.AddComponent<engine::NavStatic>();
        box.kind = engine::NavStaticKind::Obstacle;
        box.size = {1.0f + (i % 3), 1.5f, 1.0f + (i % 2)};
    }
}

// Walks from one side of the plot to the other and back, forever.
class Pacer : public engine::Behaviour {
public:
    engine::NavAgent* agent = nullptr;
    float lane = 0.0f;

protected:
    void Update() override {
        if (agent->HasPath() && agent->RemainingDistance() > 0.1f) return;
        _east = !_east;
        agent->SetDestination({_east ? 27.0f : -27.0f, 0.0f, lane});
    }

private:
    bool _east = false;
};

// [SECTION] Navigation benchmarks

void BM_BuildPlotMesh(benchmark::State& state) {
    BenchFolder folder("navbuild");
    engine::Runtime runtime(BenchOptions(folder.Path()));
    engine::Scene scene(runtime, "Plot", -1);
    BuildPlot(scene, static_cast<int>(state.range(0)));
    for (auto _ : state) runtime.GetNavigation().Build(scene);
    state.counters["obstacles"] = static_cast<double>(state.range(0));
    state.counters["polygons"] = runtime.GetNavigation().PolygonCount();
}
BENCHMARK(BM_BuildPlotMesh)->Arg(0)->Arg(40)->Arg(64)->Unit(benchmark::kMillisecond);

// The same plots' meshes baked: what a load does on the main thread instead of
// building (reading the file from a warm cache, checking it against the
// scene's boxes, handing it to Detour).
void BM_LoadBakedPlotMesh(benchmark::State& state) {
    BenchFolder folder("navbaked");
    engine::Runtime runtime(BenchOptions(folder.Path()));
    engine::Scene scene(runtime, "Plot", -1);
    BuildPlot(scene, static_cast<int>(state.range(0)));
    engine::Navigation& navigation = runtime.GetNavigation();
    const engine::NavGeometry geometry = engine::GatherNavGeometry(scene, navigation.Settings());
    std::string error;
    std::vector<std::string> messages;
    const engine::NavMeshData mesh =
        engine::BuildNavMeshData(geometry, navigation.Settings(), error, messages);
    const fs::path content = folder.Path() / "content";
    fs::create_directories(content / "scenes");
    if (!engine::WriteBakedNavMesh(engine::BakedNavMeshPath(content, "scenes/plot.json"), geometry,
                                   mesh, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        navigation.UseBakedFile(engine::ReadBakedNavMesh(content, "scenes/plot.json"));
        navigation.Build(scene);
    }
    if (navigation.Source() != engine::NavMeshSource::Baked)
        state.SkipWithError("the baked mesh was not taken");
    state.counters["obstacles"] = static_cast<double>(state.range(0));
    state.counters["polygons"] = navigation.PolygonCount();
}
BENCHMARK(BM_LoadBakedPlotMesh)->Arg(0)->Arg(40)->Arg(64)->Unit(benchmark::kMicrosecond);

void RunFrames(benchmark::State& state, engine::Runtime& runtime) {
    for (int i = 0; i < kWarmUpFrames; ++i) runtime.Frame(kFrameSeconds);
    bench::TimeSteadySteps(state, [&] { runtime.Frame(kFrameSeconds); });
}

void BM_FrameAgents(benchmark::State& state) {
    BenchFolder folder("navframe");
    engine::Runtime runtime(BenchOptions(folder.Path()));
    auto scene = std::make_unique<engine::Scene>(runtime, "Plot", -1);
    BuildPlot(*scene, 40);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const float lane = -27.0f + 54.0f * static_cast<float>(i) / static_cast<float>(count);
        engine::SceneObject& o = scene->CreateObject("Guest");
        o.GetTransform().SetPosition({-27.0f, 0.0f, lane});
        auto& pacer = o.AddComponent<Pacer>();
        pacer.agent = &o.AddComponent<engine::NavAgent>();
        pacer.lane = lane;
    }
    runtime.SwapActiveScene(std::move(scene));
    RunFrames(state, runtime);
    state.counters["agents"] = count;
}
BENCHMARK(BM_FrameAgents)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// [SECTION] Animation benchmark

class NoReports : public engine::StateBehaviour {};

void BM_FrameAnimators(benchmark::State& state) {
    BenchFolder folder("animframe");
    engine::Runtime runtime(BenchOptions(folder.Path()));
    engine::Problems problems;
    auto hero = runtime.Scenes().GetAssets().Get<engine::AnimatorController>(
        "controllers/hero.json", problems);
    if (!hero) {
        state.SkipWithError(
            ("hero controller: " + (problems.empty() ? "" : problems[0].ToString())).c_str());
        return;
    }
    engine::Scene& scene = runtime.ActiveScene();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& root = scene.CreateObject("Hero");
        engine::SceneObject& body = scene.CreateObject("Body", &root);
        scene.CreateObject("Head", &body);
        for (const char* part : {"ArmL", "ArmR", "LegL", "LegR"}) scene.CreateObject(part, &body);
        auto& animator = root.AddComponent<engine::Animator>();
        animator.SetController(hero);
        // Half walk carrying, half stand: both layers and cross-fades in play.
        animator.SetFloat("Walking", i % 2 ? 1.0f : 0.0f);
        animator.SetBool("IsNotEmpty", i % 2 == 1);
    }
    RunFrames(state, runtime);
    state.counters["animators"] = count;
}
BENCHMARK(BM_FrameAnimators)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "navigation_animation_bench");
}
