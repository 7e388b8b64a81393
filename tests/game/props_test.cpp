// Props: plain props and decoration boxes from pick-up to their spot, the
// decoration list that runs dry, the spawner that fills its points over time,
// and the stage scenery that swaps in step by step.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/template_pool.h"
#include "game/collectables/collectable_on_hand_scale.h"
#include "game/collectables/collectable_props.h"
#include "game/collectables/decor_props_list.h"
#include "game/environment/level_environment.h"
#include "game/foundation/prefs_constants.h"
#include "game/progress/level_progress.h"
#include "game/spawner/props_spawner.h"
#include "support/carry_plot.h"

namespace {

using namespace carry_fixture;
using engine::Vec3;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Collectables::CollectableOnHandScale;
using Tidyrow::Scripts::Collectables::CollectableProps;
using Tidyrow::Scripts::Environment::DecorPropsList;
using Tidyrow::Scripts::Environment::LevelEnvironment;
using Tidyrow::Scripts::Environment::PropsSpawner;
using Tidyrow::Scripts::Observer::LevelProgress;

// The tolerance of 0.0001 is a tenth of the 0.001 step by which the spawner shifts its props, so
// the position checks below can still tell a shifted prop from an unshifted one.
bool Near(Vec3 a, Vec3 b) {
    return glm::length(a - b) < 1e-4f;
}

// A template that cannot be loaded fails the test here with the path, the reason and the first
// problem found, and the null pointer is still returned, so the caller carries on with an empty
// reference.
std::shared_ptr<const engine::Template> Tmpl(TestRuntime& rt, const std::string& path) {
    engine::Problems problems;
    std::string whyNot;
    auto t = engine::UseTemplate(path, rt->Scenes().GetAssets(), problems, whyNot);
    EXPECT_NE(t, nullptr) << path << ": " << whyNot
                          << (problems.empty() ? "" : problems[0].ToString());
    return t;
}

engine::TemplateRef Ref(TestRuntime& rt, const std::string& path) {
    return {path, Tmpl(rt, path)};
}

// Both conditions must hold, so a message with the same words at another level is not counted. A
// result of 1 therefore also proves that the error was not repeated.
int Errors(TestRuntime& rt, const std::string& containing) {
    int n = 0;
    for (const auto& line : rt->GetTrace().Of("log"))
        n += line["level"] == "error" &&
             line["message"].get<std::string>().find(containing) != std::string::npos;
    return n;
}

// A plain prop at the origin, built off and switched on as a load would.
CollectableProps& MakeProp(TestRuntime& rt, CollectableTypes type, Vec3 scale = Vec3(1.0f),
                           const Vec3* onHand = nullptr) {
    // Scale, kind and on-hand pose are set while the object is off, so the prop finds them in
    // place when it is switched on. A null onHand leaves the on-hand component out altogether,
    // which is a different case from one with a zero scale.
    engine::SceneObject& o = rt.Scene().CreateObject("Prop", nullptr, false);
    o.GetTransform().SetLocalScale(scale);
    auto& prop = o.AddComponent<CollectableProps>();
    prop.collectableType = type;
    if (onHand) o.AddComponent<CollectableOnHandScale>().onHandScale = *onHand;
    o.SetActive(true);
    return prop;
}

DecorPropsList& MakeList(TestRuntime& rt, const std::vector<std::pair<std::string, int>>& entries) {
    engine::SceneObject& o = rt.Scene().CreateObject("Decorations", nullptr, false);
    auto& list = o.AddComponent<DecorPropsList>();
    // Each template is loaded now and paired with the index its box will take on when it opens. An
    // empty list of entries is allowed and gives a list that has run dry from the start.
    for (const auto& [path, index] : entries)
        list.decorObjectsList.push_back({Ref(rt, path), index});
    o.SetActive(true);
    return list;
}

CollectableProps& MakeBox(TestRuntime& rt, DecorPropsList* list, Vec3 scale = Vec3(1.0f)) {
    engine::SceneObject& o = rt.Scene().CreateObject("Box", nullptr, false);
    o.GetTransform().SetLocalScale(scale);
    o.AddComponent<engine::MeshRenderer>();
    engine::SceneObject& burst = rt.Scene().CreateObject("Burst", &o);
    auto& prop = o.AddComponent<CollectableProps>();
    prop.collectableType = CollectableTypes::PropsDecoration;
    // Only a starting value: opening the box replaces it with the index of the entry it draws, so
    // tests that use other indices can tell the two apart.
    prop.index = 1;
    prop.collectParticles = &burst.AddComponent<engine::ParticleBurst>();
    // May be null, which makes a box that has no list to draw a decoration from.
    prop.SetPropsList(list);
    o.SetActive(true);
    return prop;
}

class PropsTest : public CarryTest {
protected:
    // The subscribed lambda counts through this, so the subscription is ended before any part of
    // the fixture is torn down.
    ~PropsTest() override { rtUses.Reset(); }
    // Counts the uses level progress hears.
    void HearUses() {
        // Starts the count afresh, so a test that loops over cases can call this once per case;
        // the assignment below replaces the earlier subscription instead of adding a second one,
        // which would count double.
        uses = 0;
        rtUses =
            LevelProgress::OnIncreaseItemUseAmount.Subscribe([this](CollectableTypes) { ++uses; });
    }
    int uses = 0;
    engine::Subscription rtUses;
};

// [SECTION] Plain props

TEST_F(PropsTest, APlainPropTakesItsOnHandScaleOnlyWhenItHasANonZeroOne) {
    // The prop starts at scale 2. With no pose, or with a zero one, it has to stay at 2, since a
    // zero taken literally would make it vanish in the hand; only the 0.5 pose changes it.
    // TempScale has to agree with the scale carried.
    const Vec3 half(0.5f), zero(0.0f);
    struct Case {
        const char* name;
        const Vec3* onHand;
        Vec3 expected;
    } cases[] = {{"no on-hand pose", nullptr, Vec3(2.0f)},
                 {"zero on-hand scale", &zero, Vec3(2.0f)},
                 {"on-hand scale", &half, half}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRuntime rt;
        CollectableProps& prop = MakeProp(rt, CollectableTypes::PropsGrass, Vec3(2.0f), c.onHand);
        int raised = 0;
        auto sub = CollectableProps::OnCollectedDecorProps.Subscribe([&](int) { ++raised; });
        prop.Collect();
        EXPECT_TRUE(Near(prop.GetTransform().LocalScale(), c.expected));
        EXPECT_TRUE(Near(prop.TempScale(), c.expected));
        EXPECT_EQ(raised, 0) << "a plain prop raises nothing";
    }
}

TEST_F(PropsTest, APlainPropSettlesOnItsSpotAndAZeroSpotScaleMeansItsCarriedScale) {
    for (const Vec3 spotScale : {Vec3(0.0f), Vec3(1.5f)}) {
        SCOPED_TRACE(spotScale.x);
        TestRuntime rt;
        HearUses();
        // Differs from the prop's own scale of 1 and from the spot's 1.5, so the final scale shows
        // which of the three was used.
        const Vec3 onHand(0.6f);
        CollectableProps& prop = MakeProp(rt, CollectableTypes::PropsGrass, Vec3(1.0f), &onHand);
        prop.GetTransform().SetPosition({3, 0, 0});
        auto& spot =
            MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {0, 0, 5}, CollectableTypes::PropsGrass);
        spot.position = {0, 0.2f, 0};
        spot.rotation = {0, 90, 0};
        spot.scale = spotScale;
        prop.Collect();
        // The parent changes and the use is counted within this call; only the movement to the
        // spot's pose takes frames. Collect has to come first, as it settles the carried scale
        // that a zero spot scale falls back on.
        prop.Use(spot);
        EXPECT_EQ(prop.Transform().Parent(), &spot.GetTransform());
        EXPECT_FALSE(prop.IsUsable());
        EXPECT_FALSE(spot.isPlaceHolderUsable) << "the spot is filled for good";
        EXPECT_EQ(uses, 1);
        // Thirty frames are half a second at 60 a second, twice the drop time.
        rt.Frames(30);  // dropAnimTime, 0.25 s
        const Vec3 expected = spotScale.x == 0.0f ? onHand : spotScale;
        EXPECT_TRUE(Near(prop.GetTransform().LocalScale(), expected));
        EXPECT_TRUE(Near(prop.GetTransform().LocalPosition(), {0, 0.2f, 0}));
        // The spot stands at (0, 0, 5) and the prop 0.2 above it in the spot's own space, which
        // gives (0, 0.2, 5) in the world.
        EXPECT_TRUE(Near(prop.GetTransform().Position(), {0, 0.2f, 5}));
    }
}

