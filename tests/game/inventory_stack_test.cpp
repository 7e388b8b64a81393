// The stack on the hero's back: the mixing rule, the slots and the rebuild,
// the camera's distance at the 8-unit mark, and the drops of the last stage
// and the level's end.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "game/foundation/prefs_constants.h"
#include "game/progress/level_progress.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Observer::LevelProgress;

// Checks the hero's stack from outside: what it carries, its height, where each item sits, and the
// trace lines and change events it gives off. Tests build a runtime and a hero, offer items with
// AddCollectable, and take them away through a placeholder or a level event. The fixture listens
// to the same static event as the gauge and keeps each value in a list shared by the whole test,
// so a test clears it after its setup when only later changes count. Frames are run where a
// flight, a camera tween or a delayed drop has to finish.
class InventoryTest : public CarryTest {
protected:
    // Every change the gauge would hear.
    std::vector<int> changes;
    // Declared after the list on purpose: members are destroyed in reverse order, so the
    // subscription goes first and its callback, which writes through this, does not outlive the
    // list.
    engine::Subscription listening = InventoryFullness::OnInventoryFullnessChanged.Subscribe(
        [this](int value) { changes.push_back(value); });
};

// A run-time value as the dump shows it.
engine::Json DumpedState(const engine::Component& component, std::string_view name) {
    // The lookup goes by the object's run-time type, so a caller may pass a reference to the base
    // component and still get the derived type's states.
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    const engine::TypeInfo* info = registry.Find(registry.NameOf(typeid(component)));
    // A type that is not registered gives a null info; the loop then runs over an empty list and
    // falls through to the text below.
    for (const engine::StateInfo& state : info ? info->states : std::vector<engine::StateInfo>{})
        if (state.name == name) return state.write(component);
    // A text instead of a failure here: the caller's comparison then fails and prints it, which
    // tells a missing state from a wrong value.
    return "(no such state)";
}

// The carried items go in first, in order, and each must be accepted; only the offered one is
// under test.
struct MixCase {
    const char* name;
    std::vector<CollectableTypes> carried;
    CollectableTypes offered;
    bool taken;
};

TEST_F(InventoryTest, TrashAndPropsNeverShareTheStack) {
    const std::vector<MixCase> cases = {
        {"empty takes trash", {}, CollectableTypes::Trash, true},
        {"empty takes a prop", {}, CollectableTypes::PropsGrass, true},
        {"trash takes trash", {CollectableTypes::Trash}, CollectableTypes::Trash, true},
        {"trash refuses a prop", {CollectableTypes::Trash}, CollectableTypes::PropsGrass, false},
        {"props refuse trash", {CollectableTypes::PropsGrass}, CollectableTypes::Trash, false},
        {"props of two kinds mix",
         {CollectableTypes::PropsGrass},
         CollectableTypes::PropsType2,
         true},
        {"a decoration joins grass",
         {CollectableTypes::PropsGrass, CollectableTypes::PropsType3},
         CollectableTypes::PropsDecoration,
         true},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime for each case, so nothing carried in one case can decide whether the next
        // one's item is taken.
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        int n = 0;
        for (CollectableTypes type : c.carried)
            ASSERT_TRUE(hero.inventory->AddCollectable(
                *MakeTrash(rt, "carried" + std::to_string(n++), {5, 0, 0}, 5, 1.0f, type).trash));
        // The carried items raised +1 each, and the list lives on from case to case. Without this
        // the comparison with a single 1, or with nothing, would fail.
        changes.clear();
        Trash offered = MakeTrash(rt, "offered", {5, 0, 5}, 5, 1.0f, c.offered);
        EXPECT_EQ(hero.inventory->AddCollectable(*offered.trash), c.taken);
        EXPECT_EQ(hero.inventory->Carried().size(), c.carried.size() + (c.taken ? 1 : 0));
        // A taken item becomes a child of the stack; a refused one must keep the parent it had.
        EXPECT_EQ(offered.object->GetTransform().Parent() == &hero.inventory->GetTransform(),
                  c.taken);
        EXPECT_EQ(changes, c.taken ? std::vector<int>{1} : std::vector<int>{});
    }
}

