#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Inventory {

class Inventory;

// The hero's sense of touch, on an object with a trigger volume: items walked
// into go onto the stack; at a placeholder a hand-over routine gives it one
// suitable item at a fixed interval for as long as the hero stays.
class CollectablesDetection : public engine::Behaviour {
public:
    Inventory* inventory = nullptr;
    float subtractInterval =
        0.15f;  // seconds between hand-overs at a placeholder of a kind other than Any
    float trashBinSubtractInterval = 0.1f;  // seconds between hand-overs at the bin (kind Any)

    static void Describe(engine::Fields<CollectablesDetection>& f) {
        f.Add("inventory", &CollectablesDetection::inventory)
            .Required()
            .About("the hero's stack that walked-into items go onto");
        game::AddNonNegative(f, "subtractInterval", &CollectablesDetection::subtractInterval);
        f.About("seconds between two hand-overs at a placeholder other than the bin");
        game::AddNonNegative(f, "trashBinSubtractInterval",
                             &CollectablesDetection::trashBinSubtractInterval);
        f.About("seconds between two hand-overs at the bin (kind Any)");
    }

    // True while a hand-over routine serves a placeholder.
    bool IsServing() const { return static_cast<bool>(_checkRoutine); }
    int TempDecorItemIndex() const { return tempDecorItemIndex; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    void OnCollectedDecorProps(int itemIndex);
    void CheckForSellPlace(Environment::PlaceHolder& placeHolder);
    engine::Routine SubtractRoutine(Environment::PlaceHolder* placeHolder);

    engine::RoutineHandle _checkRoutine;
    engine::WaitSeconds _waitInterval;
    int tempDecorItemIndex = 0;  // the decoration index of the box collected last
    engine::Subscription _onCollectedDecorProps;
};

}  // namespace Tidyrow::Scripts::Inventory