TEST_F(PropsTest, APropHandedToTheBinIsNeitherCountedNorReportedAndEndsUnderTheBin) {
    TestRuntime rt;
    HearUses();
    CollectableProps& prop = MakeProp(rt, CollectableTypes::PropsGrass);
    // A placeholder of kind Any plays the bin. Compared with a spot, it raises no use and switches
    // the prop off at once, yet becomes its parent only later, which is why the parent is checked
    // both before and after the frames.
    auto& bin = MakePlaceHolder<SinglePlaceHolder>(rt, "bin", {0, 0, 4}, CollectableTypes::Any);
    prop.Collect();
    prop.Use(bin);
    EXPECT_FALSE(prop.Object().ActiveSelf()) << "the bin switches it off at once";
    EXPECT_EQ(uses, 0);
    EXPECT_EQ(Errors(rt, "belongs to no zone"), 0) << "the bin is asked to count nothing";
    EXPECT_NE(prop.Transform().Parent(), &bin.GetTransform());
    rt.Frames(30);
    EXPECT_EQ(prop.Transform().Parent(), &bin.GetTransform());
    EXPECT_FALSE(prop.Object().ActiveSelf());
}

// [SECTION] Decoration boxes

TEST_F(PropsTest, ABoxOpensIntoItsDecorationAndRaisesTheIndexAtOnce) {
    TestRuntime rt;
    // The entry's index 7 differs from the 1 that MakeBox gives the box, so the raised value can
    // only have come from the list.
    DecorPropsList& list = MakeList(rt, {{"templates/props/gnome.json", 7}});
    CollectableProps& box = MakeBox(rt, &list, Vec3(2.0f));
    std::vector<int> raised;
    auto sub =
        CollectableProps::OnCollectedDecorProps.Subscribe([&](int i) { raised.push_back(i); });
    // The draw is complete within this call: the entry leaves the list, the index is raised and
    // the decoration is created under the box, still hidden. Only the visible opening takes
    // frames.
    box.Collect();
    EXPECT_EQ(raised, std::vector<int>{7});
    EXPECT_EQ(box.Index(), 7);
    EXPECT_TRUE(list.decorObjectsList.empty());
    ASSERT_NE(box.myDecoration, nullptr);
    engine::SceneObject& gnome = *box.myDecoration;
    EXPECT_EQ(gnome.Parent(), &box.Object());
    EXPECT_FALSE(gnome.ActiveSelf()) << "hidden until the box has shrunk";
    EXPECT_TRUE(Near(gnome.GetTransform().LocalScale(), Vec3(0.6f)));
    EXPECT_TRUE(Near(gnome.GetTransform().LocalPosition(), {0, 0.1f, 0}));

    // 33 frames are 0.55 s, just past the shrink. At that point the box's mesh gives way to the
    // decoration, and another 33 frames bring the box object back to its starting scale of 2.
    rt.Frames(33);  // the 0.5 s shrink
    EXPECT_TRUE(gnome.ActiveSelf());
    EXPECT_FALSE(box.Object().GetComponent<engine::MeshRenderer>()->Enabled());
    EXPECT_EQ(box.CollectParticles()->PlayCount(), 1);
    EXPECT_EQ(box.CollectParticles()->Object().Parent(), nullptr)
        << "the burst stays where the box opened";
    rt.Frames(33);
    EXPECT_TRUE(Near(box.GetTransform().LocalScale(), Vec3(2.0f)));
}

