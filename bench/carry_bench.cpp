// The carrying loop's costs on a plot made of the shipped templates: thirty
// pieces of trash of the four looks in a row, the bin at its end, the gauge
// and the upgrade panel. Three measures:
//   - a frame of the hero walking with a full stack on his back (nothing
//     picked up or handed over): must allocate nothing;
//   - the whole loop, walking the row and selling it all, with the allocations
//     of pick-up, hand-over and sale frames counted apart;
//   - loading the plot, from its file to the end of the first frame;
//   - the shipped first plot played through: every piece walked to along the
//     navigation mesh, the pile sold at the bin.
// Figures: docs/benchmarks.md.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
#include "game/collectables/collectable_trash.h"
#include "game/foundation/game_wallet.h"
#include "game/inventory/inventory.h"

namespace {

namespace fs = std::filesystem;
using bench::BenchFolder;
using Tidyrow::Scripts::Inventory::Inventory;
using Tidyrow::Scripts::Wallet::GameWallet;

// The step handed to each Frame call in these benchmarks, so frame counts read as game time: 600
// frames are 10 s, however long they take to compute.
constexpr float kFrameSeconds = 1.0f / 60.0f;
// Sets both the number of pieces written into the plot and the stack size BM_FrameCarryWalk
// insists on, so the two cannot drift apart.
constexpr int kTrashPieces = 30;

// The shipped content plus the benchmark's plot (scene 1 of its build list).
void WriteContent(const fs::path& content) {
    fs::copy(TIDYROW_CONTENT_DIR, content, fs::copy_options::recursive);
    const char* looks[] = {"bottle", "can", "bag", "tyre"};
    std::string trash;
    for (int i = 0; i < kTrashPieces; ++i) {
        trash += std::string(i ? ",\n" : "") + R"({"template": "templates/trash/)" + looks[i % 4] +
                 R"(.json", "id": "trash)" + std::to_string(i) + R"(", "position": [0, 0, )" +
                 std::to_string(3.0 + 0.8 * i) + "]}";
    }
    std::ofstream(content / "scenes" / "carry_bench.json") << R"({"objects": [
        {"name": "Bootstrap", "components": [{"type": "GameBootstrapper"}]},
        {"name": "Ground", "position": [0, -0.5, 14], "scale": [40, 1, 40],
         "components": [{"type": "BoxCollider"}, {"type": "NavStatic", "kind": "Walkable"},
                        {"type": "MeshRenderer", "mesh": "Box", "color": "#7cc15a"}]},
        {"template": "templates/hero.json", "id": "hero"},
        {"name": "Main Camera", "id": "camera", "position": [0, 12, -11], "rotation": [50, 0, 0],
         "components": [{"type": "Camera"}, {"type": "CameraFollow", "RotationAngleX": 50, "Distance": 17,
                                             "OffsetY": 1}]},
        {"name": "Trash", "children": [)" + trash + R"(]},
        {"template": "templates/trash_bin.json", "id": "trashBin", "position": [0, 0, 32]},
        {"template": "templates/fullness_gauge.json", "id": "gauge"},
        {"template": "templates/upgrade_panel.json", "id": "upgradePanel"}
    ]})";
    std::ofstream(content / "build.json")
        << R"({"scenes": ["scenes/loading.json", "scenes/carry_bench.json"]})";
}

// The fixed seed keeps runs comparable, and both logs are off so that log output does not enter
// the timed frames. Callers that measure the shipped content replace contentDir afterwards.
engine::RuntimeOptions Options(const fs::path& folder) {
    engine::RuntimeOptions options;
    options.contentDir = folder / "content";
    options.dataDir = folder / "data";
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    return options;
}

// Starts as the game does (the start-up hooks: wallet, feedback sounds, the
// analytics SDK), then loads the plot.
bool LoadPlot(engine::Runtime& runtime) {
    engine::Problems problems;
    const bool listed = runtime.Scenes().LoadBuildList(problems);
    if (listed) runtime.RunStartupHooks();
    if (!listed || !runtime.Scenes().LoadSceneNow(1, problems)) {
        for (const auto& p : problems) std::fprintf(stderr, "%s\n", p.ToString().c_str());
        return false;
    }
    // A plot without a baked mesh has it rebuilt on the loader thread; taking it
    // in is a frame of the scene switch, not of play, so it happens before timing.
    runtime.GetNavigation().FinishRebuild();
    return true;
}

