#pragma once

#include <string>

#include "engine/core/scene_object.h"

namespace game {

// How trace lines name an object: its id, or its name when it has none.
inline const std::string& TraceName(const engine::SceneObject& object) {
    return object.Id().empty() ? object.Name() : object.Id();
}

}  // namespace game