TEST_F(PropsTest, ADecorationOnItsSpotHidesTheSpotsFirstChildAndTakesTheSpotScaleUnchanged) {
    for (const bool hadChild : {false, true}) {
        SCOPED_TRACE(hadChild);
        TestRuntime rt;
        DecorPropsList& list = MakeList(rt, {{"templates/props/gnome.json", 2}});
        CollectableProps& box = MakeBox(rt, &list);
        // Built off, so that the marker child, the index and the scale are all in place before the
        // spot is switched on.
        auto& spot = MakePlaceHolder<SinglePlaceHolder>(
            rt, "spot", {4, 0, 0}, CollectableTypes::PropsDecoration, {1.5f, 2, 1.5f}, false);
        engine::SceneObject* marker =
            hadChild ? &rt.Scene().CreateObject("Marker", &spot.Object()) : nullptr;
        // Matches the index of the list's only entry, the one the box takes on when it opens.
        spot.index = 2;
        spot.scale = Vec3(0.0f);
        spot.Object().SetActive(true);
        box.Collect();
        // Lets the opening run to its end, a little over a second, before the box is handed over.
        rt.Frames(70);
        box.Use(spot);
        engine::SceneObject& gnome = *box.myDecoration;
        EXPECT_EQ(gnome.Parent(), &spot.Object());
        // The marker is hidden and not removed, so it still counts as a child beside the
        // decoration.
        EXPECT_EQ(spot.GetTransform().ChildCount(), hadChild ? 2u : 1u);
        if (marker) {
            EXPECT_FALSE(marker->ActiveSelf());
        }
        EXPECT_TRUE(gnome.ActiveSelf());
        EXPECT_NE(box.Transform().Parent(), &spot.GetTransform()) << "the empty box stays behind";
        EXPECT_FALSE(box.Object().ActiveSelf()) << "switched off, as the stack no longer has it";
        rt.Frames(30);
        // A plain prop reads a zero spot scale as "keep the carried scale"; a decoration takes the
        // zero as it stands.
        EXPECT_TRUE(Near(gnome.GetTransform().LocalScale(), Vec3(0.0f)))
            << "a zero spot scale shrinks it away";
    }
}

