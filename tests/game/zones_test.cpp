// A finished zone (every placeholder holds a prop) and a finished group
// (every pile switched itself off), each noticed by a half-second poll and
// played out once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/mesh_renderer.h"
#include "game/zones/group_done_checker.h"
#include "game/zones/zone_done.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::Scripts::Environment::GroupDoneChecker;
using Tidyrow::Scripts::Environment::ZoneDone;

// Adds nothing to the shared base; it only gives these tests a suite name of their own.
class ZonesTest : public CarryTest {};

// Plain pointers to objects in the scene of the runtime passed to MakeZoneDone, so use them only
// while that runtime lives. `toActivate` stays null for a zone with nothing to show.
struct ZoneFixture {
    ZoneDone* done = nullptr;
    engine::SceneObject* node = nullptr;
    std::vector<engine::SceneObject*> spots;
    engine::SceneObject* toDisable = nullptr;
    engine::SceneObject* toActivate = nullptr;
};

// A zone of `spots` placeholders, the first `filled` of them holding a prop already.
ZoneFixture MakeZoneDone(TestRuntime& rt, int spots, int filled, bool withToActivate = true,
                         Inventory* inventory = nullptr, bool removeHandItems = false) {
    engine::Scene& scene = rt.Scene();
    ZoneFixture z;
    z.toDisable = &scene.CreateObject("Fence");
    if (withToActivate) {
        z.toActivate = &scene.CreateObject("Flowers", nullptr, false);
        // A scale other than 1 lets a test tell a return to the object's own scale from a return
        // to the default one.
        z.toActivate->GetTransform().SetLocalScale({2, 2, 2});
    }
    // Built switched off, so that the spots, props and settings are all in place before the
    // component first goes live.
    z.node = &scene.CreateObject("Garden", nullptr, false);
    for (int i = 0; i < spots; ++i) {
        engine::SceneObject& spot = scene.CreateObject("Spot " + std::to_string(i), z.node);
        // A spot counts as filled once it has a child. With 3 spots and 2 filled, Spot 0 and Spot
        // 1 get a prop and Spot 2 stays bare.
        if (i < filled) scene.CreateObject("Prop", &spot);
        z.spots.push_back(&spot);
    }
    z.done = &z.node->AddComponent<ZoneDone>();
    z.done->toDisable = z.toDisable;
    z.done->toActivate = z.toActivate;
    z.done->_inventory = inventory;
    z.done->removeHandItems = removeHandItems;
    z.done->type = CollectableTypes::PropsGrass;
    // Must come last: a zone that is already full finishes inside this call, using the fields set
    // above.
    z.node->SetActive(true);
    return z;
}

TEST_F(ZonesTest, AZoneFinishesAtTheFirstLookAfterItsLastDelivery) {
    TestRuntime rt;
    ZoneFixture z = MakeZoneDone(rt, 3, 2);
    // 40 frames at 60 a second outlast the half-second poll, so the zone has been looked at with
    // one spot still empty.
    rt.Frames(40);
    EXPECT_TRUE(z.toDisable->ActiveSelf());
    rt.Scene().CreateObject("Prop", z.spots[2]);
    rt.Frames(31);  // within one poll
    EXPECT_FALSE(z.toDisable->ActiveSelf());
    EXPECT_TRUE(z.toActivate->ActiveSelf());
    // Time for the pop to end. The count below then also shows that no later look finished the
    // zone again.
    rt.Frames(40);
    EXPECT_EQ(z.toActivate->GetTransform().LocalScale(), engine::Vec3(2.0f))
        << "popped back to its own scale";
    EXPECT_EQ(rt->GetTrace().Of("zone_done").size(), 1u);
}

TEST_F(ZonesTest, AFullOrEmptyZoneFinishesAtOnceAndOnlyOnce) {
    struct Case {
        const char* name;
        int spots, filled;
        bool withToActivate;
    };
    // With no spots, none is left to fill, so the zone counts as finished. The third case leaves
    // `toActivate` null, and the finish has to work without it.
    for (const Case c : {Case{"all spots filled", 2, 2, true}, Case{"no spots", 0, 0, true},
                         Case{"nothing to show", 1, 1, false}}) {
        SCOPED_TRACE(c.name);
        TestRuntime rt;
        ZoneFixture z = MakeZoneDone(rt, c.spots, c.filled, c.withToActivate);
        EXPECT_FALSE(z.toDisable->ActiveSelf()) << "finished in the activation itself";
        if (z.toActivate) {
            EXPECT_TRUE(z.toActivate->ActiveSelf());
        }
        // Put back by hand, so that a second finish would show by switching it off again. The 60
        // frames below cover two polls.
        z.toDisable->SetActive(true);
        rt.Frames(60);
        EXPECT_TRUE(z.toDisable->ActiveSelf()) << "no second look after finishing";
        EXPECT_EQ(rt->GetTrace().Of("zone_done").size(), 1u);
    }
}

TEST_F(ZonesTest, AZoneSwitchedOnAgainPlaysItsFinishAgain) {
    TestRuntime rt;
    ZoneFixture z = MakeZoneDone(rt, 1, 1);
    // Undoes the first finish, which happened in MakeZoneDone; otherwise the check below would
    // pass on its leftovers.
    z.toDisable->SetActive(true);
    z.node->SetActive(false);
    z.node->SetActive(true);
    EXPECT_FALSE(z.toDisable->ActiveSelf());
    // One finish from each activation: the first in MakeZoneDone, the second from switching the
    // node off and on.
    EXPECT_EQ(rt->GetTrace().Of("zone_done").size(), 2u);
}

