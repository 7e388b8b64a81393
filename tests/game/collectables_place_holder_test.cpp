// Placeholders: a pile that completes once, spots that a prop fills for good,
// and the faults of a scene that the game logs and survives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/graphics/mesh_renderer.h"
#include "game/collectables/multiple_place_holder.h"
#include "game/progress/collectables_observer.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using testing_support::TestRuntime;
using Tidyrow::Scripts::Environment::MultiplePlaceHolder;

// Delivers items straight to placeholders through Place, with no hero involved, and checks what
// the placeholder does with them. Each case builds its own TestRuntime, puts a placeholder into
// its scene, and reads the state at once and again after some frames, since a finished look grows
// over time. MakePile wires a pile while its object is still switched off and then activates it.
// Errors counts matching error lines in the trace, which lets a test tell a fault that is logged
// once from one that repeats.
class PlaceHolderTest : public CarryTest {
protected:
    // Adds each comparison as 0 or 1. The message matches on any part of its text, and lines of
    // other levels do not count. The trace is cumulative, so a result that stays at 1 later in a
    // test means that no second line was added.
    static int Errors(TestRuntime& rt, const std::string& containing) {
        int n = 0;
        for (const auto& line : rt->GetTrace().Of("log"))
            n += line["level"] == "error" &&
                 line["message"].get<std::string>().find(containing) != std::string::npos;
        return n;
    }
};

// Borrowed pointers into the runtime's scene. They are good only while that TestRuntime lives, so
// each test declares the runtime first.
struct Pile {
    MultiplePlaceHolder* pile = nullptr;
    engine::SceneObject* view = nullptr;
    engine::SceneObject* counter = nullptr;
    engine::ParticleBurst* particles = nullptr;
};

Pile MakePile(TestRuntime& rt, int needed) {
    Pile p;
    p.view = &rt.Scene().CreateObject("Finished Look");
    // A scale other than 1 shows that the look grows back to its own size and not to a fixed 1.
    p.view->GetTransform().SetLocalScale({2, 2, 2});
    p.counter = &rt.Scene().CreateObject("Counter");
    p.pile = &MakePlaceHolder<MultiplePlaceHolder>(
        rt, "pile", {5, 0, 5}, CollectableTypes::PropsGrass, {1.5f, 2, 1.5f}, false);
    p.particles = &p.pile->Object().AddComponent<engine::ParticleBurst>();
    p.pile->_particleSystem = p.particles;
    p.pile->observer = p.counter;
    p.pile->placeViewGO = p.view;
    p.pile->resourcesNecessaryNumber = needed;
    // Activation comes last, so that the pile finds its view, counter, particles and number
    // already set. The view is hidden by the time this function returns.
    p.pile->Object().SetActive(true);
    return p;
}

TEST_F(PlaceHolderTest, APileNeedingOneOrLessCompletesOnItsFirstDelivery) {
    // One delivery already brings the count to 1, so with 0 needed a test for an exact match would
    // never succeed. Both numbers have to complete on the first delivery.
    for (const int needed : {0, 1}) {
        SCOPED_TRACE(needed);
        TestRuntime rt;
        Pile p = MakePile(rt, needed);
        EXPECT_FALSE(p.view->ActiveSelf());
        Trash t = MakeTrash(rt, "g", {0, 0, 0}, 0, 1.0f, CollectableTypes::PropsGrass);
        const int light = rt->GetHaptics().Count(engine::HapticImpact::Light);
        p.pile->Place(*t.trash);
        EXPECT_FALSE(p.pile->isPlaceHolderUsable);
        EXPECT_FALSE(p.pile->Object().ActiveSelf());
        EXPECT_TRUE(p.view->ActiveSelf());
        // The view is switched on inside Place but starts from nothing; the growth happens in the
        // frames that follow.
        EXPECT_EQ(p.view->GetTransform().LocalScale(), engine::Vec3(0.0f));
        EXPECT_EQ(p.particles->PlayCount(), 1);
        EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Light), light + 1);
        EXPECT_TRUE(t.object->ActiveSelf()) << "the pile leaves the delivered item alone";
        // At 60 frames a second this is about 1.17 s, which leaves some margin past the end of the
        // animation.
        rt.Frames(70);  // animationTime, 1 s
        EXPECT_EQ(p.view->GetTransform().LocalScale(), engine::Vec3(2.0f));
        EXPECT_EQ(p.counter->GetTransform().LocalScale(), engine::Vec3(0.0f));
    }
}