TEST_F(PropsTest, AListOfThreeGivesThreeBoxesEachDecorationOnceThenSwitchesItselfOff) {
    TestRuntime rt;
    DecorPropsList& list = MakeList(rt, {{"templates/props/gnome.json", 1},
                                         {"templates/props/birdbath.json", 2},
                                         {"templates/props/lantern.json", 3}});
    // A child of the list's object, to show that what hangs under the list disappears along with
    // it when the list switches itself off.
    engine::SceneObject& under = rt.Scene().CreateObject("Box Shelf", &list.Object());
    // Sets, because the test does not depend on the order in which entries are handed out, only on
    // each one coming up once.
    std::set<int> indices;
    std::set<std::string> decorations;
    for (int i = 0; i < 3; ++i) {
        CollectableProps& box = MakeBox(rt, &list);
        box.Collect();
        indices.insert(box.Index());
        decorations.insert(box.myDecoration->Name());
        // Skipped for the third box, which takes the last entry: from then on the list is due to
        // switch off, and the frames after the loop wait for that.
        if (i < 2) {
            rt.Frames(70);
            EXPECT_TRUE(list.Object().ActiveSelf()) << "entries are left";
        }
    }
    EXPECT_EQ(indices, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(decorations.size(), 3u);
    rt.Frames(65);  // within a second
    EXPECT_FALSE(list.Object().ActiveSelf());
    EXPECT_FALSE(under.ActiveInHierarchy());
}

TEST_F(PropsTest, ABoxPickedUpWithNoDecorationLeftStaysClosedAndTheGameGoesOn) {
    TestRuntime rt;
    DecorPropsList& list = MakeList(rt, {});
    CollectableProps& box = MakeBox(rt, &list);
    // Two ways of having nothing to draw: a list without entries and no list at all. Both have to
    // log the error and raise no index, hence the two errors expected.
    CollectableProps& orphan = MakeBox(rt, nullptr);
    int raised = 0;
    auto sub = CollectableProps::OnCollectedDecorProps.Subscribe([&](int) { ++raised; });
    box.Collect();
    orphan.Collect();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(box.myDecoration, nullptr);
    EXPECT_EQ(Errors(rt, "stays a closed box"), 2);
    auto& spot = MakePlaceHolder<SinglePlaceHolder>(rt, "spot", {4, 0, 0},
                                                    CollectableTypes::PropsDecoration);
    box.Use(spot);  // only code can hand it over; it goes down as a box
    // With no decoration inside, the box itself is parented to the spot, where an opened box would
    // hand over its decoration and stay behind.
    EXPECT_EQ(box.Transform().Parent(), &spot.GetTransform());
}

TEST_F(PropsTest, TwoBoxesInSuccessionLeaveTheDetectionWithTheLastIndex) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    DecorPropsList& list =
        MakeList(rt, {{"templates/props/gnome.json", 4}, {"templates/props/lantern.json", 5}});
    CollectableProps& first = MakeBox(rt, &list);
    CollectableProps& second = MakeBox(rt, &list);
    first.Collect();
    // Compared with the box's own index and not with 4 or 5, so the test holds whichever entry is
    // drawn first.
    EXPECT_EQ(hero.detection->TempDecorItemIndex(), first.Index());
    second.Collect();
    EXPECT_EQ(hero.detection->TempDecorItemIndex(), second.Index());
    // If the two indices were equal, the second check above would pass on a value left over from
    // the first box.
    EXPECT_NE(first.Index(), second.Index());
}

