#pragma once

#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "game/checked_fields.h"
#include "game/collectables/i_collectable.h"
#include "game/hero/camera_follow.h"

namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Inventory {

using Collectables::CollectableTypes;
using Collectables::ICollectable;
using Environment::PlaceHolder;

// The stack on the hero's back: items piled straight up, each on the diameters
// of those below, trash or props but never both, at most the capacity. Its
// transform is the parent of every carried item, the stack's base at its origin.
class Inventory : public engine::Behaviour {
public:
    Tidyrow::CodeBase::CameraLogic::CameraFollow* _cameraFollow =
        nullptr;  // stands back while the stack is tall
    engine::Animator* animator =
        nullptr;                        // its bool "IsNotEmpty" tells whether anything is carried
    float pickUpAnimationTime = 0.25f;  // seconds of an item's flight to its slot
    int inventoryCapacity = 30;         // the saved capacity replaces it at creation

    static inline const int IsNotEmpty = engine::Animator::StringToHash("IsNotEmpty");

    // Above this height the camera stands back, below it comes near again.
    static constexpr float kTallStackHeight = 8.0f;
    static constexpr float kFarCameraDistance = 20.0f;
    static constexpr float kNearCameraDistance = 17.0f;
    static constexpr float kCameraTweenSeconds = 2.0f;
    // Dropping everything waits this long in real time after the stage or level event.
    static constexpr float kClearDelaySeconds = 0.25f;
    // The stack's list is reserved for up to this many items (a capacity above it still works).
    static constexpr int kReservedItems = 4096;
    // The stack's room made at load whatever its capacity: upgrades bought during the level take
    // it.
    static constexpr int kStackRoomAhead = 64;

    static void Describe(engine::Fields<Inventory>& f) {
        f.Add("_cameraFollow", &Inventory::_cameraFollow)
            .Required()
            .About("the follow camera, which stands back while the stack is tall");
        f.Add("animator", &Inventory::animator)
            .Required()
            .About("the hero's animator, told whether anything is carried");
        game::AddNonNegative(f, "pickUpAnimationTime", &Inventory::pickUpAnimationTime);
        f.About("seconds an item takes to fly to its place on the stack");
        game::AddNonNegative(f, "inventoryCapacity", &Inventory::inventoryCapacity);
        f.About(
            "the most items carried at once; the saved capacity (with bought upgrades) "
            "replaces it");
        f.State("carried", "list of object references, bottom first",
                "the items on the stack as the game counts them (what the gauge shows)",
                [](const Inventory& i) {
                    engine::Json items = engine::Json::array();
                    for (const ICollectable* item : i._currentCollectablesList)
                        items.push_back(engine::FieldTraits<engine::SceneObject*>::Write(
                            &item->Transform().Object()));
                    return items;
                });
    }

    int InventoryCapacity() const { return inventoryCapacity; }
    // The capacity the hero has outside the last stage's pin to 1: the saved
    // capacity, with what was bought in this level. A purchase adds to it.
    int CapacityOutsidePin() const { return _stage3 ? _capacityOutsidePin : inventoryCapacity; }
    bool CheckForFreeSpace() const;
    // Takes the item when the mixing rule allows; returns whether it did. The
    // caller checks the capacity first.
    bool AddCollectable(ICollectable& item);
    // Delivers the top item to the placeholder; nothing when the stack is empty.
    void SubtractLastCollectable(PlaceHolder& placeHolder);
    // Delivers the topmost item of the placeholder's kind, if any.
    void SubtractCollectableByType(PlaceHolder& placeHolder);
    // Drops every carried item: switched off, not delivered.
    void ClearAllCurrentCollectables();
    // Drops every carried item of one kind.
    void ClearCollectablesByType(CollectableTypes type);
    void OnLevelFinished();

    // The carried items, bottom first.
    const std::vector<ICollectable*>& Carried() const { return _currentCollectablesList; }
    float CurrentHeight() const { return _currentHeight; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool CanAddCollectable(const ICollectable& item) const;
    void Subtract(PlaceHolder& placeHolder, ICollectable* item);
    void RebuildInventory();
    void TweenCameraDistance(float distance);
    void SetIsNotEmpty();
    void SetCapacity(int capacity);
    void OnInventoryCapacityUpgrade(int step);
    void OnChangeInventoryCapacity(int value);
    void OnIncreaseItemsAmount(int count, CollectableTypes type);
    // Room under the stack for a full stack and `trash` sold pieces.
    void ReserveForTrash(int trash);

    float _currentHeight = 0.0f;
    std::vector<ICollectable*> _currentCollectablesList;
    bool _stage3 = false;
    int _capacityOutsidePin = 0;  // while pinned: what the stack holds again after the level
    int _levelTrash = 0;          // the level's pieces of trash, as they report themselves

    engine::Subscription _onInventoryCapacityUpgrade;
    engine::Subscription _onLevelFinished;
    engine::Subscription _onChangeInventoryCapacity;
    engine::Subscription _onIncreaseItemsAmount;
};

}  // namespace Tidyrow::Scripts::Inventory
