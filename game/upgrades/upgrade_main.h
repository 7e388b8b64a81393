#pragma once

#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Inventory {
class Inventory;
}  // namespace Tidyrow::Scripts::Inventory

namespace Tidyrow::Scripts::Upgrades {

// The upgrade panel: walking speed, carrying capacity, props spawn time and
// props spawn count, each bought a level at a time at a price that rises
// linearly. Bought levels are kept for good and each purchase is announced to
// the parts that apply it.
class UpgradeMain : public engine::Behaviour {
public:
    // The speed to add, in units per second.
    static inline engine::Event<float> OnPlayerSpeedUpgrade;
    // The number of items to add to the capacity.
    static inline engine::Event<int> OnInventoryCapacityUpgrade;
    // The seconds to take off each spawner's interval.
    static inline engine::Event<float> OnPlayerSpawnPropsTimeDecrease;
    // The spawn-count level has risen; handlers read it from the saved progress.
    static inline engine::Event<> OnPropsCountIncrease;

    Inventory::Inventory* inventory = nullptr;
    engine::ProgressBar* speedProgressSlider = nullptr;
    engine::ProgressBar* inventoryProgressSlider = nullptr;
    engine::ProgressBar* propsSpawnSlider = nullptr;
    engine::ProgressBar* propsCountSlider = nullptr;
    engine::Button* speedBtn = nullptr;
    engine::Button* inventoryCapacityBtn = nullptr;
    engine::Button* propsSpawnBtn = nullptr;
    engine::Button* propsCountBtn = nullptr;
    engine::Text* speedText = nullptr;
    engine::Text* inventoryCapacityText = nullptr;
    engine::Text* propsSpawnText = nullptr;
    engine::Text* propsCountText = nullptr;
    int maxUpgradeLevel = 6;
    int firstUpgradePrice = 60;
    int upgradeStepPrice = 30;
    float playerAddSpeedPerUpgrade = 0.25f;
    int inventoryAddCapacityPerUpgrade = 5;
    float playerSpawnPropsTimeDecrease = 0.1f;

    // What a speed purchase adds to when no speed is saved yet.
    static constexpr float kDefaultSavedSpeed = 5.0f;
    static constexpr float kBarTweenSeconds = 0.5f;

    static void Describe(engine::Fields<UpgradeMain>& f);

    float PlayerSpawnPropsTimeDecrease() const { return playerSpawnPropsTimeDecrease; }

    void UpgradePlayerSpeed();
    void UpgradeInventoryCapacity();
    void UpgradePropsSpawnTime();
    void UpgradePropsCount();

    // The price of the next level after `level` bought ones, held within 0 and
    // the 32-bit maximum.
    int Price(int level) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int SavedLevel(std::string_view key) const;
    bool CheckForEnoughMoney(std::string_view key) const;
    void SetButtonState(std::string_view key, engine::Button& button, engine::Text& priceText,
                        engine::ProgressBar& bar);
    void OnChangeMoney();
    void IncreaseUpgradeLevel(std::string_view key, const char* which, engine::Button& bought);
    // True when the upgrade of `key` is below the top level and affordable.
    bool CanBuy(std::string_view key) const;

    engine::Subscription _onChangeMoney;
    engine::TweenHandle _boughtPunch;
};

}  // namespace Tidyrow::Scripts::Upgrades