// [SECTION] Spawner

struct Spawner {
    PropsSpawner* spawner = nullptr;
    // The spawner's own points, in its order; spawned props become their children, so a point's
    // child count is the number it holds.
    std::vector<engine::Transform*> points;
};

// The first prop appears as soon as the spawner is switched on, so anything a test wants to change
// has to go through tune, which runs after the defaults are set and before activation.
template <class Tune>
Spawner MakeSpawner(TestRuntime& rt, int points, float spawnTime, Tune tune) {
    Spawner s;
    engine::SceneObject& o = rt.Scene().CreateObject("Spawner", nullptr, false);
    o.SetId("spawner");
    o.GetTransform().SetPosition({20, 0, 20});  // out of the hero's reach
    for (int i = 0; i < points; ++i) {
        engine::SceneObject& p = rt.Scene().CreateObject("Point", &o);
        p.GetTransform().SetLocalPosition({2.0f * static_cast<float>(i), 0, 0});
        s.points.push_back(&p.GetTransform());
    }
    s.spawner = &o.AddComponent<PropsSpawner>();
    s.spawner->propsTemplate = Ref(rt, "templates/props/grass.json");
    s.spawner->spawnPoints = s.points;
    s.spawner->spawnTime = spawnTime;
    tune(*s.spawner);
    o.SetActive(true);
    return s;
}
Spawner MakeSpawner(TestRuntime& rt, int points, float spawnTime) {
    return MakeSpawner(rt, points, spawnTime, [](PropsSpawner&) {});
}

std::vector<int> Counts(const Spawner& s) {
    std::vector<int> n;
    for (engine::Transform* p : s.points) n.push_back(static_cast<int>(p->ChildCount()));
    return n;
}

TEST_F(PropsTest, WithNoUpgradesEachPointHoldsOnePropAndTicksComeEverySpawnTime) {
    TestRuntime rt;
    Spawner s = MakeSpawner(rt, 2, 1.0f);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 0})) << "the first tick comes at once";
    // 30 frames are half the 1 s wait, so nothing is added. With the next 32 the total is 62
    // frames, 1.03 s, just past the second tick.
    rt.Frames(30);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 0}));
    rt.Frames(32);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 1}));
    // Four more seconds of ticks find both points full, since without upgrades the limit is one
    // prop a point.
    rt.Frames(240);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 1}));
    engine::Transform& made = s.points[0]->Child(0);
    EXPECT_TRUE(made.Object().ActiveSelf());
    EXPECT_NE(made.Object().GetComponent<CollectableProps>(), nullptr);
    // The first prop on a point sits 0.001 along z from it, and the second, at a higher count
    // level, 0.002.
    EXPECT_TRUE(Near(made.Position(), s.points[0]->Position() + Vec3(0, 0, 0.001f)));
    EXPECT_EQ(rt->GetTrace().Of("spawned").size(), 2u);
    EXPECT_EQ(s.spawner->Pool()->Misses(), 0u) << "every prop came from the prepared copies";
}

TEST_F(PropsTest, AtCountLevelOnePointsFillTwiceInOrderAndATakenPropIsRefilledFirst) {
    TestRuntime rt;
    // The limit is the saved level plus 1, so level 1 allows two props a point and three points
    // take six ticks to fill. It is saved before the spawner is made, because the first tick comes
    // on activation.
    rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnCountLevel, 1);
    Spawner s = MakeSpawner(rt, 3, 0.5f);
    const std::vector<std::vector<int>> expected = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0},
                                                    {2, 2, 0}, {2, 2, 1}, {2, 2, 2}};
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(Counts(s), expected[tick]);
        // 31 frames are 0.517 s, just over the 0.5 s wait, so one pass of the loop is one tick.
        rt.Frames(31);
    }
    engine::Transform& second = s.points[0]->Child(1);
    // Multiplying by (0, 1, 0) keeps only the height: the second prop on a point lies 0.2 above
    // the first.
    EXPECT_TRUE(Near(second.LocalPosition() * Vec3(0, 1, 0), {0, 0.2f, 0}));
    EXPECT_NEAR(second.Position().z - s.points[0]->Position().z, 0.002f, 1e-5f);
    // The stack takes one from point 1.
    second.SetParent(nullptr);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 2, 2}));
    // The next tick goes to the first point with room, so the gap is filled before anything else.
    rt.Frames(31);
    EXPECT_EQ(Counts(s), (std::vector<int>{2, 2, 2}));
}

