/*
 * Loads scenes one after another in a single runtime, gathers each one's navigation geometry, and
 * builds and stores a mesh when the stored one cannot be opened for that geometry. RunBake
 * prepares the options, settles the list of content paths and hands each path to BakeScene. The
 * scenes share the runtime, its navigation settings and the output stream. A failed scene turns
 * the exit code into Problems but does not stop the ones after it.
 */
#include "app/bake.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/headless.h"
#include "app/temporary_data_dir.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_bake.h"
#include "engine/navigation/navigation.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::string Hex(uint64_t value) {
    // Sixteen digits and the closing null fill the buffer exactly; leading zeros are kept, so 255
    // becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// One scene: false when it could not be baked (the reason is on `out`).
bool BakeScene(engine::Runtime& runtime, const std::string& scenePath, std::ostream& out) {
    engine::Problems problems;
    engine::Scene scene(runtime, fs::path(scenePath).stem().string(), -1);
    if (!runtime.Scenes().BuildInto(scenePath, scene, problems)) {
        for (const engine::Problem& p : problems) out << p.ToString() << '\n';
        out << scenePath << ": not baked, the scene does not load\n";
        return false;
    }
    const engine::NavBuildSettings& settings = runtime.GetNavigation().Settings();
    const engine::NavGeometry geometry = engine::GatherNavGeometry(scene, settings);
    for (const std::string& warning : geometry.warnings)
        out << scenePath << ": " << warning << '\n';
    const fs::path contentDir = runtime.Scenes().GetAssets().ContentDir();
    const engine::BakedNavMeshFile existing = engine::ReadBakedNavMesh(contentDir, scenePath);
    // A scene without walkable ground counts as a success, so it does not make the whole bake
    // fail.
    if (!geometry.anyWalkable) {
        out << scenePath << ": nothing walkable, no navigation mesh\n";
        return true;
    }
    engine::NavMeshData mesh;
    std::string whyNot;
    // Any result but Opened leads to a rebuild. On Opened, mesh supplies the polygon count for the
    // report.
    if (engine::OpenBakedNavMesh(existing, geometry, mesh, whyNot) ==
        engine::BakedNavMeshResult::Opened) {
        out << existing.path << ": up to date (" << mesh.polygons << " polygons, source "
            << Hex(geometry.sourceHash) << ")\n";
        return true;
    }
    std::string error;
    std::vector<std::string> messages;
    // Replaces whatever the attempt to open left in mesh. Failure is read from the text in error
    // alone, so error must be empty before the call; the messages are printed either way.
    mesh = engine::BuildNavMeshData(geometry, settings, error, messages);
    for (const std::string& message : messages) out << scenePath << ": " << message << '\n';
    if (!error.empty()) {
        out << existing.path << ": not baked, building the mesh failed at " << error << '\n';
        return false;
    }
    if (!engine::WriteBakedNavMesh(engine::BakedNavMeshPath(contentDir, scenePath), geometry, mesh,
                                   error)) {
        out << existing.path << ": not baked, " << error << '\n';
        return false;
    }
    out << existing.path << ": baked (" << mesh.polygons << " polygons, source "
        << Hex(geometry.sourceHash) << ")\n";
    return true;
}

}  // namespace

int RunBake(const engine::RuntimeOptions& given, const std::vector<std::string>& files,
            std::ostream& out) {
    engine::RuntimeOptions options = given;
    options.logToFile = false;
    options.traceFile.clear();
    // Declared before the runtime and so destroyed after it: the folder outlasts the runtime that
    // works in it.
    TemporaryDataDir scratch;  // touches no player's data
    if (options.dataDir.empty()) {
        std::string error;
        if (!scratch.Make("bake", error)) {
            out << "tidyrow bake: " << error << '\n';
            return static_cast<int>(ExitCode::Problems);
        }
        options.dataDir = scratch.Path();
    }

    engine::Runtime runtime(options);
    engine::SceneManager& scenes = runtime.Scenes();
    std::vector<std::string> paths;
    bool ok = true;
    if (files.empty()) {
        engine::Problems problems;
        if (!scenes.LoadBuildList(problems)) {
            for (const engine::Problem& p : problems) out << p.ToString() << '\n';
            return static_cast<int>(ExitCode::Problems);
        }
        for (int i = 0; i < scenes.SceneCount(); ++i) paths.push_back(scenes.ScenePath(i));
    } else {
        for (const std::string& file : files) {
            std::string whyNot;
            const std::string path = ToContentPath(file, scenes.GetAssets().ContentDir(), whyNot);
            if (path.empty()) {
                out << file << ": " << whyNot << '\n';
                ok = false;
                continue;
            }
            paths.push_back(path);
        }
    }
    // BakeScene stands left of && so that it runs even when ok is already false; the other way
    // round, the first failure would skip all later scenes.
    for (const std::string& path : paths) ok = BakeScene(runtime, path, out) && ok;
    return static_cast<int>(ok ? ExitCode::Ok : ExitCode::Problems);
}

}  // namespace app
