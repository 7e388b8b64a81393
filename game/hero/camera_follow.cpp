/*
 * Recomputes the camera's pose from the followed object in LateUpdate until the level-finished
 * event hands the camera to two tweens. Whether _following is set decides which of the two is in
 * charge.
 */
#include "game/hero/camera_follow.h"

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::CodeBase::CameraLogic {

TIDYROW_COMPONENT(CameraFollow);

void CameraFollow::Awake() {
    _onLevelFinished =
        Scripts::Observer::LevelProgress::OnLevelFinished.Subscribe([this] { OnLevelFinished(); });
}

void CameraFollow::OnDestroy() {
    _onLevelFinished.Reset();
}

void CameraFollow::Follow(engine::SceneObject& target) {
    _following = &target.GetTransform();
}

void CameraFollow::LateUpdate() {
    if (_following == nullptr) return;
    const engine::Quat rotation =
        engine::EulerDegrees(engine::Vec3(RotationAngleX, RotationAngleY, RotationAngleZ));
    // The offset is turned with the camera, so the followed point stays on its viewing axis.
    // Without rotation, a Distance of 10 gives (0, 0, -10).
    const engine::Vec3 offset = rotation * engine::Vec3(0.0f, 0.0f, -Distance);
    const engine::Vec3 followed = _following->Position() + engine::Vec3(0.0f, OffsetY, 0.0f);
    GetTransform().SetRotation(rotation);
    GetTransform().SetPosition(followed + offset);
}

void CameraFollow::OnLevelFinished() {
    // Cleared first, because LateUpdate would otherwise overwrite the pose the tweens set.
    _following = nullptr;
    engine::Tweens& tweens = GetRuntime().GetTweens();
    tweens.Rotate(GetTransform(), kLevelEndEulerDegrees, endAnimDuration);
    tweens.Move(GetTransform(), kLevelEndPosition, endAnimDuration);
}

}  // namespace Tidyrow::CodeBase::CameraLogic
