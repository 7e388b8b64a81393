#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace Tidyrow::CodeBase::CameraLogic {

// Keeps the main camera at a fixed angle and distance behind the followed
// object; at the level's end it glides to one overview pose.
class CameraFollow : public engine::Behaviour {
public:
    float endAnimDuration = 3.0f;  // seconds
    float RotationAngleX = 0.0f;   // degrees
    float RotationAngleY = 0.0f;
    float RotationAngleZ = 0.0f;
    float Distance = 0.0f;  // world units back along the viewing axis
    float OffsetY = 0.0f;   // height of the followed point above the target

    static void Describe(engine::Fields<CameraFollow>& f) {
        f.Add("endAnimDuration", &CameraFollow::endAnimDuration)
            .About("seconds of the camera's glide to its overview when the level ends")
            .Add("RotationAngleX", &CameraFollow::RotationAngleX)
            .About("the camera's fixed downward tilt, in degrees")
            .Add("RotationAngleY", &CameraFollow::RotationAngleY)
            .About("the camera's fixed turn about the vertical, in degrees")
            .Add("RotationAngleZ", &CameraFollow::RotationAngleZ)
            .About("the camera's fixed roll, in degrees")
            .Add("Distance", &CameraFollow::Distance)
            .About(
                "metres the camera stands back from the followed point along its view; the "
                "stack changes it while tall")
            .Add("OffsetY", &CameraFollow::OffsetY)
            .About("metres above the followed object's origin that the camera looks at")
            .Add("following", &CameraFollow::_following)
            .About("the object the camera follows (the hero); empty follows nothing");
    }

    static constexpr engine::Vec3 kLevelEndPosition{17.08f, 20.0f, -28.0f};
    static constexpr engine::Vec3 kLevelEndEulerDegrees{55.0f, 0.0f, 0.0f};

    void Follow(engine::SceneObject& target);
    bool IsFollowing() const { return _following != nullptr; }

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnLevelFinished();

    engine::Transform* _following = nullptr;
    engine::Subscription _onLevelFinished;
};

}  // namespace Tidyrow::CodeBase::CameraLogic
