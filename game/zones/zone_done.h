#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/scene_object.h"
#include "engine/tween/ease.h"
#include "game/checked_fields.h"
#include "game/collectables/collectable_types.h"
#include "game/environment/switch_on_room.h"

namespace Tidyrow::Scripts::Inventory {
class Inventory;
}  // namespace Tidyrow::Scripts::Inventory

namespace Tidyrow::Scripts::Environment {

// Sits on a zone's node and looks, every half second while the zone is
// active, whether each of its placeholders (the node's direct children) holds
// a delivered prop. Then the zone's finishing touch plays: one object hides,
// another pops into view, and the leftover items of the zone's kind leave the
// hero's stack.
class ZoneDone : public engine::Behaviour {
public:
    Inventory::Inventory* _inventory = nullptr;  // the hero's stack
    engine::SceneObject* toDisable = nullptr;
    engine::SceneObject* toActivate = nullptr;  // may be empty
    float animationTime = 0.5f;                 // seconds of the pop
    engine::Ease easeType = engine::Ease::Linear;
    bool removeHandItems = false;
    Collectables::CollectableTypes type = Collectables::CollectableTypes::Any;

    // Seconds of game time between two looks.
    static constexpr float kCheckIntervalSeconds = 0.5f;

    static void Describe(engine::Fields<ZoneDone>& f) {
        f.Add("_inventory", &ZoneDone::_inventory)
            .About("the hero's stack, for removing carried items when the zone is finished");
        f.Add("toDisable", &ZoneDone::toDisable)
            .Required()
            .About("switched off when the zone is finished (every placeholder holds its item)");
        f.Add("toActivate", &ZoneDone::toActivate)
            .About("shown, growing, when the zone is finished; empty shows nothing");
        game::AddNonNegative(f, "animationTime", &ZoneDone::animationTime);
        f.About("seconds of the growth");
        f.Add("easeType", &ZoneDone::easeType).About("easing of the growth");
        f.Add("removeHandItems", &ZoneDone::removeHandItems)
            .About("remove the carried items of the zone's kind when it is finished");
        // "type" names the component in a scene file, so the kind is written "kind".
        f.Add("kind", &ZoneDone::type).About("the kind of carried item removed");
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine CheckIfGroupFilled();
    void Finish();

    engine::RoutineHandle _checkRoutine;
    // Room for switching the reward on, made at load so the zone's end allocates nothing.
    SwitchOnRoom _rewardRoom;
};

}  // namespace Tidyrow::Scripts::Environment
