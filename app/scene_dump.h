// The scene tree as JSON, for `--dump FILE` at the end of a headless run: the
// active scene and the kept-alive scene, every object with its id, name,
// active flags, world pose and components, widgets with what a player sees.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Runtime;
class Scene;
class SceneObject;
}  // namespace engine

namespace app {

// {"frame", "t", "activeScene": {...}, "keptScene": {...}}; see docs/running-headless.md.
nlohmann::ordered_json DumpScenes(engine::Runtime& runtime);
// {"name", "buildIndex", "objects": [...]}, top-level objects in scene order.
nlohmann::ordered_json DumpScene(const engine::Scene& scene);
// One object and, under "children", its subtree.
nlohmann::ordered_json DumpObject(const engine::SceneObject& object);

// The dump as text: indented JSON, containers of plain values on one line.
std::string DumpText(const nlohmann::ordered_json& dump);
// Writes DumpScenes() to `path` (replaced). False with `error` set when it cannot.
bool WriteDump(engine::Runtime& runtime, const std::filesystem::path& path, std::string& error);

}  // namespace app
