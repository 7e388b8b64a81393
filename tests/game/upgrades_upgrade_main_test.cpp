// The upgrade panel: linear prices, buttons only when affordable, "MAX" at the
// top, and purchases that save their level and the money together.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/foundation/prefs_constants.h"
#include "game/progress/level_progress.h"
#include "game/upgrades/upgrade_detection.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Upgrades::UpgradeDetection;
using Tidyrow::Scripts::Wallet::GameWallet;

// Runs the upgrade panel against a hero, his stack and the shared wallet. A test builds the hero
// first, then a panel on his inventory, sets the money and calls one of the shop's buy methods.
// The outcome is read back from the wallet, the saved prefs, the row's price, button and bar, and
// the announcements this fixture records. With the usual settings prices start at 60 and grow by
// 30 a level. Further tests cover a stack pinned to one item, numbers near the 32-bit limit, a
// process that ends right after buying, and the zone that shows the panel.
class UpgradeTest : public CarryTest {
protected:
    // What each purchase announced, in order.
    std::vector<std::string> announced;
    // Members are built in declaration order and destroyed in reverse, so announced must stay
    // above this one: the handlers write into it through this, and it has to outlive the
    // subscriptions. std::to_string prints a float with six decimals, which is why the tests
    // expect "speed 0.250000".
    std::vector<engine::Subscription> listening = [this] {
        std::vector<engine::Subscription> s;
        s.push_back(UpgradeMain::OnPlayerSpeedUpgrade.Subscribe(
            [this](float v) { announced.push_back("speed " + std::to_string(v)); }));
        s.push_back(UpgradeMain::OnInventoryCapacityUpgrade.Subscribe(
            [this](int v) { announced.push_back("capacity " + std::to_string(v)); }));
        s.push_back(UpgradeMain::OnPlayerSpawnPropsTimeDecrease.Subscribe(
            [this](float v) { announced.push_back("spawn time " + std::to_string(v)); }));
        s.push_back(UpgradeMain::OnPropsCountIncrease.Subscribe(
            [this] { announced.push_back("spawn count"); }));
        return s;
    }();
};

// Both sides of the price limit: 59 is one short of the first price of 60, and 60 is exactly
// enough and leaves nothing.
TEST_F(UpgradeTest, SixtyBuysTheFirstSpeedLevelAndFiftyNineDoesNot) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Panel p = MakePanel(rt, *hero.inventory);
    GameWallet::SetMoney(59);
    EXPECT_FALSE(p.speed.button->interactable);
    EXPECT_EQ(p.speed.price->GetText(), "60");
    EXPECT_FALSE(p.speed.button->Press()) << "a disabled button buys nothing";
    // This goes past the button, so the refusal has to come from the shop's own check of the
    // money. No announcement, no payment and no saved level key may result.
    p.shop->UpgradePlayerSpeed();  // called directly while unaffordable
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(GameWallet::Money(), 59);
    EXPECT_FALSE(rt->GetPrefs().HasKey(PrefsConstants::PlayerSpeedLevel));

    // No call to refresh the panel follows: the change of money alone has to enable the button.
    GameWallet::SetMoney(60);
    EXPECT_TRUE(p.speed.button->interactable);
    p.shop->UpgradePlayerSpeed();
    EXPECT_EQ(GameWallet::Money(), 0);
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::PlayerSpeedLevel), 1);
    EXPECT_FLOAT_EQ(rt->GetPrefs().GetFloat(PrefsConstants::PlayerSpeed), 5.25f);
    EXPECT_EQ(p.speed.price->GetText(), "90");
    // The purchase left 0 and the next level costs 90, so the button is off again.
    EXPECT_FALSE(p.speed.button->interactable);
    EXPECT_EQ(announced, std::vector<std::string>{"speed 0.250000"});
    // At 60 frames a second 40 frames are about 0.67 s, enough for the tween to finish. One level
    // of six then fills a sixth of the bar.
    rt.Frames(40);  // the bar's 0.5 s tween
    EXPECT_FLOAT_EQ(p.speed.bar->Value(), 1.0f / 6.0f);
    // The other rows are untouched by it.
    EXPECT_EQ(p.capacity.price->GetText(), "60");
    EXPECT_FLOAT_EQ(p.capacity.bar->Value(), 0.0f);
}

