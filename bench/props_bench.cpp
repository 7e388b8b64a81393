// The props spawner's costs on a plot of three grass points and a box point:
// a frame while they spawn from their prepared copies (the props taken away
// between frames, as the stack would, so every tick spawns), with the
// allocations of spawn frames and of the others counted apart. The program
// exits with 1 when a spawn frame allocated.
// Figures: docs/benchmarks.md.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "bench/support/steady_state.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template_pool.h"
#include "game/collectables/decor_props_list.h"
#include "game/foundation/game_wallet.h"
#include "game/inventory/inventory.h"
#include "game/spawner/props_spawner.h"

namespace {

namespace fs = std::filesystem;
using Tidyrow::Scripts::Environment::PropsSpawner;
using Tidyrow::Scripts::Wallet::GameWallet;

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kGrassRolls = 7;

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
    // The hero walks up a row of seven grass rolls, stands on a decoration-box
    // point while it spawns the three boxes of its list (each taken as it comes,
    // so the second spawns while the first is carried), then walks down a row of
    // four grass spots and stands on a pile of three.
    std::string row;
    for (int i = 0; i < kGrassRolls; ++i)
        row += std::string(i ? ",\n" : "") +
               R"({"template": "templates/props/grass.json", "position": [0, 0, )" +
               std::to_string(2.0 + 0.8 * i) + "]}";
    std::ofstream(content / "scenes" / "props_handover.json") << R"({"objects": [
        {"name": "Bootstrap", "components": [{"type": "GameBootstrapper"}]},
        {"name": "Ground", "position": [0, -0.5, 5], "scale": [40, 1, 40],
         "components": [{"type": "BoxCollider"}, {"type": "NavStatic", "kind": "Walkable"}]},
        {"template": "templates/hero.json", "id": "hero"},
        {"name": "Main Camera", "id": "camera", "position": [0, 12, -11], "rotation": [50, 0, 0],
         "components": [{"type": "Camera"}, {"type": "CameraFollow", "RotationAngleX": 50, "Distance": 17,
                                             "OffsetY": 1}]},
        {"template": "templates/upgrade_panel.json", "id": "upgradePanel"},
        {"template": "templates/fullness_gauge.json", "id": "gauge"},
        {"name": "Grass", "children": [)" + row + R"(]},
        {"name": "Decorations", "id": "decorations", "components": [{"type": "DecorPropsList", "decorObjectsList": [
           {"decorObj": "templates/props/gnome.json", "index": 1},
           {"decorObj": "templates/props/lantern.json", "index": 2},
           {"decorObj": "templates/props/birdbath.json", "index": 3}]}]},
        {"name": "Box Spawner", "id": "boxes", "position": [0, 0, 10],
         "components": [{"type": "PropsSpawner", "upgradeMain": "upgradePanel", "isDecor": true,
                         "_decorPropsList": "decorations", "propsTemplate": "templates/props/decoration_box.json",
                         "spawnPoints": ["boxPoint"], "spawnTime": 0.5}],
         "children": [{"name": "Box Point", "id": "boxPoint"}]},
        {"name": "Zone", "components": [{"type": "CollectablesObserver", "observerViewContainer": "panel",
           "zonePlaceHolders": ["spot1", "spot2", "spot3", "spot4", "pile"]}],
         "children": [
           {"template": "templates/zone_spot.json", "id": "spot1", "position": [5, 0, 8]},
           {"template": "templates/zone_spot.json", "id": "spot2", "position": [5, 0, 6]},
           {"template": "templates/zone_spot.json", "id": "spot3", "position": [5, 0, 4]},
           {"template": "templates/zone_spot.json", "id": "spot4", "position": [5, 0, 2]},
           {"template": "templates/zone_pile.json", "id": "pile", "position": [5, 0, -0.5],
            "set": {"MultiplePlaceHolder": {"kind": "PropsGrass"}}}]},
        {"template": "templates/zone_panel.json", "id": "panel", "position": [5, 3, 4]}
    ]})";
    std::ofstream(content / "build.json")
        << R"({"scenes": ["scenes/loading.json", "scenes/props_bench.json",
                                                 "scenes/props_handover.json"]})";
}

