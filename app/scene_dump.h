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

// Lays the interface of both scenes out for a screen `width` × `height`
// pixels, as the window would draw it there, so the dump shows each UiRect's
// screenRect and each Text's fits (engine/ui/ui_layout.h). Without a font it
// logs a warning once and texts show no fits.
void MeasureInterface(engine::Runtime& runtime, int width, int height);

// Measures the interface for `width` × `height`, then writes DumpScenes() to
// `path` (replaced). False with `error` set when it cannot.
bool WriteDump(engine::Runtime& runtime, const std::filesystem::path& path, int width, int height,
               std::string& error);

}  // namespace app