// Each row with its level key, its announcement and what it saves besides the level.
TEST_F(UpgradeTest, EachRowBuysItsOwnLevelAndAnnouncesIt) {
    // The buy method is a pointer to member, so one loop body can drive the four rows. The
    // announcement holds the step and not the new total, so it reads the same for the first and
    // the second purchase.
    struct Case {
        const char* name;
        void (UpgradeMain::*buy)();
        const char* levelKey;
        std::string announcement;
        const char* log;
    } cases[] = {
        {"speed", &UpgradeMain::UpgradePlayerSpeed, PrefsConstants::PlayerSpeedLevel,
         "speed 0.250000", "SPEED UPGRADE success"},
        {"capacity", &UpgradeMain::UpgradeInventoryCapacity, PrefsConstants::InventoryCapacityLevel,
         "capacity 5", "INVENTORY UPGRADE"},
        {"spawn time", &UpgradeMain::UpgradePropsSpawnTime, PrefsConstants::PropsSpawnTimeLevel,
         "spawn time 0.100000", "PROPS SPAWN TIME DECREASE UPGRADE"},
        {"spawn count", &UpgradeMain::UpgradePropsCount, PrefsConstants::PropsSpawnCountLevel,
         "spawn count", "PROPS COUNT INCREASE UPGRADE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so what the previous row announced has to go
        // before this one buys.
        announced.clear();
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        Panel p = MakePanel(rt, *hero.inventory);
        GameWallet::SetMoney(1000);
        (p.shop->*c.buy)();
        (p.shop->*c.buy)();
        EXPECT_EQ(rt->GetPrefs().GetInt(c.levelKey), 2);
        EXPECT_EQ(GameWallet::Money(), 1000 - 60 - 90);
        EXPECT_EQ(announced, (std::vector<std::string>{c.announcement, c.announcement}));
        int logged = 0;
        // The comparison gives a bool, which adds 1 for a matching line and 0 for another.
        for (const auto& line : rt->GetTrace().Of("log")) logged += line["message"] == c.log;
        EXPECT_EQ(logged, 2);
        const auto upgrades = rt->GetTrace().Of("upgrade");
        ASSERT_EQ(upgrades.size(), 2u);
        EXPECT_EQ(upgrades[1]["level"], 2);
        // The trace holds the price that was paid, 60 + 30 for the second level, and not the price
        // of the level after it.
        EXPECT_EQ(upgrades[1]["price"], 90);
    }
}

TEST_F(UpgradeTest, TheSpawnCountLevelIsSavedBeforeItIsAnnounced) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Panel p = MakePanel(rt, *hero.inventory);
    GameWallet::SetMoney(60);
    // Starting from -1 tells an announcement that never came from one that came with the level
    // still unsaved.
    int levelSeen = -1;
    // The level is read inside the handler, at the moment of the announcement. Read after the
    // purchase returned, it would be 1 whichever of the two came first.
    auto reader = UpgradeMain::OnPropsCountIncrease.Subscribe(
        [&] { levelSeen = rt->GetPrefs().GetInt(PrefsConstants::PropsSpawnCountLevel); });
    p.shop->UpgradePropsCount();
    EXPECT_EQ(levelSeen, 1);
}

TEST_F(UpgradeTest, AfterTheSixthLevelTheRowShowsMaxAndStaysDisabled) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Panel p = MakePanel(rt, *hero.inventory);
    GameWallet::SetMoney(810);  // 60 + 90 + ... + 210
    // The six prices add up to exactly 810, so a wrong price on the way would leave money over or
    // stop a purchase.
    for (int i = 0; i < 6; ++i) p.shop->UpgradeInventoryCapacity();
    EXPECT_EQ(GameWallet::Money(), 0);
    // With plenty of money again, a disabled button can only come from the row being full, and the
    // seventh call below must neither charge nor raise the level.
    GameWallet::SetMoney(100000);
    EXPECT_EQ(p.capacity.price->GetText(), "MAX");
    EXPECT_FALSE(p.capacity.button->interactable);
    p.shop->UpgradeInventoryCapacity();
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::InventoryCapacityLevel), 6);
    EXPECT_EQ(GameWallet::Money(), 100000);
    rt.Frames(40);
    EXPECT_FLOAT_EQ(p.capacity.bar->Value(), 1.0f);
}