TEST_F(ZonesTest, AFinishedZoneTakesOnlyItsKindOutOfTheStack) {
    // Both runs must end with the chair alone in the stack, whether or not there was grass above
    // it to take.
    for (const bool carryingGrass : {true, false}) {
        SCOPED_TRACE(carryingGrass);
        TestRuntime rt;
        Hero hero = BuildHero(rt, {0, 0, 0}, 0.1f);
        Trash other = MakeTrash(rt, "chair", {20, 0, 20}, 0, 1.0f, CollectableTypes::PropsType2);
        ASSERT_TRUE(hero.inventory->AddCollectable(*other.trash));
        Trash grass = MakeTrash(rt, "grass", {20, 0, 25}, 0, 1.0f, CollectableTypes::PropsGrass);
        if (carryingGrass) {
            ASSERT_TRUE(hero.inventory->AddCollectable(*grass.trash));
        }
        rt.Frames(2);
        // The zone is full from the start, so it finishes within this call and the stack can be
        // checked without running a frame.
        MakeZoneDone(rt, 1, 1, false, hero.inventory, true);
        ASSERT_EQ(hero.inventory->Carried().size(), 1u);
        EXPECT_EQ(hero.inventory->Carried()[0], other.trash);
        EXPECT_TRUE(other.object->ActiveSelf());
        // Carried grass is switched off with the finish. Grass that was never picked up stays
        // active, so the zone takes from the stack and not from the ground.
        EXPECT_EQ(grass.object->ActiveSelf(), !carryingGrass);
    }
}

// `contents[i]` is the child of `piles[i]`; the tests rely on the two lists sharing their order.
struct GroupFixture {
    GroupDoneChecker* checker = nullptr;
    std::vector<engine::SceneObject*> piles;
    std::vector<engine::SceneObject*> contents;
};

GroupFixture MakeGroup(TestRuntime& rt, int piles) {
    engine::Scene& scene = rt.Scene();
    GroupFixture g;
    engine::SceneObject& node = scene.CreateObject("Flower Beds", nullptr, false);
    for (int i = 0; i < piles; ++i) {
        engine::SceneObject& pile = scene.CreateObject("Bed " + std::to_string(i), &node);
        // Piles stand 3 apart along x (0, 3, 6), so a rise that disturbed x as well as y would be
        // noticed.
        pile.GetTransform().SetPosition({static_cast<float>(i) * 3.0f, 0.0f, 0.0f});
        pile.AddComponent<engine::MeshRenderer>();
        // Starts switched off, so finding it active later proves that the checker showed it.
        g.contents.push_back(&scene.CreateObject("Flowers", &pile, false));
        g.piles.push_back(&pile);
    }
    g.checker = &node.AddComponent<GroupDoneChecker>();
    // Switched on only after the piles and the checker are in place, so the checker never runs on
    // a half-built group.
    node.SetActive(true);
    return g;
}

TEST_F(ZonesTest, AFinishedGroupRisesShowsItsContentsAndSinksWithAHapticEach) {
    TestRuntime rt;
    GroupFixture g = MakeGroup(rt, 3);
    rt.Frames(2);
    g.piles[0]->SetActive(false);
    g.piles[1]->SetActive(false);
    // Long enough for a look while one pile of three is still on, which must not finish the group.
    rt.Frames(40);
    EXPECT_TRUE(rt->GetTrace().Of("group_done").empty());
    g.piles[2]->SetActive(false);
    // Stepping frame by frame stops on the very frame of the finish, so the rise below is timed
    // from there. The cap of 31, one frame over half a second, ends the loop if the finish never
    // comes.
    int frames = 0;
    while (rt->GetTrace().Of("group_done").empty() && frames < 31) rt.Frames(1), ++frames;
    ASSERT_EQ(rt->GetTrace().Of("group_done").size(), 1u)
        << "seen at the next look, within half a second";
    for (engine::SceneObject* pile : g.piles) {
        EXPECT_TRUE(pile->ActiveSelf());
        EXPECT_FALSE(pile->GetComponent<engine::MeshRenderer>()->Enabled())
            << "its own look stays hidden";
    }
    // No haptic at the finish itself; the three, one for each pile, have come by the end of the
    // rise.
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Medium), 0);
    rt.Frames(30);  // the rise, 0.5 s
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Medium), 3);
    for (size_t i = 0; i < g.piles.size(); ++i) {
        EXPECT_TRUE(g.contents[i]->ActiveSelf());
        // The loose tolerance allows for the pile being a frame or so away from its peak of 1.
        EXPECT_NEAR(g.piles[i]->GetTransform().Position().y, 1.0f, 0.05f);
        EXPECT_FLOAT_EQ(g.piles[i]->GetTransform().Position().x, static_cast<float>(i) * 3.0f);
    }
    rt.Frames(40);  // the sink
    for (engine::SceneObject* pile : g.piles)
        EXPECT_NEAR(pile->GetTransform().Position().y, 0.0f, 1e-4f);
    // Two more polls' worth of frames; a replay would push the count past 3.
    rt.Frames(60);
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Medium), 3) << "played once";
}

// With no piles, none is still on, so the group is finished. One frame is enough, as the first
// look doesn't wait out the half second, and there is no pile to give a haptic.
TEST_F(ZonesTest, AGroupWithoutChildrenFinishesAtItsFirstLook) {
    TestRuntime rt;
    MakeGroup(rt, 0);
    rt.Frames(1);
    EXPECT_EQ(rt->GetTrace().Of("group_done").size(), 1u);
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Medium), 0);
}

}  // namespace
