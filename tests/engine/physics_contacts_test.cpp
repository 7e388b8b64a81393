// Trigger contacts: who pairs, when enter and leave are reported, and what a
// handler may do while reports are being delivered.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "support/test_runtime.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::SceneObject;
using engine::SphereCollider;
using engine::Vec3;

// Stands in for a navigation agent: makes its object a body and nothing else.
class StandInBody : public engine::Component {
public:
    bool IsBody() const override { return true; }
};

// Writes "<object> enter|leave <other object>" to a log shared by the scene,
// and runs an optional hook after each enter.
class ContactLog : public engine::Behaviour {
public:
    std::vector<std::string>* log = nullptr;
    std::function<void(Collider&)> onEnter;
    bool logStart = false;

protected:
    void Start() override {
        if (logStart) log->push_back(Object().Name() + " start");
    }
    void OnTriggerEnter(Collider& other) override {
        log->push_back(Object().Name() + " enter " + other.Object().Name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override {
        log->push_back(Object().Name() + " leave " + other.Object().Name());
    }
};

class Contacts : public ::testing::Test {
protected:
    engine::Scene& Scene() { return rt.Scene(); }
    engine::PhysicsWorld& World() { return rt->Physics(); }

    // The position is in world space even under a parent. The object gets a ContactLog but no
    // collider and no body, so by itself it cannot take part in a contact.
    SceneObject& Make(const std::string& name, Vec3 position, SceneObject* parent = nullptr) {
        SceneObject& o = Scene().CreateObject(name, parent);
        o.GetTransform().SetPosition(position);
        o.AddComponent<ContactLog>().log = &log;
        return o;
    }
    // Radius and trigger flag are set before the next frame runs, so the physics step sees the
    // finished collider and not its defaults.
    SphereCollider& Sphere(SceneObject& o, float radius, bool trigger) {
        auto& c = o.AddComponent<SphereCollider>();
        c.SetRadius(radius);
        c.SetIsTrigger(trigger);
        return c;
    }
    // A body with a solid sphere, and a trigger box, both at `x` on the x axis.
    SceneObject& Hero(float x) {
        SceneObject& hero = Make("Hero", Vec3(x, 0, 0));
        hero.AddComponent<StandInBody>();
        Sphere(hero, 0.5f, false);
        return hero;
    }
    // The zone has no body of its own. It can therefore pair with a hero, but not with another
    // bodiless object.
    SceneObject& Zone(float x) {
        SceneObject& zone = Make("Zone", Vec3(x, 0, 0));
        auto& box = zone.AddComponent<BoxCollider>();
        box.SetSize(Vec3(2, 2, 2));
        box.SetIsTrigger(true);
        return zone;
    }
    // Empties the log as it returns it, so each expectation covers just what was reported since
    // the previous call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    testing_support::TestRuntime rt;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// [SECTION] Enter and leave

// Either side may be the one that moves.
class ContactWalk : public Contacts, public ::testing::WithParamInterface<bool> {};

TEST_P(ContactWalk, EnterAndLeaveReportOnceEachToBothSides) {
    const bool heroMoves = GetParam();
    SceneObject& hero = Hero(0);
    SceneObject& zone = Zone(10);
    rt.Frames(1);
    // The 80 steps of 0.25 carry the mover 20 units, from 10 short of the other object to 10 past
    // it. A step is much shorter than either volume, so no frame can jump over the overlap.
    for (int i = 1; i <= 80; ++i) {
        const float x = 0.25f * static_cast<float>(i);
        if (heroMoves) {
            hero.GetTransform().SetPosition(Vec3(x, 0, 0));
        } else {
            // The zone goes from 10 to -10, which gives the pair the same distance in each frame
            // as when the hero walks.
            zone.GetTransform().SetPosition(Vec3(10 - x, 0, 0));
        }
        rt.Frames(1);
    }
    // The hero's collider joined first, so its line leads in both variants, whichever side moved.
    EXPECT_EQ(TakeLog(),
              (Log{"Hero enter Zone", "Zone enter Hero", "Hero leave Zone", "Zone leave Hero"}));
    // Ten idle frames would expose a leave or enter that is reported again after the contact has
    // ended.
    rt.Frames(10);
    EXPECT_TRUE(TakeLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Movers, ContactWalk, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? "BodyWalksThrough" : "VolumeSweepsOver";
});

TEST_F(Contacts, AreReportedInTheFrameAfterTheMove) {
    SceneObject& hero = Hero(0);
    Zone(5);
    rt.Frames(2);
    hero.GetTransform().SetPosition(Vec3(5, 0, 0));
    // Setting a position delivers nothing by itself. The report waits for the physics step of the
    // next frame.
    EXPECT_TRUE(TakeLog().empty());
    rt.Frames(1);  // contacts come from the poses at the start of the frame
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));
    // The counter counts contacts and not handler calls: one pair gives two log lines but a single
    // enter.
    EXPECT_EQ(World().LastStepStats().enters, 1);
}

TEST_F(Contacts, GoToEveryLiveBehaviourOfTheObject) {
    SceneObject& hero = Hero(10);
    SceneObject& zone = Zone(0);
    zone.AddComponent<ContactLog>().log = &log;  // a second one, heard too
    auto& off = zone.AddComponent<ContactLog>();
    off.log = &log;
    off.SetEnabled(false);  // a switched-off one hears nothing
    rt.Frames(1);
    hero.GetTransform().SetPosition(Vec3(0));
    rt.Frames(1);
    // The zone's line appears twice, once for each of its two enabled logs. The hero has one log
    // and the zone's third is disabled.
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero", "Zone enter Hero"}));
}

TEST_F(Contacts, FollowTheWorldPoseAndScaleOfParents) {
    SceneObject& hero = Hero(0);
    SceneObject& holder = Scene().CreateObject("Holder");
    holder.GetTransform().SetPosition(Vec3(3, 0, 0));
    SceneObject& ball = Make("Ball", Vec3(0), &holder);
    // Make placed the ball at the world origin, right on the hero. Zeroing the local position puts
    // it on the holder at x = 3 instead, which the next check needs.
    ball.GetTransform().SetLocalPosition(Vec3(0));
    Sphere(ball, 0.5f, true);
    rt.Frames(2);
    EXPECT_TRUE(TakeLog().empty());  // 3 m apart, radii 0.5 + 0.5

    holder.GetTransform().SetLocalScale(Vec3(6, 1, 1));  // the ball's radius grows to 3
    rt.Frames(1);
    // The scaled radius is 0.5 * 6 = 3, taken from the x scale although y and z stay at 1. The
    // ball at x = 3 now reaches back to x = 0, inside the hero's sphere.
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Ball", "Ball enter Hero"}));

    // The ball's own local position is untouched, so the leave can come only from the parent's
    // move. The distance of 10 exceeds 3 + 0.5.
    holder.GetTransform().SetPosition(Vec3(0, 0, 10));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero leave Ball", "Ball leave Hero"}));

    // A long box turned a quarter round about y reaches along z.
    SceneObject& bar = Make("Bar", Vec3(0, 0, 4));
    auto& box = bar.AddComponent<BoxCollider>();
    box.SetSize(Vec3(10, 1, 1));
    box.SetIsTrigger(true);
    rt.Frames(1);
    EXPECT_TRUE(TakeLog().empty());
    // The turn swings the 10 unit length from the x axis onto z, so the bar at z = 4 now reaches
    // the hero at the origin. A test against the unrotated box would miss it.
    bar.GetTransform().SetEulerAngles(Vec3(0, 90, 0));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Bar", "Bar enter Hero"}));
    (void)hero;
}

// [SECTION] Who pairs

struct PairCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    bool firstIsBody;
    bool firstIsTrigger;
    bool secondIsBody;
    bool secondIsTrigger;
    bool secondOnFirstsBody;  // the second collider sits on a child of the first object
    bool pairs;
};

