// The shipped plots' economy across the build: every plot starts the stack
// from the same base, so capacity bought on one plot is carried, whole, on
// every later one (a plot with a higher base of its own would make a buyer
// carry less there than a player who bought nothing).
#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/game_wallet.h"
#include "game/inventory/inventory.h"
#include "game/upgrades/upgrade_main.h"
#include "support/test_runtime.h"

namespace {

using Tidyrow::Scripts::Inventory::Inventory;
using Tidyrow::Scripts::Upgrades::UpgradeMain;
using Tidyrow::Scripts::Wallet::GameWallet;

constexpr int kBaseCapacity = 10;  // templates/hero.json

int StackCapacityOf(testing_support::TestRuntime& rt, int level) {
    engine::Problems problems;
    EXPECT_TRUE(rt->Scenes().LoadSceneNow(level, problems)) << level;
    const auto* stack = rt.Scene().FindFirst<Inventory>(true);
    EXPECT_NE(stack, nullptr) << level;
    return stack ? stack->InventoryCapacity() : -1;
}

TEST(PlotsEconomyTest, EveryPlotStartsFromTheBaseAndCarriesWhatWasBoughtOnAnEarlierOne) {
    testing_support::TestRuntime rt(testing_support::TestOptions({}));  // the shipped content
    engine::Problems problems;
    ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
    const int levels = rt->Scenes().SceneCount() - 1;
    ASSERT_EQ(levels, 5);
    for (int level = 1; level <= levels; ++level)
        EXPECT_EQ(StackCapacityOf(rt, level), kBaseCapacity) << "plot " << level;

    // Capacity bought on the first plot: every later plot starts with it.
    ASSERT_EQ(StackCapacityOf(rt, 1), kBaseCapacity);
    auto* shop = rt.Scene().FindFirst<UpgradeMain>(true);
    ASSERT_NE(shop, nullptr);
    GameWallet::SetMoney(60);
    shop->UpgradeInventoryCapacity();
    const int bought = kBaseCapacity + shop->inventoryAddCapacityPerUpgrade;
    EXPECT_EQ(rt->GetPrefs().GetInt("CAPACITY", 0), bought);
    for (int level = 2; level <= levels; ++level)
        EXPECT_EQ(StackCapacityOf(rt, level), bought) << "plot " << level;
    GameWallet::ResetForTests();
}

}  // namespace
