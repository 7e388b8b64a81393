// Scene and template files: read, check and build, then a few frames. The
// input is written as both scenes/fuzz.json and templates/fuzz.json of a
// scratch content folder that also holds the shipped templates, controllers
// and materials, so an input can instance itself or any shipped template.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/problem.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "fuzz/fuzz_runtime.h"
#include "game/foundation/game.h"

namespace fs = std::filesystem;

namespace {

struct World {
    fs::path root;
    std::unique_ptr<engine::Runtime> runtime;

    World() {
        root = fuzz::ScratchFolder("scene");
        const fs::path shipped = TIDYROW_CONTENT_DIR;
        for (const char* dir : {"templates", "controllers", "materials", "textures"})
            if (fs::exists(shipped / dir))
                fs::copy(shipped / dir, root / "content" / dir, fs::copy_options::recursive);
        fs::create_directories(root / "content" / "templates");
        std::ofstream(root / "content" / "build.json") << R"({"scenes": ["scenes/fuzz.json"]})";
        runtime = std::make_unique<engine::Runtime>(fuzz::ScratchOptions(root));
    }
    ~World() {
        runtime.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* file : {"scenes/fuzz.json", "templates/fuzz.json"})
        std::ofstream(world.root / "content" / file, std::ios::binary | std::ios::trunc) << text;
    engine::Runtime& rt = *world.runtime;
    rt.Scenes()
        .GetAssets()
        .Clear();  // the file changed: no cached template or asset of the last input
    engine::Problems problems;
    if (rt.Scenes().LoadSceneFileNow("scenes/fuzz.json", problems)) {
        for (int i = 0; i < 3; ++i) rt.Frame(1.0f / 60.0f);
    }
    return 0;
}