TEST_F(InventoryTest, ItemsFlyToTheirSlotOnTheDiametersBelowThem) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    const float diameters[] = {0.5f, 1.0f, 0.25f};
    std::vector<Trash> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(MakeTrash(rt, "t" + std::to_string(i), {3.0f + i, 0, 4}, 5, diameters[i]));
        hero.inventory->AddCollectable(*items.back().trash);
    }
    // The height counts an item as soon as it is taken, while it still flies: 0.5 + 1.0 + 0.25 =
    // 1.75.
    EXPECT_FLOAT_EQ(hero.inventory->CurrentHeight(), 1.75f);
    // Still where they lay, in the stack's space: they fly from there.
    EXPECT_GT(glm::length(items[0].object->GetTransform().LocalPosition()), 1.0f);
    rt.Frames(30);  // pickUpAnimationTime 0.25 s
    EXPECT_EQ(items[0].object->GetTransform().LocalPosition(), engine::Vec3(0.0f, 0.0f, 0.0f));
    // A slot is the sum of the diameters below it, whatever the item's own: 0, then 0.5, then 0.5
    // + 1.0 = 1.5. These sums are exact in binary, so plain equality will do.
    EXPECT_EQ(items[1].object->GetTransform().LocalPosition(), engine::Vec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(items[2].object->GetTransform().LocalPosition(), engine::Vec3(0.0f, 1.5f, 0.0f));
    EXPECT_TRUE(hero.animator->GetBool(Inventory::IsNotEmpty));
}

TEST_F(InventoryTest, AnItemAlreadyCarriedIsNotTakenTwice) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Trash t = MakeTrash(rt, "t", {3, 0, 3});
    EXPECT_TRUE(hero.inventory->AddCollectable(*t.trash));
    // The refusal must leave no mark: the height stays at one diameter and no second change is
    // raised, or the gauge would count an item that is not there.
    EXPECT_FALSE(hero.inventory->AddCollectable(*t.trash));
    EXPECT_EQ(hero.inventory->Carried().size(), 1u);
    EXPECT_FLOAT_EQ(hero.inventory->CurrentHeight(), 1.0f);
    EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(InventoryTest, AnEmptyStackDeliversNothingAndRaisesNothing) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {10, 0, 0}, CollectableTypes::Any);
    auto& spot =
        MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {-10, 0, 0}, CollectableTypes::PropsGrass);
    // Both ways of handing over are tried, the top item and the item by kind, since each has to
    // cope with an empty pile by itself.
    hero.inventory->SubtractLastCollectable(bin);
    hero.inventory->SubtractCollectableByType(spot);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(rt->GetTrace().Of("deliver").empty());
    EXPECT_FALSE(hero.animator->GetBool(Inventory::IsNotEmpty));
}

// A decoration is drawn once from the level's list: the bin must not sell it,
// or its spot could never be filled. Other props and trash still go.
TEST_F(InventoryTest, TheBinTakesAnyTopItemButADecoration) {
    const std::vector<std::pair<CollectableTypes, bool>> cases = {
        {CollectableTypes::Trash, true},
        {CollectableTypes::PropsGrass, true},
        {CollectableTypes::PropsDecoration, false},
    };
    for (const auto& [type, sold] : cases) {
        SCOPED_TRACE(static_cast<int>(type));
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        auto& bin =
            MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {10, 0, 0}, CollectableTypes::Any);
        Trash item = MakeTrash(rt, "item", {3, 0, 3}, 0, 1.0f, type);
        ASSERT_TRUE(hero.inventory->AddCollectable(*item.trash));
        hero.inventory->SubtractLastCollectable(bin);
        // A refused decoration stays on the stack, and no delivery is traced for it.
        EXPECT_EQ(hero.inventory->Carried().empty(), sold);
        EXPECT_EQ(rt->GetTrace().Of("deliver").size(), sold ? 1u : 0u);
    }
}

// The camera stands back above 8 units of stack and comes near below them;
// at exactly 8 neither tween starts.
TEST_F(InventoryTest, TheCameraStandsBackWhileTheStackIsTallerThanEight) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& drop =
        MakePlaceHolder<SinglePlaceHolder>(rt, "drop", {10, 0, 0}, CollectableTypes::Trash);
    std::vector<Trash> items;
    for (int i = 0; i < 9; ++i) items.push_back(MakeTrash(rt, "t" + std::to_string(i), {3, 0, 3}));
    const int twoSeconds = 130;  // frames: a little over the 2 s tween
    // Each item is 1 unit across, so the number carried is also the height: 8 items stand at
    // exactly 8 units.
    for (int i = 0; i < 8; ++i) hero.inventory->AddCollectable(*items[i].trash);
    rt.Frames(twoSeconds);
    EXPECT_FLOAT_EQ(hero.plot.follow->Distance, 17.0f) << "8 units is not above the mark";

    hero.inventory->AddCollectable(*items[8].trash);
    rt.Frames(twoSeconds);
    EXPECT_FLOAT_EQ(hero.plot.follow->Distance, 20.0f);

    // From 9 down to 8 the camera keeps its far distance of 20, whereas on the way up it kept 17
    // at the same height. At the mark the distance depends on where the stack came from.
    hero.inventory->SubtractLastCollectable(drop);  // back to 8
    rt.Frames(twoSeconds);
    EXPECT_FLOAT_EQ(hero.plot.follow->Distance, 20.0f) << "8 units is not below the mark";

    hero.inventory->SubtractLastCollectable(drop);  // 7
    rt.Frames(twoSeconds);
    EXPECT_FLOAT_EQ(hero.plot.follow->Distance, 17.0f);
}

