// Animator controllers: parameters, transitions, state reports, procedural
// clips on a model's parts, and controller files that are wrong.
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/animation/state_behaviour.h"
#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::Quat;
using engine::Vec3;

// Turns a name into the id the animator works with, so expected states can be written by name and
// compared with CurrentStateHash. The way back goes through NameOf, since a hash cannot be undone.
int H(std::string_view name) {
    return Animator::StringToHash(name);
}

// [SECTION] Fixtures

// What the recording behaviours saw, as "enter Walk@0" / "exit Idle@1".
std::vector<std::string>& Recorded() {
    // One log for the whole process, because the animator makes the behaviours itself from their
    // registered names and a test holds no pointer to them. It outlives each test, so SetUp has to
    // empty it.
    static std::vector<std::string> log;
    return log;
}

// Finds the name by hashing each known one and comparing. A state missing from this list is
// recorded as a bare number, such as "enter 12345@0", so a state added to a recorded controller
// must be added here too.
std::string NameOf(int hash) {
    for (const char* n : {"Idle", "Walk", "Excited", "Empty", "Carry", "A", "B", "C", "Y", "Z"})
        if (H(n) == hash) return n;
    return std::to_string(hash);
}

class TestRecorder : public engine::StateBehaviour {
public:
    void OnStateEnter(Animator&, int state, int layer) override {
        Recorded().push_back("enter " + NameOf(state) + "@" + std::to_string(layer));
    }
    void OnStateExit(Animator&, int state, int layer) override {
        Recorded().push_back("exit " + NameOf(state) + "@" + std::to_string(layer));
    }
};

// Runs a test-set action on enter, to poke the animator from inside a report.
class TestHook : public engine::StateBehaviour {
public:
    // The action is static for the same reason as the log: a test cannot reach the instance the
    // controller owns. All hooks share it, so a test sets one action at a time.
    static std::function<void(Animator&)>& OnEnter() {
        static std::function<void(Animator&)> hook;
        return hook;
    }
    void OnStateEnter(Animator& animator, int, int) override {
        // Calling an empty std::function throws, and the hook is empty in tests that set none.
        if (OnEnter()) OnEnter()(animator);
    }
};

// The dot product of two unit quaternions is the cosine of half the angle between them. The
// absolute value is needed because q and -q are the same rotation, and the min because rounding
// can push the dot above 1, where acos gives NaN. Example: identity against a 30 degree turn gives
// a dot of 0.966, acos gives 15 degrees, doubled is 30.
float AngleDegrees(Quat a, Quat b) {
    return glm::degrees(
        2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration has to come before a controller is read: a behaviour name the registry does
        // not know is reported as a problem, and the file then gives no controller.
        auto& registry = engine::StateBehaviourRegistry::Global();
        registry.Register<TestRecorder>("TestRecorder");
        registry.Register<TestHook>("TestHook");
        // The game registers its own; the shipped controllers only need the name.
        if (!registry.Has("AnimatorStateReporter"))
            registry.Register<TestRecorder>("AnimatorStateReporter");
        Recorded().clear();
        TestHook::OnEnter() = nullptr;
    }
    // A hook may capture locals of the test body by reference, and those are gone by now, so it
    // must not outlive the test.
    void TearDown() override { TestHook::OnEnter() = nullptr; }

    // A character with the six parts (Head optional) and a hat that is no part.
    Animator& Character(bool withHead = true) {
        engine::SceneObject& root = rt.Scene().CreateObject("Hero");
        engine::SceneObject& body = rt.Scene().CreateObject("Body", &root);
        body.GetTransform().SetLocalPosition({0, 1, 0});
        if (withHead)
            rt.Scene().CreateObject("Head", &body).GetTransform().SetLocalPosition({0, 0.6f, 0});
        for (const char* part : {"ArmL", "ArmR", "LegL", "LegR"})
            rt.Scene().CreateObject(part, &body);
        engine::SceneObject& hat = rt.Scene().CreateObject("Hat", &root);
        // The hat gets a turned, scaled and moved pose so that a reset to identity would show up
        // as well as a clip moving it.
        hat.GetTransform().SetLocalPose({0, 2, 0}, engine::EulerDegrees({0, 30, 0}), Vec3(1.2f));
        // The animator starts without a controller; each test picks its own.
        return root.AddComponent<Animator>();
    }
    // The search covers the whole scene, not just the animator's own tree, so it suits tests where
    // the name occurs once. The test with two "LegL" objects keeps its own references instead.
    engine::Transform& Part(Animator& a, std::string_view name) {
        engine::SceneObject* found = rt.Scene().FindByName(name);
        EXPECT_NE(found, nullptr) << name;
        (void)a;
        return found->GetTransform();
    }

    // Parses a controller written in the test. Any problem fails the test with its text, so a typo
    // in the JSON is not mistaken for an animator that misbehaves.
    std::shared_ptr<const AnimatorController> Controller(std::string_view json) {
        engine::Problems problems;
        auto c = AnimatorController::FromText(json, "test.json", problems);
        for (const auto& p : problems) ADD_FAILURE() << p.ToString();
        return c;
    }
    // Loads a controller of the game through the runtime's Assets, so the path is relative to the
    // content folder. The tests that use it also depend on the thresholds and durations in that
    // file.
    std::shared_ptr<const AnimatorController> Shipped(const char* path) {
        engine::Problems problems;
        auto c = rt->Scenes().GetAssets().Get<AnimatorController>(path, problems);
        for (const auto& p : problems) ADD_FAILURE() << p.ToString();
        return c;
    }

    // A new fixture is built for each test, so scene, assets and trace start fresh. Only the
    // registry, the log and the hook are shared between tests.
    testing_support::TestRuntime rt;
};