// Nothing saved, a hero whose scene speed is not 5: the saved speed starts
// from 5, the hero in this level from his own speed.
TEST_F(UpgradeTest, TheFirstSpeedPurchaseSavesFromFiveButTheHeroAddsToHisOwn) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    // 7 differs from the 5 that saving starts from, so the two sums can be told apart: 5 + 0.25 is
    // saved and 7 + 0.25 is what the hero moves at.
    hero.plot.move->MovementSpeed = 7.0f;
    Panel p = MakePanel(rt, *hero.inventory);
    GameWallet::SetMoney(60);
    p.shop->UpgradePlayerSpeed();
    EXPECT_FLOAT_EQ(rt->GetPrefs().GetFloat(PrefsConstants::PlayerSpeed), 5.25f);
    EXPECT_FLOAT_EQ(hero.plot.move->MovementSpeed, 7.25f);
}

TEST_F(UpgradeTest, TheFirstCapacityPurchaseRaisesStackAndGaugeAndSavesIt) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Gauge g = MakeGauge(rt, *hero.inventory);
    Panel p = MakePanel(rt, *hero.inventory);
    GameWallet::SetMoney(60);
    p.shop->UpgradeInventoryCapacity();
    // The stack starts at 30 and a level adds 5. The gauge has to follow to the same 35 in its
    // limit and in its text.
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 35);
    EXPECT_EQ(g.fullness->_inventoryMaxCapacity, 35);
    EXPECT_EQ(g.text->GetText(), "0\n / \n35");
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::InventoryCapacity), 35);
}

// The last stage pins the stack to one item; a capacity bought then is for the
// levels after, so it adds to the stack's own capacity, never to the pin (which
// once saved 1 + 5 = 6 for good, shrinking a stack of 30).
TEST_F(UpgradeTest, ACapacityBoughtInTheLastStageAddsToTheStacksOwnNotToThePin) {
    const struct {
        const char* what;
        int saved;  // -1: nothing saved yet
        int expected;
    } cases[] = {{"a first purchase", -1, 35}, {"after earlier ones", 40, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRuntime rt;
        // Saved before the hero is built, because a new stack takes its capacity from the prefs.
        if (c.saved >= 0) rt->GetPrefs().SetInt(PrefsConstants::InventoryCapacity, c.saved);
        Hero hero = BuildHero(rt);
        Gauge g = MakeGauge(rt, *hero.inventory);
        Panel p = MakePanel(rt, *hero.inventory);
        Tidyrow::Scripts::Observer::LevelProgress::OnChangeInventoryCapacity.Raise(1);
        rt.Frames(20);
        // The pin has to be in place before anything is bought; without it the checks below would
        // say nothing about the last stage.
        ASSERT_EQ(hero.inventory->InventoryCapacity(), 1);
        GameWallet::SetMoney(60);
        p.shop->UpgradeInventoryCapacity();
        EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::InventoryCapacity), c.expected);
        EXPECT_EQ(hero.inventory->InventoryCapacity(), 1) << "the last stage still carries one";
        EXPECT_EQ(g.text->GetText(), "0\n / \n1");
        // The stack keeps two numbers: the pinned 1 it works with now, and its own capacity behind
        // the pin, which the purchase raises from 30 to 35 or from 40 to 45.
        EXPECT_EQ(hero.inventory->CapacityOutsidePin(), c.expected);
        // A second purchase in the same stage adds on again.
        GameWallet::SetMoney(90);
        // The second level costs 90. Its 5 go on top of the first 5, so the saved value becomes 40
        // or 50.
        p.shop->UpgradeInventoryCapacity();
        EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::InventoryCapacity), c.expected + 5);
        // The next level's stack starts from what was saved.
        Hero next = BuildHero(rt);
        EXPECT_EQ(next.inventory->InventoryCapacity(), c.expected + 5);
    }
}