// Each spawn is a copy of its own, as the template has it: what play did to
// an earlier prop (collected, its trigger off, scaled, a part hidden) never
// shows on the next one, and taking copies from the pool builds nothing.
TEST_F(PropsTest, ASpawnedPropIsAFreshCopyWhateverBefellTheOneBeforeIt) {
    TestRuntime rt;
    Spawner s = MakeSpawner(rt, 1, 0.5f);
    // Read after the first prop has left the pool, so the check at the end measures the second one
    // alone.
    const size_t spare = s.spawner->Pool()->Spare();
    engine::Transform& first = s.points[0]->Child(0);
    const Vec3 templateScale = first.LocalScale();
    auto* firstProp = first.Object().GetComponent<CollectableProps>();
    ASSERT_NE(firstProp, nullptr);
    firstProp->Collect();
    first.Object().GetComponent<engine::Collider>()->SetEnabled(false);
    first.SetLocalScale(Vec3(0.25f));
    first.Child(0).Object().SetActive(false);
    // Leaving the point frees its place for the next tick but does not destroy the prop, so the
    // old and the new one exist side by side and can be compared.
    first.SetParent(nullptr);  // the stack takes it
    rt.Frames(31);

    ASSERT_EQ(s.points[0]->ChildCount(), 1u);
    engine::Transform& next = s.points[0]->Child(0);
    EXPECT_NE(&next, &first);
    auto* nextProp = next.Object().GetComponent<CollectableProps>();
    ASSERT_NE(nextProp, nullptr);
    EXPECT_TRUE(nextProp->IsWalkTarget()) << "not collected";
    EXPECT_TRUE(nextProp->IsUsable());
    EXPECT_TRUE(next.Object().GetComponent<engine::Collider>()->Enabled());
    EXPECT_TRUE(Near(next.LocalScale(), templateScale));
    EXPECT_TRUE(next.Child(0).Object().ActiveSelf());
    // The freed place is the lowest one, so the new prop lies at height 0 and not on a second
    // layer.
    EXPECT_TRUE(Near(next.LocalPosition() * Vec3(0, 1, 0), Vec3(0.0f)));
    EXPECT_EQ(s.spawner->Pool()->Spare(), spare - 1);
    EXPECT_EQ(s.spawner->Pool()->Misses(), 0u);
}

TEST_F(PropsTest, ADecorationSpawnerKeepsOneBoxPerPointAllSharingItsList) {
    TestRuntime rt;
    // Level 3 would allow four plain props a point; a decoration spawner ignores it and keeps to
    // one box a point.
    rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnCountLevel, 3);
    DecorPropsList& list = MakeList(rt, {{"templates/props/gnome.json", 1}});
    Spawner s = MakeSpawner(rt, 2, 0.2f, [&](PropsSpawner& p) {
        p.isDecor = true;
        p._decorPropsList = &list;
        p.propsTemplate = Ref(rt, "templates/props/decoration_box.json");
    });
    rt.Frames(120);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 0})) << "one decoration left: one box";
    // Boxes are also limited by the decorations left in the list. One entry gave one box although
    // the second point was free; a second entry lets the next tick, due within 0.2 s, fill it.
    list.decorObjectsList.push_back({Ref(rt, "templates/props/lantern.json"), 2});
    rt.Frames(15);
    EXPECT_EQ(Counts(s), (std::vector<int>{1, 1}));
    for (engine::Transform* p : s.points) {
        auto* box = p->Child(0).Object().GetComponent<CollectableProps>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->PropsList(), &list);
    }
    // Both boxes taken and opened: the list is empty and no third box comes.
    for (engine::Transform* p : s.points) {
        // Unparenting frees the points and collecting empties the list, so when no new box appears
        // it is the empty list that holds it back, not a lack of room.
        auto& box = *p->Child(0).Object().GetComponent<CollectableProps>();
        box.Transform().SetParent(nullptr);
        box.Collect();
    }
    rt.Frames(120);
    EXPECT_EQ(Counts(s), (std::vector<int>{0, 0}));
    EXPECT_EQ(Errors(rt, "stays a closed box"), 0);
}