engine::RuntimeOptions Options(const fs::path& folder) {
    engine::RuntimeOptions options;
    options.contentDir = folder / "content";
    options.dataDir = folder / "data";
    // A fixed seed keeps random choices the same from run to run.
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
        // Detaching a child shortens the list, so the loop takes the first one until none is left;
        // a rising index would skip every second prop. The props stay alive at the scene's root.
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

// [SECTION] Hand-overs, decoration pick-ups and spawns

// What kind of frame one was, by what changed in it.
enum class FrameKind { HandOver, PickUp, BoxPickUp, Spawn, Other };

struct PlayedFrames {
    uint64_t frames[5] = {};
    uint64_t allocations[5] = {};
    double seconds[5] = {};
    int delivered = 0;
    int decorations = 0;

    void Add(FrameKind kind, uint64_t allocs, double s) {
        const auto k = static_cast<size_t>(kind);
        ++frames[k];
        allocations[k] += allocs;
        seconds[k] += s;
    }
};

// One play of the hand-over plot from its load, each frame timed and its
// allocations counted by kind. False when the plot does not load.
bool PlayHandOver(const fs::path& folder, PlayedFrames& played) {
    using Tidyrow::Scripts::Inventory::Inventory;
    GameWallet::ResetForTests();
    fs::remove_all(folder / "data");
    engine::Runtime runtime(Options(folder));
    engine::Problems problems;
    const bool listed = runtime.Scenes().LoadBuildList(problems);
    if (listed) runtime.RunStartupHooks();
    if (!listed || !runtime.Scenes().LoadSceneNow(2, problems)) {
        for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
        return false;
    }
    runtime.GetNavigation().FinishRebuild();
    engine::Scene& scene = runtime.ActiveScene();
    engine::Transform& hero = scene.FindById("hero")->GetTransform();
    const auto* stack = scene.FindById("hero/stack")->GetComponent<Inventory>();
    const auto* boxes = scene.FindById("boxes")->GetComponent<PropsSpawner>();
    engine::Input& input = runtime.GetInput();
    auto steer = [&](float h, float v) {
        input.SetScreenAxis("Horizontal", h);
        input.SetScreenAxis("Vertical", v);
    };
    // Up the row to the box point, three seconds there, across to the spots,
    // down them onto the pile, two seconds there.
    int phase = 0, waited = 0;
    for (int frame = 0; frame < 60 * 20 && phase < 5; ++frame) {
        const engine::Vec3 at = hero.Position();
        switch (phase) {
            case 0:
                steer(0.0f, 1.0f);
                if (at.z >= 10.0f) phase = 1, waited = 0;
                break;
            case 1:
                steer(0.0f, 0.0f);
                if (++waited > 180) phase = 2;
                break;
            case 2:
                steer(1.0f, 0.0f);
                if (at.x >= 5.0f) phase = 3;
                break;
            case 3:
                steer((5.0f - at.x) * 2.0f, -1.0f);
                if (at.z <= -0.5f) phase = 4, waited = 0;
                break;
            case 4:
                steer(0.0f, 0.0f);
                if (++waited > 120) phase = 5;
                break;
        }
        const size_t carried = stack->Carried().size();
        const size_t spare = boxes->Pool()->Spare(), misses = boxes->Pool()->Misses();
        const int decorations =
            static_cast<int>(scene.FindById("decorations")
                                 ->GetComponent<Tidyrow::Scripts::Environment::DecorPropsList>()
                                 ->decorObjectsList.size());
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t allocs = bench::CountAllocations([&] { runtime.Frame(kFrameSeconds); });
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const int decorationsNow =
            static_cast<int>(scene.FindById("decorations")
                                 ->GetComponent<Tidyrow::Scripts::Environment::DecorPropsList>()
                                 ->decorObjectsList.size());
        FrameKind kind = FrameKind::Other;
        if (stack->Carried().size() < carried) {
            kind = FrameKind::HandOver;
            played.delivered += static_cast<int>(carried - stack->Carried().size());
        } else if (decorationsNow < decorations) {
            kind = FrameKind::BoxPickUp;
            played.decorations += decorations - decorationsNow;
        } else if (stack->Carried().size() > carried) {
            kind = FrameKind::PickUp;
        } else if (boxes->Pool()->Spare() != spare || boxes->Pool()->Misses() != misses) {
            kind = FrameKind::Spawn;
        }
        // The level's first frames start its behaviours, which may build things.
        if (frame >= 10 || kind != FrameKind::Other) played.Add(kind, allocs, s);
    }
    GameWallet::ResetForTests();
    return phase == 5;
}

// Runs the play `state.iterations()` times and reports the frames of `kind`:
// their mean time, their count per play and their allocations, failing the
// program when one allocated.
void TimePlayedFrames(benchmark::State& state, FrameKind kind, int expectedPerPlay,
                      const char* what) {
    bench::BenchFolder folder("handover");
    WriteContent(folder.Path() / "content");
    PlayedFrames played;
    for (auto _ : state)
        if (!PlayHandOver(folder.Path(), played))
            return state.SkipWithError("the hand-over plot does not load or its walk stalls");
    const auto k = static_cast<size_t>(kind);
    const double plays = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(played.frames[k]) / plays;
    state.counters["frame_us"] =
        played.frames[k] ? 1e6 * played.seconds[k] / static_cast<double>(played.frames[k]) : 0.0;
    state.counters["allocs_per_frame"] =
        played.frames[k]
            ? static_cast<double>(played.allocations[k]) / static_cast<double>(played.frames[k])
            : 0.0;
    if (played.frames[k] < static_cast<uint64_t>(expectedPerPlay) * state.iterations()) {
        state.SetLabel(std::string("fewer ") + what + " frames than the walk should make");
    } else if (played.allocations[k] != 0) {
        bench::MarkSteadyStateAllocated();
        state.SetLabel(std::string(what) + " frames allocate");
    }
}

// A prop handed over to a spot or a pile: seven, one frame each.
void BM_PropsHandOver(benchmark::State& state) {
    TimePlayedFrames(state, FrameKind::HandOver, kGrassRolls, "hand-over");
}
// A decoration box taken from its point opens into a decoration: three.
void BM_DecorationPickUp(benchmark::State& state) {
    TimePlayedFrames(state, FrameKind::BoxPickUp, 3, "decoration pick-up");
}
// The box spawner makes its three boxes: the first as the plot loads, the two
// later ones in frames, while the earlier ones are carried.
void BM_DecorationSpawn(benchmark::State& state) {
    TimePlayedFrames(state, FrameKind::Spawn, 2, "decoration spawn");
}
BENCHMARK(BM_PropsHandOver)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecorationPickUp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecorationSpawn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "props_bench");
}