// Layer 0: A -(Go)-> B -(half a second)-> C, any -(Back)-> A; layer 1: Y, Z.
// Every state records its reports.
constexpr const char* kLetters = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Back", "type": "trigger"}],
  "layers": [
    {"name": "Base", "states": [
        {"name": "A", "behaviours": ["TestRecorder"]},
        {"name": "B", "behaviours": ["TestRecorder"]},
        {"name": "C", "behaviours": ["TestRecorder"]}],
     "transitions": [
        {"from": "A", "to": "B", "duration": 0.1, "conditions": [{"parameter": "Go", "op": "trigger"}]},
        {"from": "B", "to": "C", "exitTime": 0.5},
        {"from": "any", "to": "A", "conditions": [{"parameter": "Back", "op": "trigger"}]}]},
    {"name": "Upper", "states": [
        {"name": "Y", "behaviours": ["TestRecorder"]},
        {"name": "B", "behaviours": ["TestRecorder"]},
        {"name": "Z", "behaviours": ["TestRecorder"]}]}
  ]
})";

// [SECTION] Hashes and parameters

TEST(AnimatorHash, StringToHashIsPinned) {
    // Saved data and controller ids rely on these never changing.
    EXPECT_EQ(Animator::StringToHash(""), -2128831035);
    // The id is a signed int, so the pinned value includes its sign.
    EXPECT_EQ(Animator::StringToHash("Walking"), -362053032);
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("idle"));
}

