/*
 * Polls the zone's placeholders from the moment it is enabled and runs Finish once all of them
 * have a child, after which the routine ends. Finish swaps the two scene objects and can clear
 * matching items from the inventory. The room prepared in Awake is released either there or in
 * OnDestroy.
 */
#include "game/zones/zone_done.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/foundation/feedback.h"
#include "game/foundation/trace_names.h"
#include "game/inventory/inventory.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(ZoneDone);

void ZoneDone::Awake() {
    if (toActivate) _rewardRoom.Prepare(GetRuntime(), {toActivate});
}

void ZoneDone::OnDestroy() {
    _rewardRoom.Release(GetRuntime());
}

void ZoneDone::OnEnable() {
    // Stopping the previous routine keeps a zone that is switched off and on from being polled
    // twice, with Finish run by both routines.
    StopRoutine(_checkRoutine);
    _checkRoutine = StartRoutine(CheckIfGroupFilled());
}

engine::Routine ZoneDone::CheckIfGroupFilled() {
    for (;;) {
        const engine::Transform& zone = GetTransform();
        size_t filled = 0;
        for (const engine::Transform* placeHolder : zone.Children())
            filled += placeHolder->ChildCount() > 0;
        // A placeholder counts once however many children it has. With four of five filled the
        // wait goes on; a zone without placeholders finishes at once.
        if (filled == zone.ChildCount()) {
            Finish();
            co_return;
        }
        co_await engine::WaitSeconds{kCheckIntervalSeconds};
    }
}

void ZoneDone::Finish() {
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("zone_done", {{"zone", game::TraceName(Object())}});
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::ZoneDone);
    toDisable->SetActive(false);
    if (toActivate) {
        engine::Transform& shown = toActivate->GetTransform();
        // The authored scale is saved as the tween's target before it is zeroed, and zeroing
        // precedes activation so the object never appears at full size first.
        const engine::Vec3 scale = shown.LocalScale();
        shown.SetLocalScale(engine::Vec3(0.0f));
        _rewardRoom.Release(GetRuntime());
        toActivate->SetActive(true);
        GetRuntime().GetTweens().Scale(shown, scale, animationTime).SetEase(easeType);
    }
    if (removeHandItems) {
        if (_inventory)
            _inventory->ClearCollectablesByType(type);
        else
            GetRuntime().GetLog().Error("zone '{}' is to clear the hero's stack but names no stack",
                                        Object().Name());
    }
}

}  // namespace Tidyrow::Scripts::Environment
