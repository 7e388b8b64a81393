/*
 * Sells four upgrades from one wallet. Each has a saved level, the number of times it was bought,
 * and its price, button, label and bar are all worked out from that level. A purchase first checks
 * the level and the money, then opens a batch in which it raises an event for the objects in play,
 * saves the new level and takes the price. Speed and capacity also save their resulting totals,
 * whereas the spawn upgrades are rebuilt from the level alone. A change of money refreshes the
 * whole panel.
 */
#include "game/upgrades/upgrade_main.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/foundation/feedback.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"
#include "game/inventory/inventory.h"

namespace Tidyrow::Scripts::Upgrades {

TIDYROW_COMPONENT(UpgradeMain);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::CodeBase::Infrastructure::SavedProgress;
using Wallet::GameWallet;

void UpgradeMain::Describe(engine::Fields<UpgradeMain>& f) {
    // The stack is needed only for its capacity outside the pin, which stands in when no capacity
    // has been saved.
    f.Add("inventory", &UpgradeMain::inventory)
        .Required()
        .About("the hero's stack, whose capacity is the default for the saved one");
    f.Add("speedProgressSlider", &UpgradeMain::speedProgressSlider)
        .Required()
        .About("bar of bought speed upgrades, 0 to 1 of the maximum");
    f.Add("inventoryProgressSlider", &UpgradeMain::inventoryProgressSlider)
        .Required()
        .About("bar of bought capacity upgrades, 0 to 1 of the maximum");
    f.Add("propsSpawnSlider", &UpgradeMain::propsSpawnSlider)
        .Required()
        .About("bar of bought spawn-time upgrades, 0 to 1 of the maximum");
    f.Add("propsCountSlider", &UpgradeMain::propsCountSlider)
        .Required()
        .About("bar of bought spawn-count upgrades, 0 to 1 of the maximum");
    f.Add("speedBtn", &UpgradeMain::speedBtn)
        .Required()
        .About("the button that buys a speed upgrade");
    f.Add("inventoryCapacityBtn", &UpgradeMain::inventoryCapacityBtn)
        .Required()
        .About("the button that buys a capacity upgrade");
    f.Add("propsSpawnBtn", &UpgradeMain::propsSpawnBtn)
        .Required()
        .About("the button that buys a spawn-time upgrade");
    f.Add("propsCountBtn", &UpgradeMain::propsCountBtn)
        .Required()
        .About("the button that buys a spawn-count upgrade");
    f.Add("speedText", &UpgradeMain::speedText)
        .Required()
        .About("the price label of the speed upgrade");
    f.Add("inventoryCapacityText", &UpgradeMain::inventoryCapacityText)
        .Required()
        .About("the price label of the capacity upgrade");
    f.Add("propsSpawnText", &UpgradeMain::propsSpawnText)
        .Required()
        .About("the price label of the spawn-time upgrade");
    f.Add("propsCountText", &UpgradeMain::propsCountText)
        .Required()
        .About("the price label of the spawn-count upgrade");
    // About describes the field added last, so each of these texts must stay directly after its
    // AddNonNegative call.
    game::AddNonNegative(f, "maxUpgradeLevel", &UpgradeMain::maxUpgradeLevel);
    f.About("how many times each upgrade can be bought; 0 sells none");
    game::AddNonNegative(f, "firstUpgradePrice", &UpgradeMain::firstUpgradePrice);
    f.About("money the first level of an upgrade costs");
    game::AddNonNegative(f, "upgradeStepPrice", &UpgradeMain::upgradeStepPrice);
    f.About("money each further level costs more than the one before");
    f.Add("playerAddSpeedPerUpgrade", &UpgradeMain::playerAddSpeedPerUpgrade)
        .About("metres per second each speed upgrade adds to the hero's walk");
    game::AddNonNegative(f, "inventoryAddCapacityPerUpgrade",
                         &UpgradeMain::inventoryAddCapacityPerUpgrade);
    f.About("items each capacity upgrade adds");
    f.Add("playerSpawnPropsTimeDecrease", &UpgradeMain::playerSpawnPropsTimeDecrease)
        .About("seconds each spawn-time upgrade takes off every spawner's interval");
    // The string names are how these methods are reached from outside the code, so renaming one
    // means changing whatever refers to it.
    f.Operation("UpgradePlayerSpeed", &UpgradeMain::UpgradePlayerSpeed)
        .Operation("UpgradeInventoryCapacity", &UpgradeMain::UpgradeInventoryCapacity)
        .Operation("UpgradePropsSpawnTime", &UpgradeMain::UpgradePropsSpawnTime)
        .Operation("UpgradePropsCount", &UpgradeMain::UpgradePropsCount);
}

// [SECTION] The panel

void UpgradeMain::Awake() {
    _onChangeMoney = GameWallet::OnChangeMoney.Subscribe([this] { OnChangeMoney(); });
    // Fills in the panel at once; otherwise buttons, prices and bars would keep their scene values
    // until the money first changed.
    OnChangeMoney();
}

void UpgradeMain::OnDestroy() {
    // The handler captures this and the event belongs to the wallet class, so the subscription
    // must not outlive the panel.
    _onChangeMoney.Reset();
}

int UpgradeMain::Price(int level) const {
    // The level is the number already bought, so level 0 gives the first price. With a first price
    // of 50 and a step of 25, level 3 costs 50 + 25 * 3 = 125. The sum is done in 64 bits because
    // large settings could overflow an int.
    const int64_t price = int64_t{firstUpgradePrice} + int64_t{upgradeStepPrice} * level;
    // A sum of 3,000,000,000 becomes 2,147,483,647 here instead of wrapping to a negative price
    // that anyone could pay.
    return static_cast<int>(std::clamp<int64_t>(price, 0, INT32_MAX));
}

int UpgradeMain::SavedLevel(std::string_view key) const {
    // A damaged negative level would make the next one cheaper than the first.
    return SavedProgress::UpgradeLevel(GetRuntime(), key, maxUpgradeLevel);
}

bool UpgradeMain::CheckForEnoughMoney(std::string_view key) const {
    // Having exactly the price is enough. This looks at the money alone and still names a price at
    // the top level, so callers check the maximum separately.
    return GameWallet::Money() >= Price(SavedLevel(key));
}

bool UpgradeMain::CanBuy(std::string_view key) const {
    // The same test decides whether a button can be pressed and whether a purchase goes through,
    // so the two must be kept in step.
    return SavedLevel(key) < maxUpgradeLevel && CheckForEnoughMoney(key);
}

void UpgradeMain::SetButtonState(std::string_view key, engine::Button& button,
                                 engine::Text& priceText, engine::ProgressBar& bar) {
    // Read once, so the label and the bar describe the same level.
    const int level = SavedLevel(key);
    button.interactable = level < maxUpgradeLevel && CheckForEnoughMoney(key);
    // Shows the price of the next level, not of the last one bought.
    priceText.SetText(level < maxUpgradeLevel ? std::to_string(Price(level)) : std::string("MAX"));
    // Level 1 of 4 fills a quarter of the bar. A maximum of 0 would divide by zero, so it counts
    // as complete: full bar, "MAX" and a button that is off. The cap at 1 covers a level above the
    // maximum.
    const float fraction =
        maxUpgradeLevel > 0
            ? std::min(1.0f, static_cast<float>(level) / static_cast<float>(maxUpgradeLevel))
            : 1.0f;
    GetRuntime().GetTweens().ProgressValue(bar, fraction, kBarTweenSeconds);
}

void UpgradeMain::OnChangeMoney() {
    // All four are refreshed each time, because they draw on the same money: buying one upgrade
    // can put the others out of reach.
    SetButtonState(PrefsConstants::PlayerSpeedLevel, *speedBtn, *speedText, *speedProgressSlider);
    SetButtonState(PrefsConstants::InventoryCapacityLevel, *inventoryCapacityBtn,
                   *inventoryCapacityText, *inventoryProgressSlider);
    SetButtonState(PrefsConstants::PropsSpawnTimeLevel, *propsSpawnBtn, *propsSpawnText,
                   *propsSpawnSlider);
    SetButtonState(PrefsConstants::PropsSpawnCountLevel, *propsCountBtn, *propsCountText,
                   *propsCountSlider);
}

// [SECTION] Purchases
//
// Each purchase saves its level keys and the money in one transaction: a
// game closed or killed right after it keeps both or neither, never an
// upgrade paid for by money that comes back.

void UpgradeMain::IncreaseUpgradeLevel(std::string_view key, const char* which,
                                       engine::Button& bought) {
    // Call this inside prefs.Batch and after CanBuy. It checks neither the maximum nor the money
    // itself, and outside a batch the level and the wallet would be saved separately.
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    const int newLevel = game::SaturatingAdd(SavedLevel(key), 1);
    // The level goes in before the money changes, since the panel refresh reads saved levels; the
    // other way round it could show the old price.
    prefs.SetInt(key, newLevel);
    // Price takes the level owned before the purchase, hence the - 1: going from 2 to 3 costs
    // Price(2), the amount the button showed.
    const int price = Price(newLevel - 1);
    // The floor at 0 keeps the wallet from going negative should the price exceed what is left.
    GameWallet::SetMoney(std::max(0, GameWallet::Money() - price));
    GameWallet::SaveWallet(prefs);
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("upgrade", {{"which", which}, {"level", newLevel}, {"price", price}});
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::UpgradeBought);
    // One handle serves all four buttons: the previous punch's handle is passed in, and the new
    // one is kept for the next purchase.
    _boughtPunch = game::Punch(GetRuntime(), bought.Object().GetTransform(), _boughtPunch);
}

