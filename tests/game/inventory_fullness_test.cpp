// The stack's gauge: the bar, "count / capacity" on three lines, and the
// badge that shakes while the stack is full.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/foundation/prefs_constants.h"
#include "game/progress/level_progress.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Observer::LevelProgress;

// Exercises the stack's gauge through the static events it hears, and reads back its label, bar
// and badge. Each test builds a runtime, then the hero, then the gauge, which is made from the
// hero's inventory. Where only a count matters the test raises the change itself, so the gauge
// counts items the stack does not hold. The last two tests put real items on the stack and let it
// raise the changes. The label and badge are read straight after a change, the bar's movement only
// after some frames.
class FullnessTest : public CarryTest {};

// The value is a step, not a total: +1 for an item taken, -1 for one gone. Nothing enters or
// leaves the hero's inventory here.
void Change(int value) {
    InventoryFullness::OnInventoryFullnessChanged.Raise(value);
}

TEST_F(FullnessTest, StartsEmptyWithTheSavedCapacityOrTheStacks) {
    for (const bool saved : {false, true}) {
        TestRuntime rt;
        // Saved before the hero and the gauge exist, because the label is read with no frame run
        // after they are built. The saved 40 must win over the 25 given to the hero.
        if (saved) rt->GetPrefs().SetInt(PrefsConstants::InventoryCapacity, 40);
        Hero hero = BuildHero(rt, {0, 0, 0}, 0.8f, 25);
        Gauge g = MakeGauge(rt, *hero.inventory);
        EXPECT_EQ(g.text->GetText(), saved ? "0\n / \n40" : "0\n / \n25");
        EXPECT_EQ(g.bar->Value(), 0.0f);
    }
}

// Filling a stack of 30: the label counts up, the bar reaches 1 and the badge
// shows, shaking, on the 30th item; the first removal hides it.
TEST_F(FullnessTest, TheBadgeShowsExactlyWhileTheStackIsFull) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Gauge g = MakeGauge(rt, *hero.inventory);
    for (int i = 1; i <= 29; ++i) Change(+1);
    EXPECT_EQ(g.text->GetText(), "29\n / \n30");
    EXPECT_FALSE(g.badge->ActiveSelf());
    Change(+1);
    EXPECT_EQ(g.text->GetText(), "30\n / \n30");
    EXPECT_TRUE(g.badge->ActiveSelf());
    rt.Frames(6);
    EXPECT_NE(g.badge->GetTransform().LocalRotation(), engine::Quat(1, 0, 0, 0))
        << "the badge shakes";
    // With the 6 frames above this makes 16 since the last item, about 0.27 s, by which time the
    // bar must have come to rest at 30 / 30.
    rt.Frames(10);
    EXPECT_FLOAT_EQ(g.bar->Value(), 1.0f);
    Change(-1);
    EXPECT_FALSE(g.badge->ActiveSelf());
    EXPECT_EQ(g.text->GetText(), "29\n / \n30");
}

TEST_F(FullnessTest, MoreRemovalsThanPickUpsNeverMakeTheCountNegative) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Gauge g = MakeGauge(rt, *hero.inventory);
    Change(+1);
    Change(-1);
    Change(-1);
    Change(-1);
    EXPECT_EQ(g.fullness->_currentItemsInInventory, 0);
    EXPECT_EQ(g.text->GetText(), "0\n / \n30");
    // The count stopped at 0, so this pick-up shows as 1. Had the two surplus removals been
    // remembered, it would stand at 1 - 3 + 1 = -1.
    Change(+1);
    EXPECT_EQ(g.fullness->_currentItemsInInventory, 1);
}

