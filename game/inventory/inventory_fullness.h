#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Inventory {

class Inventory;

// The on-screen gauge of the stack: a bar, "count / capacity" and a badge
// that shakes while the stack is full. It keeps its own count, moved by the
// stack's changes, and its own capacity, moved by the capacity upgrade and
// pinned to 1 with the stack's own when the level's last stage begins.
class InventoryFullness : public engine::Behaviour {
public:
    // A change of the carried count, +1 or -1; raised by the stack only.
    static inline engine::Event<int> OnInventoryFullnessChanged;
    // The stack's capacity pinned to 1 for the level's last stage; raised by the stack only.
    static inline engine::Event<> OnInventoryCapacityPinned;

    Inventory* inventory = nullptr;
    engine::Image* inventoryFullImage = nullptr;  // the badge of a full stack
    engine::ProgressBar* inventoryFullnessSlider = nullptr;
    engine::Text* inventoryFullnessText = nullptr;
    float sliderFillAnimationTime = 0.0f;  // seconds

    int _currentItemsInInventory = 0;  // never below 0
    int _inventoryMaxCapacity = 0;

    // The badge's shake: 1 s, 15 degrees, 10 swings, randomness 90, fading out.
    static constexpr float kShakeSeconds = 1.0f;
    static constexpr float kShakeStrengthDegrees = 15.0f;
    static constexpr int kShakeVibrato = 10;
    static constexpr float kShakeRandomness = 90.0f;

    static void Describe(engine::Fields<InventoryFullness>& f) {
        f.Add("inventory", &InventoryFullness::inventory)
            .Required()
            .About("the stack whose capacity the gauge shows at first");
        f.Add("inventoryFullImage", &InventoryFullness::inventoryFullImage)
            .Required()
            .About("the badge that shakes while the stack is full");
        f.Add("inventoryFullnessSlider", &InventoryFullness::inventoryFullnessSlider)
            .Required()
            .About("the bar filled from 0 (empty) to 1 (full)");
        f.Add("inventoryFullnessText", &InventoryFullness::inventoryFullnessText)
            .Required()
            .About("the label showing \"count / capacity\"");
        game::AddNonNegative(f, "sliderFillAnimationTime",
                             &InventoryFullness::sliderFillAnimationTime);
        f.About("seconds the bar takes to move to a new fill; 0 moves it at once");
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ChangeInventoryFullness(int value);
    void OnInventoryCapacityUpgrade(int addMaxCapacityValue);
    void PinCapacity();
    void DisplayInventoryInfo();
    void SetText();
    void ShowFullBadge(bool full);

    bool _stage3 = false;     // the last stage: the stack holds one item, whatever is bought
    bool _shownFull = false;  // the badge is up: its sound plays only as it comes up
    engine::TweenHandle _shake;
    engine::Subscription _onInventoryFullnessChanged;
    engine::Subscription _onInventoryCapacityUpgrade;
    engine::Subscription _onInventoryCapacityPinned;
};

}  // namespace Tidyrow::Scripts::Inventory