// Gives a pointer the caller does not own, valid only while the scene lives, or null when the hero
// has no such child or the child has no Inventory.
Inventory* Stack(engine::Runtime& runtime) {
    engine::SceneObject* stack = runtime.ActiveScene().FindById("hero/stack");
    return stack ? stack->GetComponent<Inventory>() : nullptr;
}

// Sets both axes together, so no part of an earlier direction lingers. BM_CarryLoop calls it once
// for 600 frames and so relies on the axes holding their values between frames.
void Steer(engine::Runtime& runtime, float h, float v) {
    runtime.GetInput().SetScreenAxis("Horizontal", h);
    runtime.GetInput().SetScreenAxis("Vertical", v);
}

// [SECTION] Walking with a full stack

void BM_FrameCarryWalk(benchmark::State& state) {
    BenchFolder folder("carrywalk");
    WriteContent(folder.Path() / "content");
    GameWallet::ResetForTests();
    engine::Runtime runtime(Options(folder.Path()));
    if (!LoadPlot(runtime)) return state.SkipWithError("the carrying plot does not load");
    Inventory* stack = Stack(runtime);
    // Up the row, picking up all thirty, and stop short of the bin.
    Steer(runtime, 0.0f, 1.0f);
    for (int i = 0; i < 320; ++i) runtime.Frame(kFrameSeconds);
    if (!stack || static_cast<int>(stack->Carried().size()) != kTrashPieces)
        return state.SkipWithError("the hero did not pick the row up");
    // Then back down and round in circles, clockwise, well away from the bin;
    // the camera tweens end before the timed frames.
    Steer(runtime, 0.0f, -1.0f);
    for (int i = 0; i < 120; ++i) runtime.Frame(kFrameSeconds);
    float angle = 0.0f;
    auto steer = [&] {
        angle += 0.01f;
        Steer(runtime, std::cos(angle), -std::sin(angle));
    };
    for (int i = 0; i < 180; ++i) {
        steer();
        runtime.Frame(kFrameSeconds);
    }
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        steer();
        runtime.Frame(kFrameSeconds);
    }
    const uint64_t allocations = bench::AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["carried"] = static_cast<double>(stack->Carried().size());
    if (stack->Carried().size() != kTrashPieces) state.SetLabel("the stack changed while walking");
    if (allocations != 0) {
        bench::MarkSteadyStateAllocated();
        state.SetLabel("steady-state frames allocate");
    }
    GameWallet::ResetForTests();
}
BENCHMARK(BM_FrameCarryWalk)->Unit(benchmark::kMicrosecond);

// [SECTION] The whole loop

// One iteration: load the plot (not timed), walk the row into the bin, stand
// until everything is sold. Time is per frame; allocations by kind of frame.
void BM_CarryLoop(benchmark::State& state) {
    BenchFolder folder("carryloop");
    WriteContent(folder.Path() / "content");
    constexpr int kFrames = 600;
    uint64_t pickUpFrames = 0, pickUpAllocs = 0, handOverFrames = 0, handOverAllocs = 0;
    uint64_t saleFrames = 0, saleAllocs = 0, otherFrames = 0, otherAllocs = 0;
    int soldAll = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameWallet::ResetForTests();
        fs::remove_all(folder.Path() / "data");
        engine::Runtime runtime(Options(folder.Path()));
        if (!LoadPlot(runtime)) return state.SkipWithError("the carrying plot does not load");
        Inventory* stack = Stack(runtime);
        Steer(runtime, 0.0f, 1.0f);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            const size_t carried = stack->Carried().size();
            const int money = GameWallet::Money();
            const uint64_t allocs = bench::CountAllocations([&] { runtime.Frame(kFrameSeconds); });
            if (stack->Carried().size() > carried) {
                ++pickUpFrames, pickUpAllocs += allocs;
            } else if (stack->Carried().size() < carried) {
                ++handOverFrames, handOverAllocs += allocs;
            } else if (GameWallet::Money() != money) {
                ++saleFrames, saleAllocs += allocs;
            } else {
                ++otherFrames, otherAllocs += allocs;
            }
        }
        state.PauseTiming();
        soldAll += stack->Carried().empty() && GameWallet::Money() > 0;
        runtime.Frame(kFrameSeconds);
        state.ResumeTiming();
    }
    auto per = [](uint64_t allocs, uint64_t frames) {
        return frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    };
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_us"] = benchmark::Counter(
        iterations * kFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pickups"] = static_cast<double>(pickUpFrames) / iterations;
    state.counters["allocs_per_pickup_frame"] = per(pickUpAllocs, pickUpFrames);
    state.counters["allocs_per_handover_frame"] = per(handOverAllocs, handOverFrames);
    state.counters["allocs_per_sale_frame"] = per(saleAllocs, saleFrames);
    state.counters["allocs_per_other_frame"] = per(otherAllocs, otherFrames);
    if (soldAll != static_cast<int>(state.iterations())) state.SetLabel("the row was not all sold");
    GameWallet::ResetForTests();
}
BENCHMARK(BM_CarryLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// [SECTION] Loading

void BM_LoadCarryPlot(benchmark::State& state) {
    BenchFolder folder("carryload");
    WriteContent(folder.Path() / "content");
    GameWallet::ResetForTests();
    engine::Runtime runtime(Options(folder.Path()));
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems)) return state.SkipWithError("no build list");
    for (auto _ : state) {
        if (!runtime.Scenes().LoadSceneNow(1, problems))
            return state.SkipWithError("the plot does not load");
        runtime.Frame(kFrameSeconds);
    }
    GameWallet::ResetForTests();
}
BENCHMARK(BM_LoadCarryPlot)->Unit(benchmark::kMillisecond);

