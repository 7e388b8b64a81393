// The hero's detection: items walked into go onto the stack; placeholders
// walked into are served by a hand-over routine until the hero walks out.
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "game/collectables/collectable_props.h"
#include "game/collectables/i_collectable.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::Scripts::Collectables::CollectableProps;
using Tidyrow::Scripts::Collectables::ICollectable;
using Tidyrow::Scripts::Environment::PlaceHolder;

// Teleports the hero instead of walking him, so that a contact begins or ends in a chosen frame.
// Contacts are found while a frame runs, so each teleport is followed by at least one frame. The
// stack and the "deliver" lines of the trace then tell what was picked up or handed over. Where
// only the hand-over matters, items are put on the stack directly, without a contact.
class DetectionTest : public CarryTest {
protected:
    static void Teleport(Hero& hero, engine::Vec3 position) {
        hero.plot.hero->GetTransform().SetPosition(position);
    }

    // Game times of the frames that delivered an item.
    static std::vector<double> DeliveryTimes(TestRuntime& rt) {
        std::vector<double> times;
        for (const auto& line : rt->GetTrace().Of("deliver"))
            times.push_back(line["t"].get<double>());
        return times;
    }
};

// An item the stack may never take.
class SpentItem : public engine::Behaviour, public ICollectable {
public:
    // Its type is ordinary trash, which an empty stack accepts, so this answer is the only ground
    // for leaving the item alone.
    bool IsUsable() const override { return false; }
    Tidyrow::Scripts::Collectables::CollectableTypes Type() const override {
        return CollectableTypes::Trash;
    }
    engine::Transform& Transform() const override { return GetTransform(); }
    float Diameter() const override { return 1.0f; }
    // Counted, so that a call would show even if the item never reached the stack.
    void Collect() override { ++collected; }
    void Use(PlaceHolder&) override {}
    int collected = 0;
};

TEST_F(DetectionTest, WalkingIntoTrashPutsItOnTheStackAndSwitchesItsVolumeOff) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Trash t = MakeTrash(rt, "t", {0, 0.5f, 4});
    // A look from 4 units away first, to show that the later pick-up comes from the contact.
    rt.Frames(2);
    EXPECT_TRUE(hero.inventory->Carried().empty());
    Teleport(hero, {0, 0, 4});
    rt.Frames(1);
    ASSERT_EQ(hero.inventory->Carried().size(), 1u);
    // With its volume off, a carried item cannot be detected a second time.
    EXPECT_FALSE(t.volume->Enabled());
}

// With the default interval the first piece goes at once and the tenth 0.9 s
// later; the routine then keeps running with nothing to do.
TEST_F(DetectionTest, TheBinTakesOnePieceAtOnceAndTheRestEveryTenthOfASecond) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {8, 0, 0}, CollectableTypes::Any);
    for (int i = 0; i < 10; ++i)
        hero.inventory->AddCollectable(*MakeTrash(rt, "t" + std::to_string(i), {-3, 0, 3}).trash);
    rt.Frames(3);
    Teleport(hero, {8, 0, 0});
    rt.Frames(1);
    // Read after the frame that made the contact, so it is that frame's time and the first
    // delivery has to carry the same one.
    const double contact = rt->GetTime().Elapsed();
    rt.Frames(90);
    const std::vector<double> times = DeliveryTimes(rt);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_NEAR(times.front(), contact, 1e-6);
    // Ten pieces have nine gaps of 0.1 s, hence 0.9 s. A delivery can only fall on a frame, so the
    // sum may be off by one frame of 1/60 s.
    EXPECT_NEAR(times.back() - times.front(), 0.9, 1.0 / 60 + 1e-6);
    EXPECT_TRUE(hero.inventory->Carried().empty());
    // An empty stack does not end the service; walking out does.
    EXPECT_TRUE(hero.detection->IsServing());

    Teleport(hero, {-8, 0, 0});
    rt.Frames(1);
    EXPECT_FALSE(hero.detection->IsServing());
}

TEST_F(DetectionTest, OtherPlaceholdersAreServedAtTheSlowerInterval) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    // A placeholder for one type instead of Any, which is what selects the slower interval.
    MakePlaceHolder<SinglePlaceHolder>(rt, "drop", {8, 0, 0}, CollectableTypes::Trash);
    for (int i = 0; i < 3; ++i)
        hero.inventory->AddCollectable(*MakeTrash(rt, "t" + std::to_string(i), {-3, 0, 3}).trash);
    Teleport(hero, {8, 0, 0});
    rt.Frames(40);
    const std::vector<double> times = DeliveryTimes(rt);
    ASSERT_EQ(times.size(), 3u);
    // Three pieces have two gaps, so 0.3 s in all means 0.15 s each, against 0.1 s at the bin.
    EXPECT_NEAR(times[2] - times[0], 0.3, 1.0 / 60 + 1e-6);
}

