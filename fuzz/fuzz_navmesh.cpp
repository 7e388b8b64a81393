// Baked navigation meshes. The input is Detour's mesh data; it is wrapped in a
// baked file whose recorded input and checksums match a small walled plot, so
// every input reaches the check of the mesh itself instead of stopping at the
// checksum. The oracle: a file the reader accepts (what `tidyrow check` and a
// load run) is one the game loads, as baked, and walks on without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <recastnavigation/DetourAlloc.h>

#include "engine/core/problem.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_bake.h"
#include "engine/navigation/navigation.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "fuzz/fuzz_runtime.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlot = R"({"objects": [
  {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20],
   "components": [{"type": "NavStatic", "kind": "Walkable"}]},
  {"name": "Wall", "position": [0, 1, 0],
   "components": [{"type": "NavStatic", "kind": "Obstacle", "size": [1, 2, 12]}]}
]})";

struct World {
    fs::path root;
    std::unique_ptr<engine::Runtime> runtime;
    std::unique_ptr<engine::Scene> scene;
    engine::NavGeometry geometry;

    World() {
        root = fuzz::ScratchFolder("navmesh");
        std::ofstream(root / "content" / "build.json") << R"({"scenes": ["scenes/plot.json"]})";
        std::ofstream(root / "content" / "scenes" / "plot.json") << kPlot;
        runtime = std::make_unique<engine::Runtime>(fuzz::ScratchOptions(root));
        scene = std::make_unique<engine::Scene>(*runtime, "plot", -1);
        engine::Problems problems;
        if (!runtime->Scenes().BuildInto("scenes/plot.json", *scene, problems)) std::abort();
        geometry = engine::GatherNavGeometry(*scene, runtime->GetNavigation().Settings());
    }
    ~World() {
        scene.reset();
        runtime.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_navmesh: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    engine::NavMeshData input;
    if (size > 0) {
        input.data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
        std::memcpy(input.data, data, size);
        input.size = static_cast<int>(size);
    }
    engine::BakedNavMeshFile file;
    file.path = "scenes/plot.navmesh";
    file.found = true;
    file.bytes = engine::BakedNavMeshBytes(world.geometry, input);

    engine::NavMeshData opened;
    std::string whyNot;
    if (engine::OpenBakedNavMesh(file, world.geometry, opened, whyNot) !=
        engine::BakedNavMeshResult::Opened)
        return 0;

    engine::Navigation& navigation = world.runtime->GetNavigation();
    navigation.UseBakedFile(file);
    navigation.Build(*world.scene);
    if (size > 0 && navigation.Source() != engine::NavMeshSource::Baked)
        Fail("a mesh the reader accepted did not load as baked");
    // Walk it as agents and the safety net do.
    float lowest = 0.0f;
    navigation.LowestPoint(lowest);
    std::vector<engine::Vec3> corners;
    corners.reserve(engine::Navigation::kMaxPathCorners);
    const engine::Vec3 points[] = {{-5, 0, 0}, {5, 0, 0}, {0, 0, 8}, {9, 0, -9}, {40, 3, 40}};
    for (const engine::Vec3& from : points) {
        engine::Vec3 onMesh;
        navigation.FindNearestPoint(from, onMesh);
        for (const engine::Vec3& to : points) navigation.FindPath(from, to, corners);
    }
    return 0;
}