TEST_F(InventoryTest, AnItemOfThePlaceholdersKindLeavesFromAnywhereInThePile) {
    struct Case {
        const char* name;
        std::vector<CollectableTypes> pile;  // bottom first
        size_t leaving;
    };
    const std::vector<Case> cases = {
        {"at the top",
         {CollectableTypes::PropsDecoration, CollectableTypes::PropsDecoration,
          CollectableTypes::PropsGrass},
         2},
        {"at the bottom",
         {CollectableTypes::PropsGrass, CollectableTypes::PropsDecoration,
          CollectableTypes::PropsDecoration},
         0},
        {"the topmost of two",
         {CollectableTypes::PropsGrass, CollectableTypes::PropsDecoration,
          CollectableTypes::PropsGrass},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        auto& spot = MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {10, 0, 0},
                                                        CollectableTypes::PropsGrass);
        std::vector<Trash> items;
        for (size_t i = 0; i < c.pile.size(); ++i) {
            // The grass is twice as tall, so the drop of the items above shows.
            const float diameter = c.pile[i] == CollectableTypes::PropsGrass ? 2.0f : 1.0f;
            items.push_back(
                MakeTrash(rt, "p" + std::to_string(i), {3, 0, 3}, 0, diameter, c.pile[i]));
            hero.inventory->AddCollectable(*items.back().trash);
        }
        // Lets the items land first, so that the positions read below come from the rebuild and
        // not from a flight still under way.
        rt.Frames(30);
        hero.inventory->SubtractCollectableByType(spot);
        ASSERT_EQ(hero.inventory->Carried().size(), 2u);
        const auto& left = hero.inventory->Carried();
        // Compared by pointer, because in the last case two items are of the same kind and only
        // the upper one may leave.
        EXPECT_EQ(std::find(left.begin(), left.end(), items[c.leaving].trash), left.end());
        // Adds up the slots afresh from the bottom. With the grass gone from the bottom, the
        // decorations at 2 and 3 must sit at 0 and 1, and the height falls from 4 to 2. No frame
        // is run after the removal, so the items have to be moved at once.
        float h = 0.0f;
        for (auto* item : left) {
            EXPECT_EQ(item->Transform().LocalPosition(), engine::Vec3(0.0f, h, 0.0f));
            h += item->Diameter();
        }
        EXPECT_FLOAT_EQ(hero.inventory->CurrentHeight(), h);
        EXPECT_EQ(changes.back(), -1);
        // The dump's "carried" names what is left, bottom first.
        engine::Json ids = engine::Json::array();
        for (size_t i = 0; i < c.pile.size(); ++i)
            if (i != c.leaving) ids.push_back("p" + std::to_string(i));
        EXPECT_EQ(DumpedState(*hero.inventory, "carried"), ids);
    }
}

TEST_F(InventoryTest, TheSavedCapacityReplacesTheScenesAndABrokenOneGivesWayToIt) {
    struct Case {
        bool saved;
        int value;
        int expected;
        bool logged;
    };
    // A missing value quietly leaves the scene's 30. A saved 0 or -3 gives 30 as well but must log
    // an error, since a capacity has to be at least 1.
    for (const Case c : {Case{false, 0, 30, false}, Case{true, 45, 45, false},
                         Case{true, -3, 30, true}, Case{true, 0, 30, true}}) {
        SCOPED_TRACE(c.value);
        TestRuntime rt;
        if (c.saved) rt->GetPrefs().SetInt(PrefsConstants::InventoryCapacity, c.value);
        Hero hero = BuildHero(rt);
        EXPECT_EQ(hero.inventory->InventoryCapacity(), c.expected);
        bool errorLogged = false;
        // Other lines may be logged too, so any one line at error level is enough to set the flag.
        for (const auto& line : rt->GetTrace().Of("log")) errorLogged |= line["level"] == "error";
        EXPECT_EQ(errorLogged, c.logged);
    }
}

TEST_F(InventoryTest, CapacityUpgradesAddUpAndSaturateButTheLastStageHoldsOne) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    UpgradeMain::OnInventoryCapacityUpgrade.Raise(5);
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 35);
    // Two below the largest int: adding 5 would overflow, so the sum has to stop at INT32_MAX.
    hero.inventory->inventoryCapacity = INT32_MAX - 2;
    UpgradeMain::OnInventoryCapacityUpgrade.Raise(5);
    EXPECT_EQ(hero.inventory->InventoryCapacity(), INT32_MAX);

    LevelProgress::OnChangeInventoryCapacity.Raise(1);
    // Twenty frames are about 0.33 s, past the quarter second the change waits for.
    rt.Frames(20);
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 1);
    UpgradeMain::OnInventoryCapacityUpgrade.Raise(5);
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 1);
    const auto lines = rt->GetTrace().Of("capacity");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["value"], 1);
}