TEST_F(PropsTest, ASpawnTimeUpgradeBoughtDuringAWaitLeavesThatWaitAlone) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    Panel panel = MakePanel(rt, *hero.inventory,
                            [](UpgradeMain& u) { u.playerSpawnPropsTimeDecrease = 0.5f; });
    // Level 5 allows six props on the point, so its limit cannot hide a tick while the test counts
    // them.
    rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnCountLevel, 5);
    Spawner s = MakeSpawner(rt, 1, 2.0f, [&](PropsSpawner& p) { p.upgradeMain = panel.shop; });
    EXPECT_EQ(Counts(s), std::vector<int>{1});
    rt.Frames(6);
    Tidyrow::Scripts::Wallet::GameWallet::SetMoney(1000);
    panel.shop->UpgradePropsSpawnTime();
    // The new wait of 2 - 0.5 = 1.5 s is reported at once, but the wait already running keeps its
    // 2 s.
    EXPECT_FLOAT_EQ(s.spawner->CurrentWait(), 1.5f);
    rt.Frames(100);  // 1.77 s in: the 2 s wait is still running
    EXPECT_EQ(Counts(s), std::vector<int>{1});
    rt.Frames(20);  // 2.1 s
    EXPECT_EQ(Counts(s), std::vector<int>{2});
    rt.Frames(80);  // 1.33 s more: not yet 1.5 s
    EXPECT_EQ(Counts(s), std::vector<int>{2});
    // The second tick fell near frame 120, so with a wait of 1.5 s the third is due near frame
    // 210. The check above ran at frame 206 and this one runs at frame 221.
    rt.Frames(15);
    EXPECT_EQ(Counts(s), std::vector<int>{3});
}

TEST_F(PropsTest, SavedSpawnLevelsApplyAtLoadAndATimeDrivenToZeroIsHeldAndLogged) {
    struct Case {
        int timeLevel;
        float expectedWait;
        int errors;
    } cases[] = {{0, 1.0f, 0}, {2, 0.6f, 0}, {5, PropsSpawner::kShortestSpawnTime, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeLevel);
        TestRuntime rt;
        Hero hero = BuildHero(rt);
        Panel panel = MakePanel(rt, *hero.inventory,
                                [](UpgradeMain& u) { u.playerSpawnPropsTimeDecrease = 0.2f; });
        rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnTimeLevel, c.timeLevel);
        Spawner s = MakeSpawner(rt, 1, 1.0f, [&](PropsSpawner& p) { p.upgradeMain = panel.shop; });
        EXPECT_NEAR(s.spawner->CurrentWait(), c.expectedWait, 1e-5f);
        EXPECT_EQ(Errors(rt, "is not above 0"), c.errors);
    }
}

// A count level no shop sells (a damaged file; 2^31-1 overflowed the level
// + 1): the spawner fills each point to the shop's top level and no further.
TEST_F(PropsTest, ASavedCountLevelPastTheShopsTopIsHeldToIt) {
    TestRuntime rt;
    Hero hero = BuildHero(rt);
    // The shop's top level of 2 means at most three props on the point.
    Panel panel = MakePanel(rt, *hero.inventory, [](UpgradeMain& u) { u.maxUpgradeLevel = 2; });
    rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnCountLevel, INT32_MAX);
    Spawner s = MakeSpawner(rt, 1, 0.1f, [&](PropsSpawner& p) { p.upgradeMain = panel.shop; });
    // Two seconds at 0.1 s a tick offer far more ticks than the three needed, so the count stops
    // at the limit and not for want of time.
    rt.Frames(120);
    EXPECT_EQ(Counts(s), (std::vector<int>{3}));
    EXPECT_EQ(Errors(rt, "\"PROPSPAWNSCOUNTLVL\" is 2147483647"), 1);
    EXPECT_EQ(s.spawner->Pool()->Misses(), 0u);
}

TEST_F(PropsTest, ASpawnerSwitchedOffStopsAndSwitchedOnSpawnsAtOnce) {
    TestRuntime rt;
    // Allows six props on the point, so neither the pause nor a doubled routine could be masked by
    // a full point.
    rt->GetPrefs().SetInt(PrefsConstants::PropsSpawnCountLevel, 5);
    Spawner s = MakeSpawner(rt, 1, 1.0f);
    s.spawner->Object().SetActive(false);
    rt.Frames(180);
    EXPECT_EQ(Counts(s), std::vector<int>{1});
    s.spawner->Object().SetActive(true);
    EXPECT_EQ(Counts(s), std::vector<int>{2});
    // One wait of 1 s passes in 62 frames, so a single routine adds one prop. If the routine from
    // before the switch-off had survived, there would be a second tick and the count would be 4.
    rt.Frames(62);
    EXPECT_EQ(Counts(s), std::vector<int>{3}) << "one routine, not two";
}