TEST_F(FullnessTest, ACapacityUpgradeOfAFullStackHidesTheBadge) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Gauge g = MakeGauge(rt, *hero.inventory);
    for (int i = 0; i < 30; ++i) Change(+1);
    ASSERT_TRUE(g.badge->ActiveSelf());
    // The 5 is added to the capacity rather than replacing it: 30 of 30 becomes 30 of 35, so the
    // stack is no longer full though no item left.
    UpgradeMain::OnInventoryCapacityUpgrade.Raise(5);
    EXPECT_EQ(g.text->GetText(), "30\n / \n35");
    EXPECT_FALSE(g.badge->ActiveSelf());
}

// A shake begun while another runs would take the tilted pose as its rest.
TEST_F(FullnessTest, ABadgeShakenTwiceInASecondComesToRestUpright) {
    TestRuntime rt;
    Hero hero = BuildHero(rt, {0, 0, 0}, 0.8f, 2);
    Gauge g = MakeGauge(rt, *hero.inventory);
    Change(+1);
    Change(+1);
    rt.Frames(7);
    // Going 2, 1, 2 hides the badge and shows it again about 0.12 s after the first shake began,
    // which starts the second one early.
    Change(-1);
    Change(+1);
    rt.Frames(90);
    const engine::Vec3 euler = g.badge->GetTransform().LocalEulerAngles();
    EXPECT_NEAR(glm::length(euler), 0.0f, 1e-3f);
}

TEST_F(FullnessTest, TheGaugeFollowsTheRealStack) {
    TestRuntime rt;
    Hero hero = BuildHero(rt, {0, 0, 0}, 0.8f, 2);
    Gauge g = MakeGauge(rt, *hero.inventory);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {9, 0, 0}, CollectableTypes::Any);
    hero.inventory->AddCollectable(*MakeTrash(rt, "a", {3, 0, 3}).trash);
    hero.inventory->AddCollectable(*MakeTrash(rt, "b", {3, 0, 4}).trash);
    EXPECT_EQ(g.text->GetText(), "2\n / \n2");
    EXPECT_TRUE(g.badge->ActiveSelf());
    hero.inventory->SubtractLastCollectable(bin);
    EXPECT_EQ(g.text->GetText(), "1\n / \n2");
    rt.Frames(20);
    EXPECT_FLOAT_EQ(g.bar->Value(), 0.5f);
}

// The last stage pins the stack to one item; the gauge says so with it, a
// quarter second after the stage, and keeps saying so whatever is bought.
TEST_F(FullnessTest, TheLastStageShowsTheStackPinnedToOne) {
    TestRuntime rt;
    Hero hero = BuildHero(rt, {0, 0, 0}, 0.8f, 5);
    Gauge g = MakeGauge(rt, *hero.inventory);
    std::vector<Trash> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(MakeTrash(rt, "t" + std::to_string(i), {3, 0, 3}));
        hero.inventory->AddCollectable(*items.back().trash);
    }
    LevelProgress::OnChangeInventoryCapacity.Raise(1);
    rt.Frames(12);  // 0.2 s
    EXPECT_EQ(g.text->GetText(), "3\n / \n5");
    rt.Frames(6);  // 0.3 s
    EXPECT_EQ(g.text->GetText(), "0\n / \n1");
    // The gauge keeps a capacity of its own, so it has to be compared with the stack's: both must
    // have become 1.
    EXPECT_EQ(g.fullness->_inventoryMaxCapacity, hero.inventory->InventoryCapacity());
    EXPECT_FALSE(g.badge->ActiveSelf());

    Trash one = MakeTrash(rt, "one", {3, 0, 3});
    hero.inventory->AddCollectable(*one.trash);
    EXPECT_EQ(g.text->GetText(), "1\n / \n1");
    EXPECT_TRUE(g.badge->ActiveSelf()) << "one item fills the last stage's stack";
    UpgradeMain::OnInventoryCapacityUpgrade.Raise(5);
    EXPECT_EQ(g.text->GetText(), "1\n / \n1");
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 1);
    EXPECT_TRUE(g.badge->ActiveSelf());
}

}  // namespace