TEST_F(AnimatorTest, HeroFollowsFloatThresholdBoolAndTrigger) {
    Animator& a = Character();
    a.SetController(Shipped("controllers/hero.json"));
    ASSERT_NE(a.Controller(), nullptr);
    // The first update is what puts each layer into its default state.
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));
    EXPECT_EQ(a.CurrentStateHash(1), H("Empty"));

    // The float crosses 0.1 strictly, each way.
    struct Step {
        float walking;
        const char* state;
    };
    // The steps depend on their order, since each starts in the state the last one left. That is
    // why 0.1 appears twice: reached from Idle it stays Idle (not greater than 0.1), reached from
    // Walk it stays Walk (not less than 0.1).
    for (const Step s :
         {Step{0.05f, "Idle"}, {0.1f, "Idle"}, {0.11f, "Walk"}, {0.1f, "Walk"}, {0.09f, "Idle"}}) {
        a.SetFloat("Walking", s.walking);
        rt.Frames(20);
        EXPECT_EQ(NameOf(a.CurrentStateHash(0)), s.state) << "Walking = " << s.walking;
    }

    a.SetFloat("Walking", 1.0f);
    rt.Frames(1);
    EXPECT_TRUE(a.IsInTransition(0));
    rt.Frames(10);  // the 0.15 s cross-fade is over
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_EQ(a.CurrentStateHash(0), H("Walk"));

    // The bool drives the second layer only.
    a.SetBool("IsNotEmpty", true);
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(1), H("Carry"));
    EXPECT_EQ(a.CurrentStateHash(0), H("Walk"));
    a.SetBool("IsNotEmpty", false);
    rt.Frames(20);
    EXPECT_EQ(a.CurrentStateHash(1), H("Empty"));

    // Set twice, consumed once: one hop, then back to the base states for good.
    a.SetFloat("Walking", 0.0f);
    rt.Frames(20);
    a.SetTrigger("Excited");
    a.SetTrigger("Excited");
    // GetBool also reads a trigger: true while it is waiting, false once a transition has taken
    // it.
    EXPECT_TRUE(a.GetBool("Excited"));
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(0), H("Excited"));
    EXPECT_FALSE(a.GetBool("Excited"));
    rt.Frames(60);  // the 0.8 s hop and the fade out
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));
    // If the two SetTrigger calls had been counted rather than kept as one flag, a second hop
    // would start after the first one ended. The long wait gives it time to appear.
    rt.Frames(120);
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));

    // A trigger nothing consumes stays set until reset.
    a.SetTrigger("Excited");
    // The reset comes before the next update, so no transition sees the trigger. Without it the
    // frame below would enter Excited, as it did above.
    a.ResetTrigger("Excited");
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));
}

TEST_F(AnimatorTest, GuestIdlesOnItsTrigger) {
    Animator& a = Character();
    a.SetController(Shipped("controllers/guest.json"));
    ASSERT_NE(a.Controller(), nullptr);
    // No parameter is set yet, so Walk here is the state the layer starts in.
    rt.Frames(5);
    EXPECT_EQ(a.CurrentStateHash(), H("Walk"));
    a.SetTrigger("Idle");
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(), H("Idle"));
}

TEST_F(AnimatorTest, DampedFloatEasesToTheTarget) {
    Animator& a = Character();
    a.SetController(Shipped("controllers/hero.json"));
    const float dt = 1.0f / 60.0f;
    for (float damp : {0.1f, 0.25f, 1.0f}) {
        SCOPED_TRACE(damp);
        a.SetFloat("Walking", 0.0f);
        float previous = 0.0f;
        float atOneDamp = 0.0f;
        // Four damp times, enough to come within 1% of the target: about 24 frames for a damp of
        // 0.1 and 240 for 1.0.
        const int frames = static_cast<int>(std::ceil(4.0f * damp / dt));
        for (int i = 1; i <= frames; ++i) {
            // No frame runs in this loop: the damped value moves only by the dt passed in, so a
            // caller has to repeat the call each frame to reach the target.
            a.SetFloat("Walking", 1.0f, damp, dt);
            const float v = a.GetFloat("Walking");
            ASSERT_GE(v, previous);
            ASSERT_LE(v, 1.0f);
            previous = v;
            // Picks the frame nearest to one damp time, such as frame 6 for 0.1 and frame 15 for
            // 0.25. It is rounded because the float division need not come out whole.
            if (i == static_cast<int>(std::round(damp / dt))) atOneDamp = v;
        }
        // Critically damped: about 60 % of the way after one damp time.
        EXPECT_NEAR(atOneDamp, 0.6f, 0.08f);
        EXPECT_GT(previous, 0.99f);
    }
    // One huge step lands on the target rather than past it; no damp sets at once.
    a.SetFloat("Walking", 0.0f);
    // The step is fifty times the damp time, where a plain integration step would overshoot.
    a.SetFloat("Walking", 1.0f, 0.1f, 5.0f);
    EXPECT_LE(a.GetFloat("Walking"), 1.0f);
    EXPECT_GT(a.GetFloat("Walking"), 0.95f);
    a.SetFloat("Walking", 0.3f, 0.0f, 1.0f / 60.0f);
    EXPECT_EQ(a.GetFloat("Walking"), 0.3f);
}