class ContactPairs : public Contacts, public ::testing::WithParamInterface<PairCase> {};

// The table pins three conditions that must hold together: at least one side is a trigger, at
// least one side has a body, and the two colliders do not belong to the same body. A child without
// a body counts as part of its parent's body, while a child with its own body is separate and can
// pair with the parent.
TEST_P(ContactPairs, FollowTheRules) {
    const PairCase& c = GetParam();
    SceneObject& first = Make("First", Vec3(0));
    if (c.firstIsBody) first.AddComponent<StandInBody>();
    Sphere(first, 1.0f, c.firstIsTrigger);
    // The centres are 0.5 apart and the radii add up to 2, so the spheres overlap in all cases.
    // Where no contact is expected, the pairing rules are the reason and not the distance.
    SceneObject& second = Make("Second", Vec3(0.5f, 0, 0), c.secondOnFirstsBody ? &first : nullptr);
    if (c.secondIsBody) second.AddComponent<StandInBody>();
    Sphere(second, 1.0f, c.secondIsTrigger);

    rt.Frames(2);
    // A separate second object ends up 0.4 away, and a child moves along and stays at 0.5. Both
    // still overlap, so a contact wrongly begun anew would show as extra log lines.
    first.GetTransform().SetPosition(Vec3(0.1f, 0, 0));  // moving changes nothing
    rt.Frames(2);
    const Log expected = c.pairs ? Log{"First enter Second", "Second enter First"} : Log{};
    EXPECT_EQ(TakeLog(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactPairs,
    ::testing::Values(PairCase{"BodySolidAndTrigger", true, false, false, true, false, true},
                      PairCase{"BodyTriggerAndTrigger", true, true, false, true, false, true},
                      PairCase{"BodyTriggerAndSolid", true, true, false, false, false, true},
                      PairCase{"TwoBodiesOneTrigger", true, false, true, true, false, true},
                      PairCase{"TwoTriggersWithoutBody", false, true, false, true, false, false},
                      PairCase{"TriggerAndSolidWithoutBody", false, true, false, false, false,
                               false},
                      PairCase{"TwoSolidBodies", true, false, true, false, false, false},
                      PairCase{"SameBodyTriggerOnChild", true, false, false, true, true, false},
                      PairCase{"OwnBodyOnChildPairs", true, false, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Contacts, LayersThatDoNotPairNeverTouch) {
    SceneObject& hero = Hero(0);
    SceneObject& zone = Zone(0);
    auto* heroSphere = hero.GetComponent<SphereCollider>();
    auto* zoneBox = zone.GetComponent<BoxCollider>();
    // The layers are set before the first frame because the two objects already overlap at the
    // origin. Otherwise the contact would begin at once.
    heroSphere->SetLayer(3);
    zoneBox->SetLayer(7);
    // Written as (7, 3) and read back as (3, 7) to show that the order of the two layers does not
    // matter.
    World().SetLayersPair(7, 3, false);
    EXPECT_FALSE(World().LayersPair(3, 7));
    // Unpairing 3 and 7 must leave the other combinations alone, such as layer 3 with itself.
    EXPECT_TRUE(World().LayersPair(3, 3));
    rt.Frames(3);
    EXPECT_TRUE(TakeLog().empty());

    // Pairing the layers again while they overlap begins the contact; unpairing ends it.
    World().SetLayersPair(3, 7, true);
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));
    World().SetLayersPair(3, 7, false);
    rt.Frames(1);
    // Unpairing layers reports a leave to both sides, unlike switching a collider off, which ends
    // the contact silently.
    EXPECT_EQ(TakeLog(), (Log{"Hero leave Zone", "Zone leave Hero"}));

    // Moving a collider to a layer that pairs works the same way.
    zoneBox->SetLayer(4);
    // Layers 3 and 7 are still unpaired here. The enter comes from layer 4, which pairs with 3
    // because nothing has changed that pair.
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));
}

