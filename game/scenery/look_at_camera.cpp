/*
 * Start sets a half turn about y, replacing whatever rotation the object had before.
 */
#include "game/scenery/look_at_camera.h"

#include "engine/core/transform.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(LookAtCamera);

void LookAtCamera::Start() {
    GetTransform().SetRotation(engine::EulerDegrees({0.0f, -180.0f, 0.0f}));
}

}  // namespace Tidyrow::Scripts::Environment
