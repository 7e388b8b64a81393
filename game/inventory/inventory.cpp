#include "game/inventory/inventory.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/collectables/collectable_trash.h"
#include "game/collectables/place_holder.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"
#include "game/foundation/trace_names.h"
#include "game/inventory/inventory_fullness.h"
#include "game/progress/level_progress.h"
#include "game/upgrades/upgrade_main.h"

namespace Tidyrow::Scripts::Inventory {

TIDYROW_COMPONENT(Inventory);

using Observer::LevelProgress;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::CodeBase::Infrastructure::SavedProgress;
using Upgrades::UpgradeMain;

// [SECTION] Creation

void Inventory::Awake() {
    inventoryCapacity = SavedProgress::InventoryCapacity(GetRuntime(), inventoryCapacity);
    // Room for a full stack up front, and for what upgrades bought in this
    // level add to it, so taking items and buying room never allocate.
    const int room = std::min(std::max(inventoryCapacity, kStackRoomAhead), kReservedItems);
    _currentCollectablesList.reserve(static_cast<size_t>(room));
    GetTransform().ReserveChildren(static_cast<size_t>(room));
    // Sold trash stays under the stack (see OnIncreaseItemsAmount). The pieces
    // report themselves in their Start, in the level's first frame: the room for
    // those in the scene is made now, while it loads.
    ReserveForTrash(
        static_cast<int>(Object().GetScene().FindAll<Collectables::CollectableTrash>(true).size()));

    _onInventoryCapacityUpgrade = UpgradeMain::OnInventoryCapacityUpgrade.Subscribe(
        [this](int step) { OnInventoryCapacityUpgrade(step); });
    _onLevelFinished = LevelProgress::OnLevelFinished.Subscribe([this] { OnLevelFinished(); });
    _onChangeInventoryCapacity = LevelProgress::OnChangeInventoryCapacity.Subscribe(
        [this](int value) { OnChangeInventoryCapacity(value); });
    _onIncreaseItemsAmount = LevelProgress::OnIncreaseItemsAmount.Subscribe(
        [this](int count, CollectableTypes type) { OnIncreaseItemsAmount(count, type); });
}

void Inventory::OnDestroy() {
    _onInventoryCapacityUpgrade.Reset();
    _onLevelFinished.Reset();
    _onChangeInventoryCapacity.Reset();
    _onIncreaseItemsAmount.Reset();
}

// [SECTION] Taking items

bool Inventory::CheckForFreeSpace() const {
    // Less-than also holds when the capacity drops under the load: five items with a capacity of 1
    // count as full.
    return static_cast<int>(_currentCollectablesList.size()) < inventoryCapacity;
}

bool Inventory::CanAddCollectable(const ICollectable& item) const {
    if (_currentCollectablesList.empty()) return true;
    auto isTrash = [](const ICollectable* c) { return c->Type() == CollectableTypes::Trash; };
    if (item.Type() == CollectableTypes::Trash)
        return std::any_of(_currentCollectablesList.begin(), _currentCollectablesList.end(),
                           isTrash);
    return !std::all_of(_currentCollectablesList.begin(), _currentCollectablesList.end(), isTrash);
}

bool Inventory::AddCollectable(ICollectable& item) {
    if (!CanAddCollectable(item)) return false;
    // An item already on the stack would be counted, and later delivered, twice.
    if (std::find(_currentCollectablesList.begin(), _currentCollectablesList.end(), &item) !=
        _currentCollectablesList.end())
        return false;

    engine::Transform& itemTransform = item.Transform();
    itemTransform.SetParent(&GetTransform(), true);
    const float h = _currentHeight;
    GetRuntime().GetTweens().LocalMove(itemTransform, engine::Vec3(0.0f, h, 0.0f),
                                       pickUpAnimationTime);
    _currentHeight = h + item.Diameter();
    if (_currentHeight > kTallStackHeight) TweenCameraDistance(kFarCameraDistance);
    _currentCollectablesList.push_back(&item);

    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("collect", {{"item", game::TraceName(itemTransform.Object())},
                                 {"type", Collectables::CollectableTypeName(item.Type())},
                                 {"count", _currentCollectablesList.size()}});

    item.Collect();
    InventoryFullness::OnInventoryFullnessChanged.Raise(+1);
    SetIsNotEmpty();
    return true;
}

// [SECTION] Delivering items

void Inventory::SubtractLastCollectable(PlaceHolder& placeHolder) {
    if (_currentCollectablesList.empty()) return;
    // The bin keeps its hands off a decoration: each one is drawn once from the
    // level's list, so selling it would leave its spot empty and the level
    // unfinishable.
    ICollectable* top = _currentCollectablesList.back();
    if (top->Type() == CollectableTypes::PropsDecoration) return;
    Subtract(placeHolder, top);
}

void Inventory::SubtractCollectableByType(PlaceHolder& placeHolder) {
    if (_currentCollectablesList.empty()) return;
    ICollectable* found = nullptr;
    // Searches from the top down, so the matching item nearest the top is taken. Without a match
    // found stays null and Subtract does nothing.
    for (auto it = _currentCollectablesList.rbegin(); it != _currentCollectablesList.rend(); ++it) {
        if ((*it)->Type() == placeHolder.Type()) {
            found = *it;
            break;
        }
    }
    Subtract(placeHolder, found);
}

void Inventory::Subtract(PlaceHolder& placeHolder, ICollectable* item) {
    if (!item) return;
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("deliver", {{"item", game::TraceName(item->Transform().Object())},
                                 {"placeholder", game::TraceName(placeHolder.Object())}});

    // The item is still on the list during this call, so code that it runs counts the item as
    // carried.
    item->Use(placeHolder);
    // Removes the pointer only, not the item. AddCollectable bars duplicates, so one entry goes.
    std::erase(_currentCollectablesList, item);
    RebuildInventory();
    // Tested after the rebuild, so the new height decides. At exactly kTallStackHeight neither
    // this test nor the one for adding starts a tween.
    if (_currentHeight < kTallStackHeight) TweenCameraDistance(kNearCameraDistance);
    InventoryFullness::OnInventoryFullnessChanged.Raise(-1);
    SetIsNotEmpty();
}

// Restacks from the bottom in list order, without animation. Taking the middle one of 0.5, 0.3 and
// 0.4 moves the last from 0.8 to 0.5 and leaves a height of 0.9.
void Inventory::RebuildInventory() {
    float h = 0.0f;
    for (ICollectable* item : _currentCollectablesList) {
        item->Transform().SetLocalPosition(engine::Vec3(0.0f, h, 0.0f));
        h += item->Diameter();
    }
    _currentHeight = h;
}

// [SECTION] Dropping items

void Inventory::ClearAllCurrentCollectables() {
    // Index by index: a handler of the fullness event may look at the stack.
    for (size_t i = 0; i < _currentCollectablesList.size(); ++i) {
        // Raised once per item while the list is still whole, so a handler that counts by the
        // steps is ahead of the list's size until the clear below.
        InventoryFullness::OnInventoryFullnessChanged.Raise(-1);
        // Items are switched off rather than destroyed, so pointers to them remain valid.
        _currentCollectablesList[i]->Transform().Object().SetActive(false);
    }
    _currentHeight = 0.0f;
    _currentCollectablesList.clear();
    animator->SetBool(IsNotEmpty, false);
}

void Inventory::ClearCollectablesByType(CollectableTypes type) {
    for (size_t i = 0; i < _currentCollectablesList.size(); ++i) {
        ICollectable* item = _currentCollectablesList[i];
        if (item->Type() != type) continue;
        InventoryFullness::OnInventoryFullnessChanged.Raise(-1);
        item->Transform().Object().SetActive(false);
    }
    std::erase_if(_currentCollectablesList,
                  [type](const ICollectable* c) { return c->Type() == type; });
    RebuildInventory();
    SetIsNotEmpty();
}

// [SECTION] Events

void Inventory::OnInventoryCapacityUpgrade(int step) {
    if (_stage3) {
        // Bought for the levels after this one: the last stage still carries one.
        _capacityOutsidePin = game::SaturatingAdd(_capacityOutsidePin, step);
        SetCapacity(1);
        return;
    }
    SetCapacity(game::SaturatingAdd(inventoryCapacity, step));
}

void Inventory::OnChangeInventoryCapacity(int) {
    GetRuntime().GetTweens().DelayedCall(
        Object(), kClearDelaySeconds,
        [this] {
            // The last stage carries one item at a time, whatever was asked or bought.
            if (!_stage3) _capacityOutsidePin = inventoryCapacity;
            SetCapacity(1);
            _stage3 = true;
            ClearAllCurrentCollectables();
            InventoryFullness::OnInventoryCapacityPinned.Raise();
        },
        true);
}

void Inventory::OnIncreaseItemsAmount(int count, CollectableTypes type) {
    if (type != CollectableTypes::Trash || count <= 0) return;
    // Sold trash stays under the stack, switched off, so a stack smaller than
    // the level's trash would gain children past its room in a pick-up frame.
    // Each piece reports itself before the first frame: make room for all of
    // them then, in steps of 32 so that the reports do not regrow it each time.
    _levelTrash = game::SaturatingAdd(_levelTrash, count);
    ReserveForTrash(_levelTrash);
}

void Inventory::ReserveForTrash(int trash) {
    const int wanted = std::min(
        game::SaturatingAdd(std::max(inventoryCapacity, kStackRoomAhead), trash), kReservedItems);
    GetTransform().ReserveChildren(static_cast<size_t>((wanted + 31) / 32 * 32));
}

void Inventory::OnLevelFinished() {
    GetRuntime().GetTweens().DelayedCall(
        Object(), kClearDelaySeconds, [this] { ClearAllCurrentCollectables(); }, true);
}

// [SECTION] Helpers

void Inventory::TweenCameraDistance(float distance) {
    Tidyrow::CodeBase::CameraLogic::CameraFollow* follow = _cameraFollow;
    GetRuntime().GetTweens().Float(follow->Object(), follow->Distance, distance,
                                   kCameraTweenSeconds,
                                   [follow](float value) { follow->Distance = value; });
}

void Inventory::SetIsNotEmpty() {
    animator->SetBool(IsNotEmpty, !_currentCollectablesList.empty());
}

void Inventory::SetCapacity(int capacity) {
    inventoryCapacity = capacity;
    if (static_cast<int>(_currentCollectablesList.capacity()) <
        std::min(capacity, kReservedItems)) {
        _currentCollectablesList.reserve(static_cast<size_t>(std::min(capacity, kReservedItems)));
        GetTransform().ReserveChildren(static_cast<size_t>(std::min(capacity, kReservedItems)));
    }
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("capacity", {{"value", inventoryCapacity}});
}

}  // namespace Tidyrow::Scripts::Inventory