// Entering a second placeholder while inside the first serves the second;
// leaving the first then ends the service of the second.
TEST_F(DetectionTest, LeavingAnyPlaceholderEndsTheService) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    // Each zone is 3 wide and the centres lie 2 apart: the first covers x from 6.5 to 9.5, the
    // second from 8.5 to 11.5.
    MakePlaceHolder<SinglePlaceHolder>(rt, "first", {8, 0, 0}, CollectableTypes::PropsGrass,
                                       {3, 2, 3});
    MakePlaceHolder<SinglePlaceHolder>(rt, "second", {10, 0, 0}, CollectableTypes::PropsGrass,
                                       {3, 2, 3});
    std::vector<Trash> grass;
    for (int i = 0; i < 4; ++i) {
        grass.push_back(MakeTrash(rt, "g" + std::to_string(i), {-3, 0, 3}, 0, 1.0f,
                                  CollectableTypes::PropsGrass));
        // Four pieces for two expected deliveries, so the stack cannot run empty and the end of
        // the service must come from leaving a zone.
        hero.inventory->AddCollectable(*grass.back().trash);
    }
    Teleport(hero, {7, 0, 0});  // inside the first only
    rt.Frames(1);
    Teleport(hero, {9, 0, 0});  // inside both
    rt.Frames(1);
    Teleport(hero, {10.5f, 0, 0});  // out of the first, still in the second
    rt.Frames(1);
    const auto delivers = rt->GetTrace().Of("deliver");
    // Each entry hands over one piece at once. The single frames in between are far shorter than
    // the interval, so no second piece follows.
    ASSERT_EQ(delivers.size(), 2u);
    EXPECT_EQ(delivers[0]["placeholder"], "first");
    EXPECT_EQ(delivers[1]["placeholder"], "second");
    EXPECT_FALSE(hero.detection->IsServing());
    // Half a second would be enough for three more pieces at 0.15 s. None goes, although the hero
    // still stands in the second zone.
    rt.Frames(30);
    EXPECT_EQ(rt->GetTrace().Of("deliver").size(), 2u);
}

TEST_F(DetectionTest, ADecorationSpotTakesOnlyTheBoxCollectedLast) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    auto& spot = MakePlaceHolder<SinglePlaceHolder>(
        rt, "spot", {8, 0, 0}, CollectableTypes::PropsDecoration, {1.5f, 2, 1.5f}, false);
    // The spot was created inactive, so its index is in place before it comes to life.
    spot.index = 2;
    spot.Object().SetActive(true);
    Trash box = MakeTrash(rt, "box", {-3, 0, 3}, 0, 1.0f, CollectableTypes::PropsDecoration);
    CollectableProps::OnCollectedDecorProps.Raise(2);  // the matching box was opened earlier...
    hero.inventory->AddCollectable(*box.trash);
    CollectableProps::OnCollectedDecorProps.Raise(3);  // ...but another one since
    EXPECT_EQ(hero.detection->TempDecorItemIndex(), 3);
    Teleport(hero, {8, 0, 0});
    // A third of a second spans two intervals, so the box is really refused and not merely waiting
    // its turn.
    rt.Frames(20);
    EXPECT_EQ(hero.inventory->Carried().size(), 1u);

    // The last opened box matches the spot's index 2 again. The hero steps out and back in, so
    // that a new contact starts the service.
    CollectableProps::OnCollectedDecorProps.Raise(2);
    Teleport(hero, {-8, 0, 0});
    rt.Frames(1);
    Teleport(hero, {8, 0, 0});
    rt.Frames(1);
    EXPECT_TRUE(hero.inventory->Carried().empty());
}

// A refused item stays where it lies and is taken when the hero comes back with room.
TEST_F(DetectionTest, ARefusedItemStaysDetectable) {
    struct Case {
        // Two grounds for refusal: a stack of capacity 1 that is already full, and a stack that
        // holds props and takes no trash although four of its five places are free.
        const char* name;
        int capacity;
        CollectableTypes carried;
    };
    for (const Case c : {Case{"full stack", 1, CollectableTypes::Trash},
                         Case{"carrying props", 5, CollectableTypes::PropsGrass}}) {
        SCOPED_TRACE(c.name);
        TestRuntime rt;
        Hero hero = BuildHero(rt, {0, 0, 0}, 0.8f, c.capacity);
        // Accepts the type carried in this row, so that the same hand-over empties the stack in
        // both.
        MakePlaceHolder<SinglePlaceHolder>(rt, "drop", {-8, 0, 0}, c.carried);
        hero.inventory->AddCollectable(
            *MakeTrash(rt, "carried", {3, 0, 3}, 0, 1.0f, c.carried).trash);
        Trash lying = MakeTrash(rt, "lying", {0, 0.5f, 6});
        Teleport(hero, {0, 0, 6});
        rt.Frames(2);
        EXPECT_EQ(hero.inventory->Carried().size(), 1u);
        // The volume has to stay on, or the second visit could not detect the item. No parent
        // means that it was not attached to the stack either.
        EXPECT_TRUE(lying.volume->Enabled());
        EXPECT_EQ(lying.object->GetTransform().Parent(), nullptr);

        Teleport(hero, {-8, 0, 0});  // hand the carried item over
        rt.Frames(2);
        ASSERT_TRUE(hero.inventory->Carried().empty());
        Teleport(hero, {0, 0, 6});
        rt.Frames(2);
        ASSERT_EQ(hero.inventory->Carried().size(), 1u);
        // Compares the pointer, so it must be the very piece refused before and not just any item.
        EXPECT_EQ(hero.inventory->Carried()[0], lying.trash);
    }
}

TEST_F(DetectionTest, AnItemThatIsNoLongerUsableIsIgnored) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    engine::SceneObject& object = rt.Scene().CreateObject("spent");
    object.GetTransform().SetPosition({0, 0.5f, 5});
    auto& volume = object.AddComponent<engine::SphereCollider>();
    // A trigger volume like those of the real items, so the hero does touch it and the refusal is
    // not just a missed contact.
    volume.SetIsTrigger(true);
    auto& spent = object.AddComponent<SpentItem>();
    Teleport(hero, {0, 0, 5});
    rt.Frames(2);
    EXPECT_TRUE(hero.inventory->Carried().empty());
    EXPECT_EQ(spent.collected, 0);
    // An ignored item is left untouched: it is not collected, and its volume is not switched off.
    EXPECT_TRUE(volume.Enabled());
}

}  // namespace