void UpgradeMain::UpgradePlayerSpeed() {
    // Tested again here, so a call that arrives while the button is off changes nothing.
    if (!CanBuy(PrefsConstants::PlayerSpeedLevel)) return;
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    prefs.Batch([&] {
        // Listeners get the step, not the new total, and add it to what they hold now.
        OnPlayerSpeedUpgrade.Raise(playerAddSpeedPerUpgrade);
        // The total is built on the saved speed, or the default when none is saved: 5 with a step
        // of 0.5 is stored as 5.5. The hero's current speed plays no part.
        prefs.SetFloat(PrefsConstants::PlayerSpeed,
                       SavedProgress::PlayerSpeed(GetRuntime(), kDefaultSavedSpeed) +
                           playerAddSpeedPerUpgrade);
        IncreaseUpgradeLevel(PrefsConstants::PlayerSpeedLevel, "speed", *speedBtn);
    });
    GetRuntime().GetLog().Info("SPEED UPGRADE success");
}

void UpgradeMain::UpgradeInventoryCapacity() {
    if (!CanBuy(PrefsConstants::InventoryCapacityLevel)) return;
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    GetRuntime().GetLog().Info("INVENTORY UPGRADE");
    prefs.Batch([&] {
        // Not the stack's capacity now: in the last stage that is pinned to 1,
        // and 1 + a step saved for good would shrink the hero's stack.
        const int capacity =
            SavedProgress::InventoryCapacity(GetRuntime(), inventory->CapacityOutsidePin());
        // The capacity is read before this event on purpose. If a listener enlarges the stack and
        // nothing was saved yet, reading it afterwards could count the step twice: 5 with a step
        // of 2 would be saved as 9 instead of 7.
        OnInventoryCapacityUpgrade.Raise(inventoryAddCapacityPerUpgrade);
        // The addition stops at the largest int, so a huge step cannot turn the saved capacity
        // negative.
        prefs.SetInt(PrefsConstants::InventoryCapacity,
                     game::SaturatingAdd(capacity, inventoryAddCapacityPerUpgrade));
        IncreaseUpgradeLevel(PrefsConstants::InventoryCapacityLevel, "capacity",
                             *inventoryCapacityBtn);
    });
}

