/*
 * Walks a guest to its end spot when the level-finished event arrives. Awake looks up the animator
 * and subscribes; the event then starts a move and a turn side by side, and the end of the move
 * triggers Idle.
 */
#include "game/level_end/guest_stickman.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/checked_fields.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(GuestStickman);

void GuestStickman::Describe(engine::Fields<GuestStickman>& f) {
    f.Add("target", &GuestStickman::target)
        .Required()
        .About("the guest's end spot: it walks to its position and turns to its rotation");
    game::AddNonNegative(f, "moveTime", &GuestStickman::moveTime);
    f.About("seconds of the guest's walk and turn; Idle fires when the walk ends");
}

void GuestStickman::Awake() {
    _animator = Object().GetComponent<engine::Animator>();
    if (!_animator)
        GetRuntime().GetLog().Error(
            "GuestStickman on '{}': no Animator on the guest; it walks without animation",
            Object().Name());
    _onLevelFinished =
        Observer::LevelProgress::OnLevelFinished.Subscribe([this] { OnLevelFinished(); });
}

void GuestStickman::OnDestroy() {
    // The handler captures this, so the subscription must not outlive the component.
    _onLevelFinished.Reset();
}

void GuestStickman::OnLevelFinished() {
    engine::Tweens& tweens = GetRuntime().GetTweens();
    tweens.Rotate(GetTransform(), target->EulerAngles(), moveTime);
    // Both tweens last moveTime, so walk and turn end together. Only the move carries the
    // callback, which keeps Idle to one trigger per walk.
    tweens.Move(GetTransform(), target->Position(), moveTime).OnComplete([this] {
        if (_animator) _animator->SetTrigger(Idle);
    });
}

}  // namespace Tidyrow::Scripts::LevelFinisher
