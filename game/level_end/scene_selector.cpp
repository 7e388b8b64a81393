/*
 * Passes a requested build index straight to the runtime's scene manager and keeps no state
 * itself.
 */
#include "game/level_end/scene_selector.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace Tidyrow::Scripts::Scenes {

TIDYROW_COMPONENT(SceneSelector);

void SceneSelector::LoadScene(int index) {
    GetRuntime().Scenes().LoadScene(index);
}

}  // namespace Tidyrow::Scripts::Scenes
