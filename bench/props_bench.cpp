// The props spawner's costs on a plot of three grass points and a box point:
// a frame while they spawn from their prepared copies (the props taken away
// between frames, as the stack would, so every tick spawns), with the
// allocations of spawn frames and of the others counted apart. The program
// exits with 1 when a spawn frame allocated.
// Figures: docs/benchmarks.md.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template_pool.h"
#include "game/foundation/game_wallet.h"
#include "game/spawner/props_spawner.h"

namespace {

namespace fs = std::filesystem;
using Tidyrow::Scripts::Environment::PropsSpawner;

constexpr float kFrameSeconds = 1.0f / 60.0f;

void WriteContent(const fs::path& content) {
    fs::copy(TIDYROW_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ofstream(content / "scenes" / "props_bench.json") << R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30], "components": [{"type": "BoxCollider"}]},
        {"name": "Grass Spawner", "id": "grass",
         "components": [{"type": "PropsSpawner", "propsTemplate": "templates/props/grass.json",
                         "spawnPoints": ["g1", "g2", "g3"], "spawnTime": 0.1}],
         "children": [{"name": "P1", "id": "g1"}, {"name": "P2", "id": "g2", "position": [2, 0, 0]},
                      {"name": "P3", "id": "g3", "position": [4, 0, 0]}]},
        {"name": "Decorations", "id": "decorations",
         "components": [{"type": "DecorPropsList", "decorObjectsList": [
           {"decorObj": "templates/props/gnome.json", "index": 1},
           {"decorObj": "templates/props/lantern.json", "index": 2}]}]},
        {"name": "Box Spawner", "id": "boxes", "position": [0, 0, 6],
         "components": [{"type": "PropsSpawner", "isDecor": true, "_decorPropsList": "decorations",
                         "propsTemplate": "templates/props/decoration_box.json",
                         "spawnPoints": ["b1"], "spawnTime": 0.1}],
         "children": [{"name": "B1", "id": "b1"}]}
    ]})";
    std::ofstream(content / "build.json")
        << R"({"scenes": ["scenes/loading.json", "scenes/props_bench.json"]})";
}

engine::RuntimeOptions Options(const fs::path& folder) {
    engine::RuntimeOptions options;
    options.contentDir = folder / "content";
    options.dataDir = folder / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

// Takes every prop off the grass points, to the top of the scene.
int TakeAll(engine::Scene& scene) {
    int taken = 0;
    for (const char* id : {"g1", "g2", "g3"}) {
        engine::Transform& point = scene.FindById(id)->GetTransform();
        while (point.ChildCount() > 0) {
            point.Child(0).SetParent(nullptr);
            ++taken;
        }
    }
    return taken;
}

void BM_SpawnerFrames(benchmark::State& state) {
    bench::BenchFolder folder("props");
    WriteContent(folder.Path() / "content");
    engine::Runtime runtime(Options(folder.Path()));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems) || !runtime.Scenes().LoadSceneNow(1, problems))
        return state.SkipWithError("the props plot does not load");
    engine::Scene& scene = runtime.ActiveScene();
    auto* grass = scene.FindById("grass")->GetComponent<PropsSpawner>();
    runtime.Frame(kFrameSeconds);
    TakeAll(scene);
    uint64_t spawnFrames = 0, spawnAllocs = 0, otherFrames = 0, otherAllocs = 0;
    for (auto _ : state) {
        const size_t made = grass->Pool()->Misses() - grass->Pool()->Spare();
        const uint64_t before = bench::AllocationCount();
        runtime.Frame(kFrameSeconds);
        const uint64_t allocs = bench::AllocationCount() - before;
        if (grass->Pool()->Misses() - grass->Pool()->Spare() != made) {
            ++spawnFrames, spawnAllocs += allocs;
        } else {
            ++otherFrames, otherAllocs += allocs;
        }
        state.PauseTiming();
        TakeAll(scene);
        state.ResumeTiming();
    }
    auto per = [](uint64_t allocs, uint64_t frames) {
        return frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    };
    state.counters["spawns"] = static_cast<double>(spawnFrames);
    state.counters["allocs_per_spawn_frame"] = per(spawnAllocs, spawnFrames);
    state.counters["allocs_per_other_frame"] = per(otherAllocs, otherFrames);
    state.counters["pool_misses"] = static_cast<double>(grass->Pool()->Misses());
    // The first timed frames may still grow the physics library's traversal
    // stacks (once per world); a spawn frame must build and grow nothing.
    if (spawnAllocs != 0) {
        bench::MarkSteadyStateAllocated();
        state.SetLabel("spawn frames allocate");
    }
}
// 35 spawns at one per 6 frames: within the 42 copies prepared for three points.
BENCHMARK(BM_SpawnerFrames)->Unit(benchmark::kMicrosecond)->Iterations(210);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "props_bench");
}