TEST_F(AnimatorTest, UnknownIdsAreIgnored) {
    Animator& a = Character();
    a.SetController(Shipped("controllers/hero.json"));
    rt.Frames(1);
    // Drops what start-up logged, so the count below covers only the calls of this test.
    rt->GetTrace().ClearRecords();
    a.SetFloat("Nope", 1.0f);
    a.SetFloat("Nope", 2.0f);
    EXPECT_EQ(a.GetFloat("Nope"), 0.0f);
    a.SetBool("Walking", true);  // a float, not a bool
    EXPECT_EQ(a.GetFloat("Walking"), 0.0f);
    a.Play("Nowhere");
    rt.Frames(1);
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));
#ifndef NDEBUG
    // Five calls use an id or type that does not fit, three of them with "Nope", yet only three
    // lines are expected: a repeated mistake must not fill the log each frame.
    int lines = 0;
    for (const auto& r : rt->GetTrace().Of("log"))
        if (r["message"].get<std::string>().find("Animator on 'Hero'") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 3);  // Nope, Walking (as a bool), Nowhere: once each
#endif
}

// [SECTION] States and reports

TEST_F(AnimatorTest, ReportsComeInOrderDuringTheUpdate) {
    Animator& a = Character();
    a.SetController(Controller(kLetters));
    // Setting the controller reports nothing by itself; the default states are entered in the
    // first update.
    EXPECT_TRUE(Recorded().empty());
    rt.Frames(1);
    a.SetTrigger("Go");
    EXPECT_EQ(Recorded().size(), 2u);  // nothing until the update
    rt.Frames(1);
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_EQ(a.CurrentStateHash(0), H("B"));
    // At 60 frames a second this is 0.6 s, past the exit time of 0.5. The transition to C has no
    // duration, so C is current at once.
    rt.Frames(36);  // past B's exit time of half a second
    EXPECT_EQ(a.CurrentStateHash(0), H("C"));
    a.SetTrigger("Back");
    rt.Frames(1);
    // Within a hop the exit comes before the enter, and at the start layer 0 reports before layer
    // 1. Y stays current throughout, so the upper layer adds just one line.
    const std::vector<std::string> expected{"enter A@0", "enter Y@1", "exit A@0", "enter B@0",
                                            "exit B@0",  "enter C@0", "exit C@0", "enter A@0"};
    EXPECT_EQ(Recorded(), expected);
    // "any" never re-enters the state the layer is in.
    a.SetTrigger("Back");
    rt.Frames(5);
    EXPECT_EQ(Recorded().size(), expected.size());
}

TEST_F(AnimatorTest, PlayJumpsAtOnceAndReportsAtTheNextUpdate) {
    Animator& a = Character();
    a.SetController(Controller(kLetters));
    rt.Frames(1);
    Recorded().clear();

    // Both layers have a state B. Layer 0 takes it, and layer 1 must stay in Y.
    a.Play("B");  // on the first layer that has it
    EXPECT_EQ(a.CurrentStateHash(0), H("B"));
    EXPECT_EQ(a.CurrentStateHash(1), H("Y"));
    EXPECT_TRUE(Recorded().empty());
    rt.Frames(1);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"exit A@0", "enter B@0"}));

    Recorded().clear();
    a.Play("B");  // again: restarts it
    a.Play("Z");
    rt.Frames(1);
    EXPECT_EQ(Recorded(),
              (std::vector<std::string>{"exit B@0", "enter B@0", "exit Y@1", "enter Z@1"}));
    EXPECT_LT(a.NormalizedTime(0), 0.05f);

    // Play cuts a cross-fade short.
    a.Play("A");
    rt.Frames(1);
    a.SetTrigger("Go");
    rt.Frames(1);
    // Makes sure a fade is really running, or the check after Play would pass without proving
    // anything.
    ASSERT_TRUE(a.IsInTransition(0));
    a.Play("A");
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_EQ(a.CurrentStateHash(0), H("A"));
}

