/*
 * Polls a group until none of its children is active, then plays a closing animation on each
 * child. Start launches the polling routine, which calls AnimateEnvironmentCompleted once and then
 * ends. Each child's rise calls EndAnim when it completes, and that lowers the child by the same
 * height. The children animate independently, so nothing waits for the whole group to settle.
 */
#include "game/zones/group_done_checker.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/foundation/feedback.h"
#include "game/foundation/trace_names.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(GroupDoneChecker);

namespace {

// Tweens only the world height, leaving the other two axes where they stand.
engine::TweenRef MoveY(engine::Runtime& runtime, engine::SceneObject& object, float to,
                       float seconds) {
    // The position is read again at every tween step, so changes others make to x and z during the
    // move survive.
    engine::Transform* transform = &object.GetTransform();
    return runtime.GetTweens().Float(object, transform->Position().y, to, seconds,
                                     [transform](float y) {
                                         engine::Vec3 p = transform->Position();
                                         p.y = y;
                                         transform->SetPosition(p);
                                     });
}

}  // namespace

void GroupDoneChecker::Start() {
    _checkRoutine = StartRoutine(CheckIfGroupFilled());
}

engine::Routine GroupDoneChecker::CheckIfGroupFilled() {
    for (;;) {
        const engine::Transform& group = GetTransform();
        size_t inactive = 0;
        for (const engine::Transform* child : group.Children())
            inactive += !child->Object().ActiveSelf();
        // A group without children passes on the first look, since 0 equals 0. The routine ends
        // after this, so switching the children back on does not start another round of checks.
        if (inactive == group.ChildCount()) {
            AnimateEnvironmentCompleted();
            co_return;
        }
        co_await engine::WaitSeconds{kCheckIntervalSeconds};
    }
}

void GroupDoneChecker::AnimateEnvironmentCompleted() {
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("group_done", {{"group", game::TraceName(Object())}});
    for (engine::Transform* childTransform : GetTransform().Children()) {
        engine::SceneObject& child = childTransform->Object();
        // Only the renderer on the child itself is disabled. Those on nested objects keep their
        // state and can show once the rise has ended.
        if (auto* look = child.GetComponent<engine::MeshRenderer>())
            look->SetEnabled(false);
        else
            GetRuntime().GetLog().Error("group '{}': '{}' has no look of its own to hide",
                                        Object().Name(), child.Name());
        child.SetActive(true);
        // The target is fixed from the current height: a child at y 2 rises to 3, then EndAnim
        // reads 3 and sinks it to 2.
        const float y = childTransform->Position().y;
        MoveY(GetRuntime(), child, y + kRiseHeight, animationTime)
            .SetEase(easeType)
            .OnComplete([this, &child] {
                for (engine::Transform* inner : child.GetTransform().Children())
                    inner->Object().SetActive(true);
                EndAnim(child);
            });
    }
}

void GroupDoneChecker::EndAnim(engine::SceneObject& element) {
    const float y = element.GetTransform().Position().y;
    MoveY(GetRuntime(), element, y - kRiseHeight, animationTime);
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::GroupDone);
}

}  // namespace Tidyrow::Scripts::Environment
