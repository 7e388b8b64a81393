#include "game/inventory/inventory_fullness.h"

#include <algorithm>
#include <string>

#include "engine/runtime/runtime.h"
#include "game/foundation/feedback.h"
#include "game/foundation/saved_progress.h"
#include "game/inventory/inventory.h"
#include "game/upgrades/upgrade_main.h"

namespace Tidyrow::Scripts::Inventory {

TIDYROW_COMPONENT(InventoryFullness);

using Tidyrow::CodeBase::Infrastructure::SavedProgress;
using Upgrades::UpgradeMain;

void InventoryFullness::Awake() {
    _inventoryMaxCapacity =
        SavedProgress::InventoryCapacity(GetRuntime(), inventory->InventoryCapacity());
    _onInventoryFullnessChanged =
        OnInventoryFullnessChanged.Subscribe([this](int value) { ChangeInventoryFullness(value); });
    _onInventoryCapacityUpgrade = UpgradeMain::OnInventoryCapacityUpgrade.Subscribe(
        [this](int addMaxCapacityValue) { OnInventoryCapacityUpgrade(addMaxCapacityValue); });
    _onInventoryCapacityPinned = OnInventoryCapacityPinned.Subscribe([this] { PinCapacity(); });
    inventoryFullnessSlider->SetValue(0.0f);
    SetText();
}

void InventoryFullness::OnDestroy() {
    _onInventoryFullnessChanged.Reset();
    _onInventoryCapacityUpgrade.Reset();
    _onInventoryCapacityPinned.Reset();
}

void InventoryFullness::ChangeInventoryFullness(int value) {
    // A -1 at count 0 stays at 0.
    _currentItemsInInventory = std::max(0, game::SaturatingAdd(_currentItemsInInventory, value));
    DisplayInventoryInfo();
}

void InventoryFullness::OnInventoryCapacityUpgrade(int addMaxCapacityValue) {
    // In the last stage the stack stays at one item whatever is bought, and so does the gauge.
    _inventoryMaxCapacity =
        _stage3 ? 1 : game::SaturatingAdd(_inventoryMaxCapacity, addMaxCapacityValue);
    DisplayInventoryInfo();
}

void InventoryFullness::PinCapacity() {
    _stage3 = true;
    _inventoryMaxCapacity = 1;
    DisplayInventoryInfo();
}

void InventoryFullness::DisplayInventoryInfo() {
    // A capacity of 0 has no fraction: the bar reads full as soon as anything is carried.
    const float fraction = _inventoryMaxCapacity > 0
                               ? static_cast<float>(_currentItemsInInventory) /
                                     static_cast<float>(_inventoryMaxCapacity)
                               : (_currentItemsInInventory > 0 ? 1.0f : 0.0f);
    GetRuntime().GetTweens().ProgressValue(*inventoryFullnessSlider, fraction,
                                           sliderFillAnimationTime);
    SetText();
    ShowFullBadge(_currentItemsInInventory == _inventoryMaxCapacity);
}

void InventoryFullness::SetText() {
    // Three lines: the count, "/", the capacity.
    inventoryFullnessText->SetText(std::to_string(_currentItemsInInventory) + "\n / \n" +
                                   std::to_string(_inventoryMaxCapacity));
}

void InventoryFullness::ShowFullBadge(bool full) {
    engine::SceneObject& badge = inventoryFullImage->Object();
    badge.SetActive(full);
    const bool becameFull = full && !_shownFull;
    _shownFull = full;
    if (!full) return;
    // In the last stage every pick-up fills the stack of one: the badge says so, quietly.
    if (becameFull && !_stage3) game::PlayFeedback(GetRuntime(), game::FeedbackMoment::FullBadge);
    engine::Tweens& tweens = GetRuntime().GetTweens();
    // A shake started while another runs would take the tilted pose as its
    // rest and end there: finish the old one on its rest pose first.
    tweens.Kill(_shake, true);
    _shake = tweens.ShakeRotation(badge.GetTransform(), kShakeSeconds,
                                  engine::Vec3(kShakeStrengthDegrees), kShakeVibrato,
                                  kShakeRandomness, true);
}

}  // namespace Tidyrow::Scripts::Inventory