TEST_F(InventoryTest, TheSecondStageDropsEveryCarriedItemAQuarterSecondLater) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    std::vector<Trash> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(MakeTrash(rt, "t" + std::to_string(i), {3, 0, 3}));
        hero.inventory->AddCollectable(*items.back().trash);
    }
    changes.clear();
    // The 7 is not taken as the capacity: it ends at 1 below, just as it does in the tests that
    // raise 1.
    LevelProgress::OnChangeInventoryCapacity.Raise(7);
    rt.Frames(12);  // 0.2 s
    EXPECT_EQ(hero.inventory->Carried().size(), 5u);
    rt.Frames(6);  // 0.3 s
    EXPECT_TRUE(hero.inventory->Carried().empty());
    for (const Trash& t : items) EXPECT_FALSE(t.object->ActiveSelf());
    // One -1 for each item rather than a single -5, so a listener that counts in steps comes back
    // to zero.
    EXPECT_EQ(changes, std::vector<int>(5, -1));
    EXPECT_FALSE(hero.animator->GetBool(Inventory::IsNotEmpty));
    EXPECT_EQ(hero.inventory->InventoryCapacity(), 1);
    EXPECT_FLOAT_EQ(hero.inventory->CurrentHeight(), 0.0f);
    // Dropped, not delivered: nobody sold them.
    EXPECT_TRUE(items[0].trash->IsUsable());

    Trash first = MakeTrash(rt, "first", {3, 0, 3});
    // With the capacity at 1 the emptied stack has room again, and a single item uses it up.
    ASSERT_TRUE(hero.inventory->CheckForFreeSpace());
    hero.inventory->AddCollectable(*first.trash);
    EXPECT_FALSE(hero.inventory->CheckForFreeSpace());
}

TEST_F(InventoryTest, TheLevelsEndDropsTheStackAndALevelChangeBeforeThatIsSafe) {
    {
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        Trash t = MakeTrash(rt, "t", {3, 0, 3});
        hero.inventory->AddCollectable(*t.trash);
        LevelProgress::OnLevelFinished.Raise();
        rt.Frames(18);
        EXPECT_TRUE(hero.inventory->Carried().empty());
        EXPECT_FALSE(t.object->ActiveSelf());
        EXPECT_EQ(hero.inventory->InventoryCapacity(), 30)
            << "only the second stage pins the capacity";
    }
    {
        // A restart within the quarter second: the delayed drop dies with the old scene.
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        Trash t = MakeTrash(rt, "t", {3, 0, 3});
        hero.inventory->AddCollectable(*t.trash);
        LevelProgress::OnLevelFinished.Raise();
        LevelProgress::OnChangeInventoryCapacity.Raise(1);
        rt.Frames(5);
        // Five frames are under 0.1 s, so both delayed drops are still pending when their scene is
        // replaced.
        rt->SwapActiveScene(std::make_unique<engine::Scene>(rt.Get(), "Next", -1));
        // Runs well past the moment the drops were due; one that outlived its scene would touch
        // destroyed objects here.
        rt.Frames(30);
        EXPECT_EQ(LevelProgress::OnLevelFinished.Count(), 0u) << "the old stack unsubscribed";
    }
}

TEST_F(InventoryTest, PickUpsAndHandOversAreTraced) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {10, 0, 0}, CollectableTypes::Any);
    Trash a = MakeTrash(rt, "bottle1", {3, 0, 3});
    Trash b = MakeTrash(rt, "can1", {3, 0, 4});
    hero.inventory->AddCollectable(*a.trash);
    hero.inventory->AddCollectable(*b.trash);
    hero.inventory->SubtractLastCollectable(bin);
    const auto collects = rt->GetTrace().Of("collect");
    ASSERT_EQ(collects.size(), 2u);
    EXPECT_EQ(collects[1]["item"], "can1");
    EXPECT_EQ(collects[1]["type"], "Trash");
    // The traced count includes the item just taken, so the second pick-up says 2.
    EXPECT_EQ(collects[1]["count"], 2);
    const auto delivers = rt->GetTrace().Of("deliver");
    ASSERT_EQ(delivers.size(), 1u);
    EXPECT_EQ(delivers[0]["item"], "can1");
    EXPECT_EQ(delivers[0]["placeholder"], "bin");
}

}  // namespace
