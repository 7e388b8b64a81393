/*
 * Advances the yaw by Speed times the frame time: 90 over 0.5 s adds 45 degrees.
 */
#include "game/scenery/rotator.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

TIDYROW_COMPONENT(Rotator);

void Rotator::Update() {
    engine::Transform& t = GetTransform();
    const engine::Vec3 e = t.EulerAngles();
    t.SetEulerAngles({e.x, e.y + Speed * GetTime().DeltaTime(), e.z});
}