// Designer values and saved levels that would run past the 32-bit range.
TEST_F(UpgradeTest, PricesAndCapacitiesSaturateInsteadOfWrapping) {
    TestRuntime rt;
    rt->GetPrefs().SetInt(PrefsConstants::InventoryCapacity, INT_MAX - 2);
    Hero hero = BuildHero(rt);
    // With these settings Price(5) would be far beyond INT_MAX if it were worked out in 32 bits,
    // and the saved INT_MAX - 2 plus 5 would pass it by 3. Both have to stop at INT_MAX.
    Panel p = MakePanel(rt, *hero.inventory, [](UpgradeMain& s) {
        s.firstUpgradePrice = INT_MAX - 10;
        s.upgradeStepPrice = INT_MAX;
    });
    EXPECT_EQ(p.shop->Price(0), INT_MAX - 10);
    EXPECT_EQ(p.shop->Price(5), INT_MAX);
    GameWallet::SetMoney(INT_MAX);
    p.shop->UpgradeInventoryCapacity();
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::InventoryCapacity), INT_MAX);
    EXPECT_EQ(hero.inventory->InventoryCapacity(), INT_MAX);
    // Level 0 costs INT_MAX - 10, so paying from INT_MAX leaves 10, and the next price is already
    // the limit.
    EXPECT_EQ(GameWallet::Money(), 10);
    EXPECT_EQ(p.capacity.price->GetText(), std::to_string(INT_MAX));
    EXPECT_FALSE(p.capacity.button->interactable);
}

// The level and the money reach the disk together: a game killed right after
// a purchase (no destructor, no suspend save) keeps both.
TEST_F(UpgradeTest, APurchaseSurvivesAKillWithItsMoney) {
    TempDir dir;
    // The fork comes before the parent makes a runtime, so the child opens the folder alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TestRuntime rt(TestOptions(dir.Path()));
        Hero hero = BuildHero(rt);
        Panel p = MakePanel(rt, *hero.inventory);
        GameWallet::SetMoney(100);
        p.shop->UpgradePlayerSpeed();
        // _exit runs no destructors, so what the parent finds later was written during the
        // purchase itself. The exit code tells whether the child saw level 1 in its own prefs.
        _exit(rt->GetPrefs().GetInt(PrefsConstants::PlayerSpeedLevel) == 1 ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure the child has finished with the folder before the parent opens it.
    // Of the 100 set, 40 must be left.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    TestRuntime after(TestOptions(dir.Path()));
    EXPECT_EQ(after->GetPrefs().GetInt(PrefsConstants::PlayerSpeedLevel), 1);
    EXPECT_FLOAT_EQ(after->GetPrefs().GetFloat(PrefsConstants::PlayerSpeed), 5.25f);
    EXPECT_EQ(after->GetPrefs().GetInt(PrefsConstants::Money), 40);
}

TEST_F(UpgradeTest, TheZoneShowsThePanelUntilTheFirstBodyLeaves) {
    TestRuntime rt;
    Hero hero = BuildHero(rt, {0, 0, 0});
    Panel p = MakePanel(rt, *hero.inventory);
    engine::SceneObject& panel = p.shop->Object();
    panel.SetActive(false);
    // Created switched off, so the collider and the panel to show are set before the zone first
    // becomes active.
    engine::SceneObject& zone = rt.Scene().CreateObject("Upgrade Zone", nullptr, false);
    zone.GetTransform().SetPosition({0, 0, 4});
    auto& volume = zone.AddComponent<engine::BoxCollider>();
    volume.SetSize({2, 2, 2});
    volume.SetIsTrigger(true);
    zone.AddComponent<UpgradeDetection>().upgradeView = &panel;
    zone.SetActive(true);

    // A second body that stays in the zone all along.
    engine::SceneObject& other = rt.Scene().CreateObject("Guest");
    other.AddComponent<engine::CharacterMover>();
    other.GetTransform().SetPosition({0.5f, 0, 4});
    rt.Frames(2);
    // The guest alone, standing at x 0.5 in the zone, has opened the panel; the hero is still 4 m
    // away.
    EXPECT_TRUE(panel.ActiveSelf());

    hero.plot.mover->Move({0, 0, 4});
    rt.Frames(2);
    EXPECT_TRUE(panel.ActiveSelf());
    // Moves the hero back out while the guest stays, so the panel must close on the first exit and
    // not wait for an empty zone.
    hero.plot.mover->Move({0, 0, -4});
    rt.Frames(2);
    EXPECT_FALSE(panel.ActiveSelf()) << "the hero left: hidden though the guest is still inside";
}

}  // namespace