TEST_F(AnimatorTest, BehavioursMayPlayOrSwapControllerInsideAReport) {
    Animator& a = Character();
    auto hooked = Controller(R"({
      "layers": [{"name": "Base", "states": [
        {"name": "A", "behaviours": ["TestHook"]}, {"name": "B", "behaviours": ["TestRecorder"]}]}]})");
    auto letters = Controller(kLetters);

    TestHook::OnEnter() = [](Animator& animator) { animator.Play("B"); };
    a.SetController(hooked);
    // The first update enters A, whose hook plays B. The second leaves time for B's report, as a
    // Play is reported at the next update.
    rt.Frames(2);
    EXPECT_EQ(a.CurrentStateHash(0), H("B"));
    // A is missing from the log because it carries the hook and no recorder.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"enter B@0"}));

    // The swap waits for the end of the update, so the hook is not destroyed under itself.
    Recorded().clear();
    // The lambda holds `letters` by reference, so the frames that may call it have to run while
    // this test body is still active.
    TestHook::OnEnter() = [&](Animator& animator) { animator.SetController(letters); };
    a.Play("A");
    rt.Frames(1);
    EXPECT_EQ(a.Controller(), letters);
    rt.Frames(1);
    // The "exit B" comes from the old controller. "enter A" can only come from the new one, as the
    // old A records nothing.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"exit B@0", "enter A@0", "enter Y@1"}));
}

TEST_F(AnimatorTest, DisabledAnimatorHoldsStill) {
    Animator& a = Character();
    a.SetController(Shipped("controllers/hero.json"));
    rt.Frames(10);
    // The count covers enabled animators only, so it drops to 0 below although the component still
    // exists.
    EXPECT_EQ(rt->Animation().AnimatorCount(), 1u);
    const float t = a.NormalizedTime(0);
    a.SetEnabled(false);
    EXPECT_EQ(rt->Animation().AnimatorCount(), 0u);
    rt.Frames(10);
    EXPECT_EQ(a.NormalizedTime(0), t);
    a.SetEnabled(true);
    rt.Frames(1);
    // Time goes on from where it was held. A restart would show one frame of play here, less than
    // the ten frames in t.
    EXPECT_GT(a.NormalizedTime(0), t);
}

// [SECTION] Clips on parts

