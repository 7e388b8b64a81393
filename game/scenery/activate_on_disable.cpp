/*
 * Awake keeps a handle, which OnDisable resolves because the target may be gone by then.
 */
#include "game/scenery/activate_on_disable.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(ActivateOnDisable);

void ActivateOnDisable::Awake() {
    if (toActivate) _toActivate = toActivate->Handle();
}

void ActivateOnDisable::OnDisable() {
    // Still set when only a parent was switched off.
    if (Object().ActiveSelf()) return;
    if (engine::SceneObject* target = GetRuntime().Objects().Resolve(_toActivate))
        target->SetActive(true);
}

}  // namespace Tidyrow::Scripts::Environment
