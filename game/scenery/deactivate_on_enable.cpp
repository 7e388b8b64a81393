/*
 * Switches the target off on every enable; nothing here switches it on again.
 */
#include "game/scenery/deactivate_on_enable.h"

#include "engine/core/scene_object.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(DeactivateOnEnable);

void DeactivateOnEnable::OnEnable() {
    toDectivate->SetActive(false);
}

}  // namespace Tidyrow::Scripts::Environment