TEST_F(AnimatorTest, ClipsMoveNamedPartsOnTopOfTheirRestAndLeaveOthers) {
    // Leaving out the head also checks that clips work on a character with a part missing.
    Animator& a = Character(/*withHead=*/false);
    engine::Transform& armL = Part(a, "ArmL");
    engine::Transform& armR = Part(a, "ArmR");
    engine::Transform& legL = Part(a, "LegL");
    engine::Transform& hat = Part(a, "Hat");
    const Quat armRest = engine::EulerDegrees({0, 0, 10});
    // This pose is set before the controller, and it is the rest the clips add to and return to.
    // As it is not identity, a clip that overwrote the rest instead of adding to it would fail
    // below.
    armL.SetLocalRotation(armRest);
    armL.SetLocalPosition({-0.4f, 0.3f, 0});
    const Vec3 hatPosition = hat.LocalPosition();
    const Quat hatRotation = hat.LocalRotation();

    a.SetController(Shipped("controllers/hero.json"));
    a.SetFloat("Walking", 1.0f);
    rt.Frames(13);  // a quarter stride into the walk, past the cross-fade
    EXPECT_GT(AngleDegrees(legL.LocalRotation(), Quat(1, 0, 0, 0)), 10.0f);
    EXPECT_GT(AngleDegrees(armL.LocalRotation(), armRest), 10.0f);
    // The swing turns about the part's own axis, from its rest pose.
    EXPECT_EQ(armL.LocalPosition(), Vec3(-0.4f, 0.3f, 0));
    EXPECT_EQ(hat.LocalPosition(), hatPosition);
    EXPECT_EQ(hat.LocalRotation(), hatRotation);
    EXPECT_EQ(hat.LocalScale(), Vec3(1.2f));

    // Carrying raises the arms up and back while the legs keep walking.
    a.SetBool("IsNotEmpty", true);
    rt.Frames(30);
    // Follows the direction of a hanging arm: at rest it points to (0, -1, 0). A y above 0.7 means
    // it now points within about 46 degrees of straight up, and a negative z means it leans back.
    const Vec3 hand = armR.LocalRotation() * Vec3(0, -1, 0);
    EXPECT_GT(hand.y, 0.7f);
    EXPECT_LT(hand.z, -0.2f);
    const Quat legBefore = legL.LocalRotation();
    rt.Frames(5);
    EXPECT_GT(AngleDegrees(legL.LocalRotation(), legBefore), 5.0f);

    // No controller: every part back at rest.
    a.SetController(nullptr);
    // No frame runs in between, so clearing the controller must itself put the parts back.
    EXPECT_LT(AngleDegrees(armL.LocalRotation(), armRest), 1e-3f);
    EXPECT_LT(AngleDegrees(legL.LocalRotation(), Quat(1, 0, 0, 0)), 1e-3f);
    EXPECT_EQ(armL.LocalPosition(), Vec3(-0.4f, 0.3f, 0));
}

// A part is the nearest of its name: a namesake deeper down (a carried
// item's own "LegL", met first in child order) stays as it is.
TEST_F(AnimatorTest, TheNearestNamesakeIsThePart) {
    engine::SceneObject& root = rt.Scene().CreateObject("Hero");
    // Carried is created before Body, so a depth-first search would meet the decoy first. The
    // decoy lies three levels below Hero and the real leg two.
    engine::SceneObject& carried = rt.Scene().CreateObject("Carried", &root);
    engine::SceneObject& inner = rt.Scene().CreateObject("Inner", &carried);
    engine::SceneObject& decoy = rt.Scene().CreateObject("LegL", &inner);
    engine::SceneObject& body = rt.Scene().CreateObject("Body", &root);
    engine::SceneObject& leg = rt.Scene().CreateObject("LegL", &body);
    Animator& a = root.AddComponent<Animator>();
    a.SetController(Shipped("controllers/hero.json"));
    a.SetFloat("Walking", 1.0f);
    rt.Frames(13);
    EXPECT_GT(AngleDegrees(leg.GetTransform().LocalRotation(), Quat(1, 0, 0, 0)), 10.0f);
    EXPECT_EQ(decoy.GetTransform().LocalRotation(), Quat(1, 0, 0, 0));
}

TEST_F(AnimatorTest, CrossFadeBlendsWithoutAPop) {
    Animator& a = Character();
    engine::Transform& arm = Part(a, "ArmL");
    a.SetController(Shipped("controllers/hero.json"));
    a.SetFloat("Walking", 1.0f);
    rt.Frames(13);  // a quarter stride: the arms swung far out
    // The arm has to be far from rest first: a jump back in one frame would then be well over the
    // 6 degrees allowed below.
    ASSERT_GT(AngleDegrees(arm.LocalRotation(), Quat(1, 0, 0, 0)), 15.0f);
    a.SetFloat("Walking", 0.0f);
    Quat previous = arm.LocalRotation();
    float biggestStep = 0.0f;
    for (int i = 0; i < 30; ++i) {
        rt.Frames(1);
        biggestStep = std::max(biggestStep, AngleDegrees(arm.LocalRotation(), previous));
        previous = arm.LocalRotation();
    }
    EXPECT_EQ(a.CurrentStateHash(0), H("Idle"));
    EXPECT_LT(biggestStep, 6.0f);
    EXPECT_LT(AngleDegrees(arm.LocalRotation(), Quat(1, 0, 0, 0)), 5.0f);
}