// [SECTION] Switched off mid-contact

struct SwitchCase {
    const char* name;
    // Called with false and then true, twice in one test. Turning back on must restore the
    // overlap, or the second enter does not come.
    std::function<void(SceneObject& hero, SceneObject& zone, bool on)> turn;
};

class ContactSwitch : public Contacts, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ContactSwitch, DropsWithoutLeaveAndEntersAgainWhenBack) {
    SceneObject& hero = Hero(0);
    SceneObject& zone = Zone(0);
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));

    GetParam().turn(hero, zone, false);
    rt.Frames(3);
    EXPECT_TRUE(TakeLog().empty()) << "no leave for a volume switched off";
    GetParam().turn(hero, zone, true);
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));

    // Off and on within one frame is still a new contact.
    GetParam().turn(hero, zone, false);
    // Both calls happen before a step runs, so comparing overlaps from frame to frame would see no
    // change. The fresh enter, with no leave before it, shows that switching off forgets the
    // contact at once.
    GetParam().turn(hero, zone, true);
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone", "Zone enter Hero"}));

    // A contact begun anew after a switch must still end in the ordinary way, with one leave for
    // each side when the two move apart.
    hero.GetTransform().SetPosition(Vec3(20, 0, 0));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero leave Zone", "Zone leave Hero"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContactSwitch,
    ::testing::Values(SwitchCase{"TriggerColliderDisabled",
                                 [](SceneObject&, SceneObject& zone, bool on) {
                                     zone.GetComponent<BoxCollider>()->SetEnabled(on);
                                 }},
                      SwitchCase{"BodyColliderDisabled",
                                 [](SceneObject& hero, SceneObject&, bool on) {
                                     hero.GetComponent<SphereCollider>()->SetEnabled(on);
                                 }},
                      SwitchCase{"TriggerObjectInactive", [](SceneObject&, SceneObject& zone,
                                                             bool on) { zone.SetActive(on); }},
                      SwitchCase{"BodyParentInactive",
                                 [](SceneObject& hero, SceneObject&, bool on) {
                                     // The hero under a parent that is switched off.
                                     SceneObject* parent = hero.Parent();
                                     // The first call finds no parent, creates one and moves the
                                     // hero under it. Later calls find that parent and just toggle
                                     // it, so a single parent serves the whole test.
                                     if (!parent) {
                                         parent = &hero.GetScene().CreateObject("Parent");
                                         hero.GetTransform().SetParent(&parent->GetTransform());
                                     }
                                     parent->SetActive(on);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Handlers that change the world

TEST_F(Contacts, HandlerSwitchingTheOtherOffEndsDeliveryOfThatContact) {
    // As the hero's pick-up does: take the item's volume out on first touch.
    SceneObject& hero = Hero(10);
    // The hero's collider joined before the items, so this hook runs ahead of the item's own
    // report for the same contact.
    hero.GetComponent<ContactLog>()->onEnter = [](Collider& other) { other.SetEnabled(false); };
    std::vector<SceneObject*> items;
    for (int i = 0; i < 3; ++i) {
        SceneObject& item =
            Make("Item" + std::to_string(i), Vec3(0.3f * static_cast<float>(i), 0, 0));
        Sphere(item, 0.25f, true);
        items.push_back(&item);
    }
    rt.Frames(1);
    // At x = 0.3 with radius 0.5 the hero spans -0.2 to 0.8. The items at 0, 0.3 and 0.6 all
    // overlap it, so three contacts begin in one step and the hook runs between their reports.
    hero.GetTransform().SetPosition(Vec3(0.3f, 0, 0));
    rt.Frames(1);
    // The hero hears of each item once; the items, switched off before their turn, hear nothing.
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Item0", "Hero enter Item1", "Hero enter Item2"}));
    // Moving away brings no leave, because each item's contact was dropped when its collider was
    // switched off.
    hero.GetTransform().SetPosition(Vec3(20, 0, 0));
    rt.Frames(2);
    EXPECT_TRUE(TakeLog().empty());
    for (SceneObject* item : items) EXPECT_FALSE(item->GetComponent<SphereCollider>()->InWorld());
}

TEST_F(Contacts, HandlerSwitchingItsOwnObjectOffStopsTheRest) {
    SceneObject& hero = Hero(10);
    Zone(0);
    SceneObject& second = Make("Second", Vec3(0));
    Sphere(second, 0.5f, true);
    // Two contacts begin in the same step. Switching the hero off during the first one cancels the
    // zone's report as well as both reports for Second.
    hero.GetComponent<ContactLog>()->onEnter = [&hero](Collider&) { hero.SetActive(false); };
    rt.Frames(1);
    hero.GetTransform().SetPosition(Vec3(0));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Zone"}));
    rt.Frames(2);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(Contacts, HandlerReparentingTheOtherUnderItselfIsSafe) {
    SceneObject& hero = Hero(10);
    SceneObject& item = Make("Item", Vec3(0));
    Sphere(item, 0.25f, true);
    hero.GetComponent<ContactLog>()->onEnter = [&hero](Collider& other) {
        other.GetTransform().SetParent(&hero.GetTransform());
        // The item now sits 2 above the hero, further than the radii 0.5 + 0.25 reach.
        other.GetTransform().SetLocalPosition(Vec3(0, 2, 0));
    };
    rt.Frames(1);
    hero.GetTransform().SetPosition(Vec3(0));
    rt.Frames(1);
    // The item's collider is still enabled after the move to a new parent, so its own enter is
    // delivered too. Switching it off would have cancelled that report.
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Item", "Item enter Hero"}));
    // Now on the hero's own body: the contact ends and no new one starts.
    rt.Frames(3);
    EXPECT_EQ(TakeLog(), (Log{"Hero leave Item", "Item leave Hero"}));
    // The item has no body of its own, so its collider resolves to the body of the parent it was
    // given in the handler.
    EXPECT_EQ(item.GetComponent<SphereCollider>()->AttachedBody(), &hero);
}

TEST_F(Contacts, HandlerReplacingTheSceneDropsTheReportsLeft) {
    for (int i = 0; i < 3; ++i) Sphere(Make("Item" + std::to_string(i), Vec3(0)), 0.25f, true);
    // A kept-alive body whose handler replaces the level on first touch.
    SceneObject& referee = rt->KeptScene().CreateObject("Referee");
    referee.GetTransform().SetPosition(Vec3(10, 0, 0));
    referee.AddComponent<StandInBody>();
    Sphere(referee, 1.0f, true);
    referee.AddComponent<ContactLog>().log = &log;
    referee.GetComponent<ContactLog>()->onEnter = [this](Collider&) {
        rt->SwapActiveScene(std::make_unique<engine::Scene>(rt.Get(), "Next", -1));
    };
    rt.Frames(1);
    referee.GetTransform().SetPosition(Vec3(0));
    rt.Frames(1);  // the sanitizers catch any report that reaches a destroyed object
    // Item0 joined first and is told first. The swap then happens in the referee's handler, so the
    // contacts with Item1 and Item2, begun in the same step, are not reported.
    EXPECT_EQ(TakeLog(), (Log{"Item0 enter Referee", "Referee enter Item0"}));
    rt.Frames(2);
    EXPECT_TRUE(TakeLog().empty());
    // Only the referee's sphere remains: the items' volumes went with their scene and the new
    // scene has none.
    EXPECT_EQ(World().VolumeCount(), 1u);
}

// [SECTION] Order and cost

// A scene's first frame runs its Start calls before its first contacts (what
// lies against the hero at load has reported itself before he touches it); an
// object made during play still meets its contacts before its Start.
TEST_F(Contacts, ALoadedSceneStartsBeforeItsFirstContactsLaterObjectsAfter) {
    auto level = std::make_unique<engine::Scene>(rt.Get(), "Level", 1);
    auto make = [&](engine::Scene& scene, const std::string& name, bool body) -> SceneObject& {
        SceneObject& o = scene.CreateObject(name);
        if (body) o.AddComponent<StandInBody>();
        Sphere(o, 0.5f, !body);
        auto& contactLog = o.AddComponent<ContactLog>();
        contactLog.log = &log;
        contactLog.logStart = true;
        return o;
    };
    make(*level, "Hero", true);
    make(*level, "Piece", false);
    rt->SwapActiveScene(std::move(level));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(),
              (Log{"Hero start", "Piece start", "Hero enter Piece", "Piece enter Hero"}));

    make(Scene(), "Dropped", false);
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Hero enter Dropped", "Dropped enter Hero", "Dropped start"}));
}

TEST_F(Contacts, ReportsComeInTheOrderTheCollidersJoined) {
    // Builds its own runtime and writes to the log passed in, so the two runs share no state with
    // each other or with the fixture.
    auto run = [](std::vector<std::string>& log) {
        testing_support::TestRuntime rt;
        // The positions are out of order on purpose for the check: sorted by x the items would
        // come as 1, 3, 2, 4, 0, so the expected 0 to 4 can only follow creation.
        const float xs[] = {3.0f, -2.0f, 0.5f, -0.5f, 2.0f};
        for (int i = 0; i < 5; ++i) {
            SceneObject& item = rt.Scene().CreateObject("Item" + std::to_string(i));
            item.GetTransform().SetPosition(Vec3(xs[i], 0, 0));
            item.AddComponent<ContactLog>().log = &log;
            item.AddComponent<SphereCollider>().SetIsTrigger(true);
        }
        SceneObject& hero = rt.Scene().CreateObject("Hero");
        hero.GetTransform().SetPosition(Vec3(0, 0, 50));
        hero.AddComponent<StandInBody>();
        // Radius 4 from the origin covers the furthest item at x = 3, so all five contacts begin
        // in one step. The hero has no ContactLog, which leaves just the items' lines.
        hero.AddComponent<SphereCollider>().SetRadius(4.0f);
        rt.Frames(1);
        hero.GetTransform().SetPosition(Vec3(0));
        rt.Frames(1);
        hero.GetTransform().SetPosition(Vec3(0, 0, 50));
        rt.Frames(1);
    };
    Log first, second;
    run(first);
    run(second);
    EXPECT_EQ(first,
              (Log{"Item0 enter Hero", "Item1 enter Hero", "Item2 enter Hero", "Item3 enter Hero",
                   "Item4 enter Hero", "Item0 leave Hero", "Item1 leave Hero", "Item2 leave Hero",
                   "Item3 leave Hero", "Item4 leave Hero"}));
    EXPECT_EQ(first, second);
}

TEST_F(Contacts, WorkPerFrameFollowsWhatMovesNotHowManyThereAre) {
    // 2,500 idle trigger items and one body walking among them.
    for (int i = 0; i < 2500; ++i) {
        // The items form a 50 by 50 grid with a spacing of 1 and carry no log, so this test reads
        // the step's counters instead.
        SceneObject& item = Scene().CreateObject("Item");
        item.GetTransform().SetPosition(
            Vec3(static_cast<float>(i % 50), 0, static_cast<float>(i / 50)));
        item.AddComponent<SphereCollider>().SetRadius(0.25f);
        item.GetComponent<SphereCollider>()->SetIsTrigger(true);
    }
    SceneObject& hero = Hero(0.5f);
    rt.Frames(3);
    EXPECT_EQ(World().VolumeCount(), 2501u);

    rt.Frames(1);
    EXPECT_EQ(World().LastStepStats().movedVolumes, 0);
    // The hero at x = 0.5 already overlaps the items at x = 0 and x = 1, yet nothing is tested: a
    // contact whose two sides both rest is kept without checking it again.
    EXPECT_EQ(World().LastStepStats().pairTests, 0);

    int enters = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        // The path runs to x = 24.5 midway between the rows z = 0 and z = 1. Both rows are 0.5
        // away, within the reach of 0.5 + 0.25, so items keep entering on both sides.
        hero.GetTransform().SetPosition(Vec3(0.5f + 0.2f * static_cast<float>(frame), 0, 0.5f));
        rt.Frames(1);
        EXPECT_EQ(World().LastStepStats().movedVolumes, 1);
        // The limit stays at a handful although 2,500 items exist. A search through all volumes
        // would break it on the first frame.
        EXPECT_LE(World().LastStepStats().pairTests, 8);
        enters += World().LastStepStats().enters;
    }
    EXPECT_GE(enters, 20);  // it did walk past items
}

// [SECTION] What a moving volume keeps around it

// A zone that drifts a little every frame keeps what lies around it between
// steps; whatever comes into that room by another way must still be met.
struct KeptCase {
    const char* name;
    // Brings the hero (outside the zone, 0.7 m from its side) into it.
    std::function<void(SceneObject& hero)> bringIn;
};

class KeptNeighbours : public Contacts, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptNeighbours, WhatComesNearADriftingVolumeIsStillMet) {
    SceneObject& zone = Zone(0);
    SceneObject& hero = Hero(2.2f);  // its sphere 0.2 m from the zone's side
    float x = 0.0f;
    auto drift = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            x += 0.001f;
            zone.GetTransform().SetPosition(Vec3(x, 0, 0));
            rt.Frames(1);
        }
    };
    drift(5);
    EXPECT_TRUE(TakeLog().empty());
    GetParam().bringIn(hero);
    drift(2);
    // Whichever side joined first hears first.
    Log heard = TakeLog();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (Log{"Hero enter Zone", "Zone enter Hero"}));
    drift(3);
    EXPECT_TRUE(TakeLog().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptNeighbours,
    ::testing::Values(
        // From far away, in one jump.
        KeptCase{"MovedInFromAfar",
                 [](SceneObject& hero) { hero.GetTransform().SetPosition(Vec3(0.5f, 0, 0)); }},
        // Switched off while the zone lists it, switched on again inside.
        KeptCase{"SwitchedOffThenOnInside",
                 [](SceneObject& hero) {
                     hero.SetActive(false);
                     hero.GetTransform().SetPosition(Vec3(0.5f, 0, 0));
                     hero.SetActive(true);
                 }},
        // A second body made inside the zone's room.
        KeptCase{"JoinedInside",
                 [](SceneObject& hero) {
                     SceneObject& other = hero.GetScene().CreateObject("Hero");
                     other.GetTransform().SetPosition(Vec3(0.5f, 0, 0));
                     other.AddComponent<StandInBody>();
                     other.AddComponent<ContactLog>().log = hero.GetComponent<ContactLog>()->log;
                     auto& sphere = other.AddComponent<SphereCollider>();
                     sphere.SetRadius(0.5f);
                 }},
        // Grown from a size that did not reach into a size that does.
        KeptCase{"GrownIntoIt",
                 [](SceneObject& hero) { hero.GetComponent<SphereCollider>()->SetRadius(1.3f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Contacts, AVolumeListedNearAMovingOneMayLeaveForGood) {
    SceneObject& zone = Zone(0);
    std::vector<SceneObject*> heroes;
    for (int i = 0; i < 3; ++i) heroes.push_back(&Hero(2.2f + 0.1f * static_cast<float>(i)));
    for (int frame = 0; frame < 30; ++frame) {
        zone.GetTransform().SetPosition(Vec3(0.001f * static_cast<float>(frame), 0, 0));
        // Each leaves the world in turn while the zone's list still names it.
        if (frame % 10 == 5) heroes[static_cast<size_t>(frame / 10)]->SetActive(false);
        rt.Frames(1);
    }
    EXPECT_TRUE(TakeLog().empty());
    heroes[0]->GetTransform().SetPosition(Vec3(0, 0, 0));
    heroes[0]->SetActive(true);
    zone.GetTransform().SetPosition(Vec3(0, 0, 0));
    rt.Frames(1);
    EXPECT_EQ(TakeLog(), (Log{"Zone enter Hero", "Hero enter Zone"}));
}

// [SECTION] The mover's capsule

TEST_F(Contacts, TheMoversCapsuleIsTheBodysSolidSide) {
    SceneObject& hero = Make("Hero", Vec3(-3, 0, 0));
    // No StandInBody or sphere is added: the mover serves as both the body and the solid collider.
    auto& mover = hero.AddComponent<engine::CharacterMover>();
    SceneObject& zone = Zone(0);
    Collider* seen = nullptr;
    zone.GetComponent<ContactLog>()->onEnter = [&seen](Collider& other) { seen = &other; };
    rt.Frames(1);
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.1 take the hero from x = -3 to about 3, right through the zone. A
        // trigger does not block the mover, or the leave would not come.
        mover.Move(Vec3(0.1f, 0, 0));
        rt.Frames(1);
    }
    EXPECT_EQ(TakeLog(),
              (Log{"Hero enter Zone", "Zone enter Hero", "Hero leave Zone", "Zone leave Hero"}));
    // The collider handed to the zone's handler is the mover component itself, not a separate
    // helper shape.
    EXPECT_EQ(seen, &mover);
    EXPECT_EQ(mover.AttachedBody(), &hero);
}

}  // namespace