TEST_F(PlaceHolderTest, APileCompletesExactlyOnce) {
    TestRuntime rt;
    Pile p = MakePile(rt, 3);
    Trash t = MakeTrash(rt, "g", {0, 0, 0}, 0, 1.0f, CollectableTypes::PropsGrass);
    p.pile->Place(*t.trash);
    // The same piece is handed over again and counts again: the pile counts deliveries, not
    // different items. Two of three leave it open.
    p.pile->Place(*t.trash);
    EXPECT_TRUE(p.pile->isPlaceHolderUsable);
    EXPECT_TRUE(p.pile->Object().ActiveSelf());
    EXPECT_EQ(p.particles->PlayCount(), 0);
    p.pile->Place(*t.trash);
    EXPECT_FALSE(p.pile->Object().ActiveSelf());
    // A third of a second, so the look is only partly grown when the extra delivery comes.
    rt.Frames(20);
    // Only code can still reach it; the completion does not play again from a half-grown look.
    const int haptics = rt->GetHaptics().TotalCount();
    p.pile->Place(*t.trash);
    // Still the one burst from the third delivery. This and the haptic total rule out a replay,
    // since the look would reach full size by the end of the test either way.
    EXPECT_EQ(p.particles->PlayCount(), 1);
    EXPECT_EQ(rt->GetHaptics().TotalCount(), haptics);
    rt.Frames(70);
    EXPECT_EQ(p.view->GetTransform().LocalScale(), engine::Vec3(2.0f));
}

TEST_F(PlaceHolderTest, APropSpotIsFilledForGoodOnlyByADeliveryThatStaysUnderIt) {
    for (const bool childStays : {false, true}) {
        SCOPED_TRACE(childStays);
        TestRuntime rt;
        auto& spot =
            MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {5, 0, 5}, CollectableTypes::PropsType2);
        auto& marker = spot.Object().AddComponent<engine::MeshRenderer>();
        Trash prop = MakeTrash(rt, "prop", {0, 0, 0}, 0, 1.0f, CollectableTypes::PropsType2);
        // Parenting the prop to the spot beforehand stands for a delivery that remains there.
        // Without it the same Place call leaves the spot open, with its collider and marker still
        // enabled.
        if (childStays) prop.object->GetTransform().SetParent(&spot.GetTransform());
        spot.Place(*prop.trash);
        EXPECT_EQ(spot.isPlaceHolderUsable, !childStays);
        EXPECT_EQ(spot.Object().GetComponent<engine::BoxCollider>()->Enabled(), !childStays);
        EXPECT_EQ(marker.Enabled(), !childStays);
    }
}

TEST_F(PlaceHolderTest, APlaceholderWithoutATriggerVolumeIsLoggedAndTheGameGoesOn) {
    TestRuntime rt;
    // Created switched off, so that the collider and the placeholder are both present when the
    // object wakes.
    engine::SceneObject& object = rt.Scene().CreateObject("Lonely Bin", nullptr, false);
    object.AddComponent<engine::BoxCollider>();  // solid: the hero bumps into it but never hands
                                                 // anything over
    object.AddComponent<SinglePlaceHolder>();
    object.SetActive(true);
    // Read before any frame has run: the fault is reported during activation itself.
    EXPECT_EQ(Errors(rt, "'Lonely Bin' has no trigger volume"), 1);
    rt.Frames(3);
}

TEST_F(PlaceHolderTest, APlaceholderOutsideEveryZoneLogsOnceAndCountsNothing) {
    TestRuntime rt;
    auto& spot =
        MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {5, 0, 5}, CollectableTypes::PropsGrass);
    spot.AddCollectableToObserver(CollectableTypes::PropsGrass);
    // The second call has no zone either, but must not add a second line.
    spot.AddCollectableToObserver(CollectableTypes::PropsGrass);
    EXPECT_EQ(Errors(rt, "belongs to no zone"), 1);

    engine::SceneObject& zone = rt.Scene().CreateObject("Zone");
    auto& observer = zone.AddComponent<Tidyrow::Scripts::Observer::CollectablesObserver>();
    spot.Initialize(&observer);
    EXPECT_EQ(spot.CollectablesObserver1(), &observer);
    spot.AddCollectableToObserver(CollectableTypes::PropsGrass);
    // Once an observer is set the call finds its zone, so the total stays at the one line from
    // before.
    EXPECT_EQ(Errors(rt, "belongs to no zone"), 1);
}

}  // namespace