// [SECTION] Bad files

TEST(AnimatorControllerFile, BadFilesReportEachProblemWithItsPointer) {
    // This test has no fixture, so it registers the name itself. Otherwise the unregistered
    // behaviour case would report "TestRecorder" too, not just "Nobody" at index 1.
    engine::StateBehaviourRegistry::Global().Register<TestRecorder>("TestRecorder");
    // `pointer` must match exactly: a JSON pointer to the wrong value, or a line and column when
    // the text does not parse. `reason` need only be part of the message.
    struct Case {
        const char* what;
        const char* json;
        const char* pointer;
        const char* reason;
    };
    // Each case holds exactly one mistake, as the loop expects one problem. The first text ends
    // after 12 characters, hence column 13. 1e39 fits a double but not a float, which ends near
    // 3.4e38, so it parses and is refused later.
    const Case cases[] = {
        {"not JSON", R"({"layers": [)", "line 1, column 13", "JSON parse error"},
        {"number beyond a double", R"({"layers": [{"name": "L", "weight": -1e400}]})",
         "line 1, column 42", "number overflow"},
        {"threshold beyond a float",
         R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "S"}],
             "transitions": [{"from": "any", "to": "S", "conditions": [{"parameter": "F", "op": "less", "value": 1e39}]}]}]})",
         "/layers/0/transitions/0/conditions/0/value", "beyond the range of a float"},
        {"default beyond a float",
         R"({"parameters": [{"name": "F", "type": "float", "default": -1e39}], "layers": [{"name": "L", "states": [{"name": "S"}]}]})",
         "/parameters/0/default", "beyond the range of a float"},
        {"no layers", R"({"parameters": []})", "", "layers"},
        {"unknown field", R"({"layers": [{"name": "L", "states": [{"name": "S"}], "bogus": 1}]})",
         "/layers/0/bogus", "unknown field"},
        {"unknown clip", R"({"layers": [{"name": "L", "states": [{"name": "S", "clip": "jog"}]}]})",
         "/layers/0/states/0/clip", "unknown clip \"jog\""},
        {"unregistered behaviour",
         R"({"layers": [{"name": "L", "states": [{"name": "S", "behaviours": ["TestRecorder", "Nobody"]}]}]})",
         "/layers/0/states/0/behaviours/1", "not registered"},
        {"transition to nowhere",
         R"({"layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"from": "S", "to": "T", "exitTime": 1}]}]})",
         "/layers/0/transitions/0/to", "no state \"T\""},
        {"op that does not fit",
         R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "S"}],
             "transitions": [{"from": "any", "to": "S", "conditions": [{"parameter": "F", "op": "true"}]}]}]})",
         "/layers/0/transitions/0/conditions/0/op", "use greater or less"},
        {"float condition without value",
         R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "S"}],
             "transitions": [{"from": "any", "to": "S", "conditions": [{"parameter": "F", "op": "less"}]}]}]})",
         "/layers/0/transitions/0/conditions/0", "needs a number"},
        {"transition that always fires",
         R"({"layers": [{"name": "L", "states": [{"name": "S"}, {"name": "T"}], "transitions": [{"from": "S", "to": "T"}]}]})",
         "/layers/0/transitions/0", "needs \"conditions\" or an \"exitTime\""},
        {"duplicate parameter",
         R"({"parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "float"}],
             "layers": [{"name": "L", "states": [{"name": "S"}]}]})",
         "/parameters/1/name", "declared twice"},
        {"trigger with a default",
         R"({"parameters": [{"name": "P", "type": "trigger", "default": true}], "layers": [{"name": "L", "states": [{"name": "S"}]}]})",
         "/parameters/0/default", "no default"},
        {"default state missing",
         R"({"layers": [{"name": "L", "defaultState": "X", "states": [{"name": "S"}]}]})",
         "/layers/0/defaultState", "no state \"X\""},
        {"mask names no part",
         R"({"layers": [{"name": "L", "mask": ["Tail"], "states": [{"name": "S"}]}]})",
         "/layers/0/mask/0", "part name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Problems problems;
        EXPECT_EQ(AnimatorController::FromText(c.json, "controllers/bad.json", problems), nullptr);
        // Stops here when the count is wrong, because the lines below read problems[0].
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0].ToString());
        EXPECT_EQ(problems[0].file, "controllers/bad.json");
        EXPECT_EQ(problems[0].pointer, c.pointer);
        EXPECT_NE(problems[0].reason.find(c.reason), std::string::npos) << problems[0].reason;
    }

    // Every mistake of a file, not just the first.
    engine::Problems problems;
    AnimatorController::FromText(
        R"({"layers": [{"name": "L", "states": [{"name": "S", "clip": "x", "speed": "fast"}]}]})",
        "bad.json", problems);
    // One for the unknown clip "x" and one for a speed that is text.
    EXPECT_EQ(problems.size(), 2u);
}

