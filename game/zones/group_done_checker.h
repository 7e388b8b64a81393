#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/scene_object.h"
#include "engine/tween/ease.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Environment {

// Sits on a group's node whose children switch themselves off as they are
// completed (piles that took all their items). Every half second it looks
// whether all are off; then each comes back without its own look, rises one
// unit, shows what it holds and sinks back, with a medium haptic each.
class GroupDoneChecker : public engine::Behaviour {
public:
    float animationTime = 0.5f;                    // seconds of the rise, and again of the sink
    engine::Ease easeType = engine::Ease::Linear;  // of the rise

    static constexpr float kCheckIntervalSeconds = 0.5f;
    static constexpr float kRiseHeight = 1.0f;  // metres

    static void Describe(engine::Fields<GroupDoneChecker>& f) {
        game::AddNonNegative(f, "animationTime", &GroupDoneChecker::animationTime);
        f.About("seconds each child takes to rise, and again to sink, when the group is finished");
        f.Add("easeType", &GroupDoneChecker::easeType).About("easing of the rise");
    }

protected:
    void Start() override;

private:
    engine::Routine CheckIfGroupFilled();
    void AnimateEnvironmentCompleted();
    void EndAnim(engine::SceneObject& element);

    engine::RoutineHandle _checkRoutine;
};

}  // namespace Tidyrow::Scripts::Environment