void UpgradeMain::UpgradePropsSpawnTime() {
    if (!CanBuy(PrefsConstants::PropsSpawnTimeLevel)) return;
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    GetRuntime().GetLog().Info("PROPS SPAWN TIME DECREASE UPGRADE");
    prefs.Batch([&] {
        // The running spawners take this many seconds off their interval at once. No shortened
        // time is saved: on the next start each spawner multiplies the step by the saved level.
        OnPlayerSpawnPropsTimeDecrease.Raise(playerSpawnPropsTimeDecrease);
        IncreaseUpgradeLevel(PrefsConstants::PropsSpawnTimeLevel, "spawn_time", *propsSpawnBtn);
    });
}

void UpgradeMain::UpgradePropsCount() {
    if (!CanBuy(PrefsConstants::PropsSpawnCountLevel)) return;
    engine::Prefs& prefs = GetRuntime().GetPrefs();
    GetRuntime().GetLog().Info("PROPS COUNT INCREASE UPGRADE");
    prefs.Batch([&] {
        // The level is all there is to save here, because a spawner's limit is that level plus
        // one.
        IncreaseUpgradeLevel(PrefsConstants::PropsSpawnCountLevel, "spawn_count", *propsCountBtn);
        // After the save: the spawners read the new level from the saved progress.
        OnPropsCountIncrease.Raise();
    });
}

}  // namespace Tidyrow::Scripts::Upgrades