// A loader context of our own, to read the scene-file field outside a scene.
class FieldContext : public engine::LoadContext {
public:
    explicit FieldContext(std::filesystem::path content) : _assets(std::move(content)) {}
    void Error(std::string reason) override { errors.push_back(std::move(reason)); }
    // Deferred lookups are dropped: the controller field names a file, not another object of the
    // scene, so it needs none.
    void DeferObject(std::string, std::function<void(engine::SceneObject&)>) override {}
    void DeferComponent(std::string, std::string_view,
                        std::function<engine::Component*(engine::Component&)>,
                        std::function<void(engine::Component*)>) override {}
    engine::Assets& GetAssets() override { return _assets; }
    const std::string& File() const override { return _file; }

    std::vector<std::string> errors;

private:
    engine::Assets _assets;
    std::string _file = "scenes/test.json";
};

TEST(AnimatorControllerFile, ControllerFieldLoadsThroughAssets) {
    auto& registry = engine::StateBehaviourRegistry::Global();
    if (!registry.Has("AnimatorStateReporter"))
        registry.Register<TestRecorder>("AnimatorStateReporter");
    // Takes the reader from the registered type by name, so the test runs the field's own reading
    // code without a scene.
    const engine::TypeInfo* info = engine::ComponentRegistry::Global().Find("Animator");
    ASSERT_NE(info, nullptr);
    const engine::FieldInfo* field = info->FindField("controller");
    ASSERT_NE(field, nullptr);

    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "controllers");
    std::filesystem::copy_file(std::filesystem::path(TIDYROW_CONTENT_DIR) / "controllers/hero.json",
                               dir.Path() / "controllers/hero.json");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the loop reads it.
    std::ofstream(dir.Path() / "controllers/broken.json")
        << R"({"layers": [{"name": "L", "states": [{"clip": "idle"}]}]})";

    struct Case {
        const char* what;
        engine::Json value;
        bool loads;
        const char* error;
    };
    const Case cases[] = {
        {"shipped file", "controllers/hero.json", true, ""},
        {"missing file", "controllers/missing.json", false, "cannot read"},
        {"outside content", "../hero.json", false, "leaves content"},
        {"bad file", "controllers/broken.json", false,
         "broken.json: /layers/0/states/0: missing \"name\""},
        {"not a path", 42, false, "expected the content path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new context for each case, so neither errors nor loaded assets carry over from the one
        // before.
        FieldContext ctx(dir.Path());
        // Field readers run on components that belong to no object yet.
        Animator animator;
        field->read(animator, c.value, ctx);
        EXPECT_EQ(animator.Controller() != nullptr, c.loads);
        if (c.loads) {
            EXPECT_TRUE(ctx.errors.empty());
        } else {
            ASSERT_EQ(ctx.errors.size(), 1u);
            EXPECT_NE(ctx.errors[0].find(c.error), std::string::npos) << ctx.errors[0];
        }
    }
}

}  // namespace