// [SECTION] Stage scenery

struct Stages {
    LevelEnvironment* env = nullptr;
    engine::SceneObject *old2, *new2, *both, *new3, *spawner;
};

Stages MakeStages(TestRuntime& rt) {
    Stages s;
    engine::Scene& scene = rt.Scene();
    s.old2 = &scene.CreateObject("Broken Shed");
    s.new2 = &scene.CreateObject("Repaired Shed");
    s.both = &scene.CreateObject("Scaffold");  // shown at stage 2, gone at stage 3
    s.new3 = &scene.CreateObject("Fountain");
    s.spawner = &scene.CreateObject("Stage 3 Spawner");
    // Off until its lists are filled, since it works from them once it is running.
    engine::SceneObject& o = scene.CreateObject("Environment", nullptr, false);
    s.env = &o.AddComponent<LevelEnvironment>();
    s.env->stage3Spawner = s.spawner;
    s.env->stage2DisableObjects = {s.old2};
    s.env->stage2Objects = {s.new2, s.both};
    s.env->stage3DisableObjects = {s.both};
    s.env->stage3Objects = {s.new3};
    o.SetActive(true);
    return s;
}

TEST_F(PropsTest, LaterStagesHideAfterTheFirstFrameAndSwapInOneStepPerRaise) {
    TestRuntime rt;
    Stages s = MakeStages(rt);
    rt.Frames(1);
    EXPECT_TRUE(s.new2->ActiveSelf()) << "active through the first frame, so it can report";
    // The second frame is when the objects of later stages are hidden. What stage 2 and 3 will
    // remove stays visible until then, except the scaffold, which is also among the objects stage
    // 2 brings in.
    rt.Frames(1);
    // old2, new2, both, new3, spawner
    using Row = std::vector<bool>;
    auto row = [&] {
        return Row{s.old2->ActiveSelf(), s.new2->ActiveSelf(), s.both->ActiveSelf(),
                   s.new3->ActiveSelf(), s.spawner->ActiveSelf()};
    };
    EXPECT_EQ(row(), (Row{true, false, false, false, true}));
    // The first raise swaps in stage 2 and the second stage 3, where the scaffold goes again. The
    // third only switches the spawner off, and the fourth changes nothing, though the index still
    // counts it.
    const std::vector<Row> afterRaise = {{false, true, true, false, true},
                                         {false, true, false, true, true},
                                         {false, true, false, true, false},
                                         {false, true, false, true, false}};
    for (size_t i = 0; i < afterRaise.size(); ++i) {
        SCOPED_TRACE(i);
        LevelEnvironment::OnEnvironmentActivate.Raise(true);
        EXPECT_EQ(row(), afterRaise[i]);
        EXPECT_EQ(s.env->CurrentEnvIndex(), static_cast<int>(i) + 1);
    }
}

TEST_F(PropsTest, TwoRaisesInOneUseSwapInBothStagesAndLeaveTheSpawnerOn) {
    TestRuntime rt;
    Stages s = MakeStages(rt);
    rt.Frames(2);
    // A level that skips stage 2 announces just two stages, both possibly within one use. The
    // scenery goes by the number of raises and not by the stage, so both swaps happen, and the
    // third step, which switches the spawner off, is not reached.
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    EXPECT_TRUE(s.new2->ActiveSelf());
    EXPECT_TRUE(s.new3->ActiveSelf());
    EXPECT_TRUE(s.spawner->ActiveSelf());
}

TEST_F(PropsTest, EmptyListsAndNoSpawnerMakeTheirStepsNoOps) {
    TestRuntime rt;
    engine::SceneObject& o = rt.Scene().CreateObject("Environment");
    auto& env = o.AddComponent<LevelEnvironment>();
    rt.Frames(2);
    // Four raises pass through the three steps and one beyond. The index moves on even where a
    // step has nothing to do, and the absent spawner is logged once in all, not once a raise.
    for (int i = 0; i < 4; ++i) LevelEnvironment::OnEnvironmentActivate.Raise(true);
    EXPECT_EQ(env.CurrentEnvIndex(), 4);
    EXPECT_EQ(Errors(rt, "no stage3Spawner"), 1);
}

}  // namespace