// A shipped plot (its build index) as it stands, for comparison.
void LoadShippedPlot(benchmark::State& state, int buildIndex) {
    BenchFolder folder("plot" + std::to_string(buildIndex) + "load");
    GameWallet::ResetForTests();
    engine::RuntimeOptions options = Options(folder.Path());
    options.contentDir = TIDYROW_CONTENT_DIR;
    engine::Runtime runtime(options);
    engine::Problems problems;
    if (!runtime.Scenes().LoadBuildList(problems)) return state.SkipWithError("no build list");
    for (auto _ : state) {
        if (!runtime.Scenes().LoadSceneNow(buildIndex, problems))
            return state.SkipWithError("the plot does not load");
        runtime.Frame(kFrameSeconds);
    }
    GameWallet::ResetForTests();
}
void BM_LoadPlot1(benchmark::State& state) {
    LoadShippedPlot(state, 1);
}
void BM_LoadPlot2(benchmark::State& state) {
    LoadShippedPlot(state, 2);
}
BENCHMARK(BM_LoadPlot1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlot2)->Unit(benchmark::kMillisecond);

// [SECTION] The shipped first plot, played through

// One iteration: load the shipped plot (not counted), walk to the nearest
// lying piece along the navigation mesh (into the bin to sell all of it
// whenever the stack is full) until none is left, then into the bin and stand
// there until the pile is sold. Each frame is timed on its own (the steering's
// path search is outside), the median reported, and allocations counted by
// kind of frame.
void BM_Plot1Loop(benchmark::State& state) {
    BenchFolder folder("plot1loop");
    constexpr int kMaxFrames = 60 * 240;
    std::vector<double> frameMicros;
    frameMicros.reserve(static_cast<size_t>(kMaxFrames) * 3);
    uint64_t pickUpFrames = 0, pickUpAllocs = 0, handOverFrames = 0, handOverAllocs = 0;
    uint64_t saleFrames = 0, saleAllocs = 0, otherFrames = 0, otherAllocs = 0, otherAfterStart = 0;
    int pieces = 0, soldAll = 0;
    std::vector<engine::Vec3> corners;
    for (auto _ : state) {
        GameWallet::ResetForTests();
        fs::remove_all(folder.Path() / "data");
        engine::RuntimeOptions options = Options(folder.Path());
        options.contentDir = TIDYROW_CONTENT_DIR;
        engine::Runtime runtime(options);
        if (!LoadPlot(runtime)) return state.SkipWithError("the first plot does not load");
        Inventory* stack = Stack(runtime);
        engine::SceneObject* hero = runtime.ActiveScene().FindById("hero");
        engine::SceneObject* bin = runtime.ActiveScene().FindById("trashBin");
        if (!stack || !hero || !bin)
            return state.SkipWithError("the plot has no hero, stack or bin");
        std::vector<Tidyrow::Scripts::Collectables::CollectableTrash*> trash;
        for (const char* look : {"bottle", "can", "bag", "tyre"})
            for (int i = 1; i <= 64; ++i)
                if (engine::SceneObject* o =
                        runtime.ActiveScene().FindById(look + std::to_string(i)))
                    if (auto* t =
                            o->GetComponent<Tidyrow::Scripts::Collectables::CollectableTrash>())
                        trash.push_back(t);
        pieces = static_cast<int>(trash.size());
        corners.reserve(engine::Navigation::kMaxPathCorners);
        int total = 0, settle = 0;
        bool selling = false;
        for (int frame = 0; frame < kMaxFrames; ++frame) {
            const engine::Vec3 at = hero->GetTransform().Position();
            engine::SceneObject* target = nullptr;
            float best = 1e9f;
            for (auto* t : trash) {
                if (!t->IsActiveAndEnabled() || !t->IsWalkTarget()) continue;
                const engine::Vec3 d = t->GetTransform().Position() - at;
                const float dist = d.x * d.x + d.z * d.z;
                if (dist < best) best = dist, target = &t->Object();
            }
            const bool noneLeft = !target;
            // A full stack picks nothing up: it is sold, all of it, first.
            if (!stack->CheckForFreeSpace()) selling = true;
            if (stack->Carried().empty()) selling = false;
            if (noneLeft || selling) target = bin;
            // Done once the pile is handed over and the last flight has landed.
            if (noneLeft && stack->Carried().empty() && GameWallet::Money() > 0) {
                if (++settle > 60) {
                    ++soldAll;
                    total = GameWallet::Money();
                    break;
                }
            }
            corners.clear();
            runtime.GetNavigation().FindPath(at, target->GetTransform().Position(), corners);
            engine::Vec3 next = target->GetTransform().Position();
            for (const engine::Vec3& c : corners)
                if (std::hypot(c.x - at.x, c.z - at.z) > 0.3f) {
                    next = c;
                    break;
                }
            const float dx = next.x - at.x, dz = next.z - at.z, len = std::hypot(dx, dz);
            const bool standing =
                target == bin && std::hypot(bin->GetTransform().Position().x - at.x,
                                            bin->GetTransform().Position().z - at.z) < 1.0f;
            if (len > 1e-3f && !standing)
                Steer(runtime, dx / len, dz / len);
            else
                Steer(runtime, 0.0f, 0.0f);

            const size_t carried = stack->Carried().size();
            const int money = GameWallet::Money();
            const uint64_t before = bench::AllocationCount();
            const auto t0 = std::chrono::steady_clock::now();
            runtime.Frame(kFrameSeconds);
            const auto t1 = std::chrono::steady_clock::now();
            const uint64_t allocs = bench::AllocationCount() - before;
            frameMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            if (stack->Carried().size() > carried) {
                ++pickUpFrames, pickUpAllocs += allocs;
            } else if (stack->Carried().size() < carried) {
                ++handOverFrames, handOverAllocs += allocs;
            } else if (GameWallet::Money() != money) {
                ++saleFrames, saleAllocs += allocs;
            } else {
                ++otherFrames, otherAllocs += allocs;
                if (frame >= 10) otherAfterStart += allocs;
            }
        }
        state.counters["money"] = total;
    }
    auto per = [](uint64_t allocs, uint64_t frames) {
        return frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
    };
    std::sort(frameMicros.begin(), frameMicros.end());
    state.counters["median_frame_us"] =
        frameMicros.empty() ? 0.0 : frameMicros[frameMicros.size() / 2];
    state.counters["p99_frame_us"] =
        frameMicros.empty() ? 0.0 : frameMicros[frameMicros.size() * 99 / 100];
    state.counters["pieces"] = pieces;
    state.counters["frames"] =
        static_cast<double>(frameMicros.size()) / static_cast<double>(state.iterations());
    state.counters["allocs_per_pickup_frame"] = per(pickUpAllocs, pickUpFrames);
    state.counters["allocs_per_handover_frame"] = per(handOverAllocs, handOverFrames);
    state.counters["allocs_per_sale_frame"] = per(saleAllocs, saleFrames);
    state.counters["allocs_per_other_frame"] = per(otherAllocs, otherFrames);
    state.counters["allocs_other_frames_after_10"] =
        static_cast<double>(otherAfterStart) / static_cast<double>(state.iterations());
    if (soldAll != static_cast<int>(state.iterations()))
        state.SetLabel("the plot was not cleared and sold");
    GameWallet::ResetForTests();
}
BENCHMARK(BM_Plot1Loop)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, "carry_bench");
}
