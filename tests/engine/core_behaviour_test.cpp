// The moments of a behaviour and the order of a frame: creation and activation
// when a scene goes live, deferred creation, deactivation and its reason,
// destruction at unload, Start once, per-frame steps only while live.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core_test_fixtures.h"
#include "engine/core/time.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using core_test::AddRecorder;
using core_test::Log;
using core_test::NewScene;
using core_test::Recorder;
using core_test::UnloadActive;

// The log since the last call, then cleared.
Log Take(Log& log) {
    // Recorders go on writing to this same Log, so it is emptied in place. A line that one check
    // takes can't satisfy a later one, which lets the exact ElementsAre lists cover a single step.
    return std::exchange(log, {});
}

// The expected lists pin two orders. Going live finishes Awake and OnEnable for one behaviour
// before moving to the next, parents ahead of children. A frame instead runs one step across the
// live behaviours before the next step begins.
TEST(Behaviour, GoingLiveCreatesAndActivatesEveryActiveObjectBeforeAnyStart) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& a = scene->CreateObject("A");
    AddRecorder(a, log, "A1");
    AddRecorder(a, log, "A2");
    AddRecorder(scene->CreateObject("B", &a), log);
    // C is switched off at load, so its recorder must leave no line at all, not even Awake.
    AddRecorder(scene->CreateObject("C", nullptr, /*activeSelf=*/false), log);
    engine::SceneObject& d = scene->CreateObject("D");
    AddRecorder(d, log);
    // D2 is off but its object is on: it still gets Awake, then neither OnEnable nor any frame
    // step. Creation depends on the object being active, not on the behaviour being enabled.
    AddRecorder(d, log, "D2").SetEnabled(false);
    EXPECT_THAT(log, IsEmpty()) << "nothing runs while a scene is being built";

    // Activation happens inside the swap itself, so the log can be checked before any frame has
    // run.
    rt->SwapActiveScene(std::move(scene));
    EXPECT_THAT(Take(log),
                ElementsAre("A1.Awake", "A1.OnEnable", "A2.Awake", "A2.OnEnable", "B.Awake",
                            "B.OnEnable", "D.Awake", "D.OnEnable", "D2.Awake"));

    rt.Frames(1);
    EXPECT_THAT(Take(log),
                ElementsAre("A1.Start", "A2.Start", "B.Start", "D.Start",      //
                            "A1.Update", "A2.Update", "B.Update", "D.Update",  //
                            "A1.LateUpdate", "A2.LateUpdate", "B.LateUpdate", "D.LateUpdate"));
}

TEST(Behaviour, ObjectInactiveAtLoadIsCreatedAtItsFirstActivation) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& c = scene->CreateObject("C", nullptr, /*activeSelf=*/false);
    AddRecorder(c, log);
    // K's own switch is on. It is held back by its parent C alone, which is why it appears in the
    // log as soon as C is switched on.
    Recorder& k = AddRecorder(scene->CreateObject("K", &c), log);
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(2);
    EXPECT_THAT(log, IsEmpty()) << "a child of an inactive object is not created either";
    EXPECT_FALSE(k.Object().ActiveInHierarchy());

    // The whole subtree is created within this call: C is awake and enabled before K is reached,
    // and both wait for the next frame to get Start.
    c.SetActive(true);
    EXPECT_THAT(Take(log), ElementsAre("C.Awake", "C.OnEnable", "K.Awake", "K.OnEnable"));
    rt.Frames(1);
    EXPECT_THAT(Take(log), ElementsAre("C.Start", "K.Start", "C.Update", "K.Update", "C.LateUpdate",
                                       "K.LateUpdate"));
    // Frames 1 and 2 passed while C was off, so the frame after the activation is number 3.
    EXPECT_EQ(k.startFrame, 3u);

    // Off and on again with no frame between. The second activation brings OnEnable without Awake,
    // and the suffix on OnDisable gives the object's own switch: off for C, still on for K.
    c.SetActive(false);
    c.SetActive(true);
    EXPECT_THAT(Take(log), ElementsAre("C.OnDisable(self-off)", "K.OnDisable(self-on)",
                                       "C.OnEnable", "K.OnEnable"))
        << "creation happens once";
}

// The reason can be read from the object's own switch at the time of OnDisable. It is off when the
// object itself was switched off, and still on when a parent, the behaviour's own flag or an
// unload caused the call.
TEST(Behaviour, DeactivationTellsSwitchedOffFromParentAndUnload) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& p = scene->CreateObject("P");
    engine::SceneObject& k = scene->CreateObject("K", &p);
    AddRecorder(p, log);
    Recorder& kr = AddRecorder(k, log);
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(1);
    log.clear();

    k.SetActive(false);
    EXPECT_THAT(Take(log), ElementsAre("K.OnDisable(self-off)"));
    k.SetActive(true);
    EXPECT_THAT(Take(log), ElementsAre("K.OnEnable"));
    p.SetActive(false);
    EXPECT_THAT(Take(log), ElementsAre("P.OnDisable(self-off)", "K.OnDisable(self-on)"));
    // Switching the parent off leaves the child's own flag alone, so K comes back by itself when P
    // is switched on again.
    EXPECT_TRUE(k.ActiveSelf());
    EXPECT_FALSE(k.ActiveInHierarchy());
    p.SetActive(true);
    EXPECT_THAT(Take(log), ElementsAre("P.OnEnable", "K.OnEnable"));
    kr.SetEnabled(false);
    EXPECT_THAT(Take(log), ElementsAre("K.OnDisable(self-on)"))
        << "the behaviour alone switched off";
    kr.SetEnabled(true);
    EXPECT_THAT(Take(log), ElementsAre("K.OnEnable"));

    // Unload makes two passes: OnDisable for P and K, then OnDestroy for both. A behaviour being
    // disabled can therefore still count on the others not having had their OnDestroy.
    UnloadActive(*rt);
    EXPECT_THAT(Take(log), ElementsAre("P.OnDisable(self-on)", "K.OnDisable(self-on)",
                                       "P.OnDestroy", "K.OnDestroy"));
}

// OnDestroy pairs with Awake, and OnDisable with a preceding OnEnable. The four objects cover the
// combinations: created and on, never created, created then switched off, and created but never
// enabled.
TEST(Behaviour, UnloadDestroysOnlyCreatedBehaviours) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    AddRecorder(scene->CreateObject("Live"), log);
    AddRecorder(scene->CreateObject("Never", nullptr, /*activeSelf=*/false), log);
    engine::SceneObject& wasOn = scene->CreateObject("WasOn");
    AddRecorder(wasOn, log);
    AddRecorder(scene->CreateObject("Off"), log).SetEnabled(false);
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(1);
    // WasOn gets its OnDisable here, and the clear below drops that line. At unload it must get
    // OnDestroy without a second OnDisable.
    wasOn.SetActive(false);
    log.clear();

    UnloadActive(*rt);
    EXPECT_THAT(log, ElementsAre("Live.OnDisable(self-on)", "Live.OnDestroy", "WasOn.OnDestroy",
                                 "Off.OnDestroy"));
}

TEST(Behaviour, StartRunsOnceInTheFirstFrameEnabledAndActive) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    Recorder& enabler = AddRecorder(scene->CreateObject("E"), log);
    Recorder& late = AddRecorder(scene->CreateObject("T"), log);
    Recorder& toggled = AddRecorder(scene->CreateObject("G"), log);
    late.SetEnabled(false);
    toggled.SetEnabled(false);
    // Start lines still reach the log with this off; the count at the end of the test relies on
    // that.
    for (Recorder* r : {&enabler, &late, &toggled}) r->logFrames = false;
    // E was created before T, and its Update in frame 2 comes after that frame's Start step. T has
    // missed its chance by then and must wait for frame 3.
    enabler.onUpdate = [&](Recorder& self) {
        if (self.GetTime().FrameCount() == 2) late.SetEnabled(true);
    };
    rt->SwapActiveScene(std::move(scene));

    // Enabled and disabled again between frames: not started.
    toggled.SetEnabled(true);
    // Being enabled does not start a behaviour at once. Start is decided when a frame runs, and by
    // then this one is off again.
    toggled.SetEnabled(false);
    rt.Frames(3);
    EXPECT_EQ(late.startFrame, 3u) << "enabled during frame 2's Update, started in frame 3";
    EXPECT_EQ(late.updateFrames.front(), 3u);
    EXPECT_FALSE(toggled.Started());

    // Three frames have run, so the next is frame 4, where Start and the first Update fall
    // together.
    toggled.SetEnabled(true);
    rt.Frames(1);
    EXPECT_EQ(toggled.startFrame, 4u);
    EXPECT_EQ(toggled.updateFrames, (std::vector<uint64_t>{4}));

    // Goes through both switches, the behaviour's and the object's, to show that neither way of
    // coming back brings a second Start.
    toggled.SetEnabled(false);
    toggled.Object().SetActive(false);
    toggled.Object().SetActive(true);
    toggled.SetEnabled(true);
    rt.Frames(2);
    int starts = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const std::string& line : log) starts += line == "G.Start";
    EXPECT_EQ(starts, 1);
}

TEST(Behaviour, BehaviourDisabledInItsStartGetsNoUpdate) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    Recorder& r = AddRecorder(scene->CreateObject("R"), log);
    // Start and Update belong to the same frame, so the enabled state has to be looked at again
    // between the two steps.
    r.onStart = [](Recorder& self) { self.SetEnabled(false); };
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(2);
    EXPECT_EQ(r.updates, 0);
    EXPECT_EQ(r.lateUpdates, 0);
    // Start was used up in frame 1, so the next frame goes straight to Update and the count
    // becomes 1.
    r.SetEnabled(true);
    rt.Frames(1);
    EXPECT_EQ(r.updates, 1);
}

// Each way of leaving and re-entering the live state stops and resumes both
// per-frame steps.
TEST(Behaviour, PerFrameStepsOnlyWhileEnabledAndActiveInTheTree) {
    // One way of leaving the live state: set(r, false) leaves it and set(r, true) comes back, so
    // the same checks can run for each switch.
    struct Case {
        const char* name;
        std::function<void(Recorder&, bool on)> set;
    };
    const Case cases[] = {
        {"behaviour enabled", [](Recorder& r, bool on) { r.SetEnabled(on); }},
        {"object active", [](Recorder& r, bool on) { r.Object().SetActive(on); }},
        {"parent active", [](Recorder& r, bool on) { r.Object().Parent()->SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        // A fresh runtime per case restarts the frame count at 1, which the frame numbers at the
        // end of the loop depend on.
        testing_support::TestRuntime rt;
        auto scene = NewScene(*rt);
        engine::SceneObject& parent = scene->CreateObject("Parent");
        // R sits under a parent because the third case switches the parent, not R's own object.
        Recorder& r = AddRecorder(scene->CreateObject("R", &parent), log);
        r.logFrames = false;
        rt->SwapActiveScene(std::move(scene));
        rt.Frames(3);
        c.set(r, false);
        EXPECT_FALSE(r.IsActiveAndEnabled());
        rt.Frames(3);
        EXPECT_EQ(r.updates, 3);
        EXPECT_EQ(r.lateUpdates, 3);
        c.set(r, true);
        rt.Frames(3);
        EXPECT_EQ(r.updates, 6);
        EXPECT_EQ(r.lateUpdates, 6);
        // Frames 1 to 3 run live, 4 to 6 pass while switched off, and 7 to 9 run live again. The
        // missed frames are not made up later.
        EXPECT_EQ(r.updateFrames, (std::vector<uint64_t>{1, 2, 3, 7, 8, 9}));
    }
}

// Awake and OnEnable happen inside the AddRecorder call, even in the middle of a step. Start waits
// for the next frame's Start step, and no Update comes before it.
TEST(Behaviour, ObjectsCreatedDuringPlayAreLiveAtOnceAndStartNextFrame) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    Recorder& spawner = AddRecorder(scene->CreateObject("S"), log);
    Recorder* spawned = nullptr;
    Recorder* fromStart = nullptr;
    // Made while frame 1's Start step is running, yet not added to that step: FromStart starts in
    // frame 2.
    spawner.onStart = [&](Recorder& self) {
        fromStart = &AddRecorder(self.Object().GetScene().CreateObject("FromStart"), log);
    };
    spawner.onUpdate = [&](Recorder& self) {
        if (self.GetTime().FrameCount() != 2) return;
        engine::Scene& s = self.Object().GetScene();
        // N is made during S's Update in frame 2, so its Awake and OnEnable land between S.Update
        // and FromStart.Update in the log.
        spawned = &AddRecorder(s.CreateObject("N", &self.Object()), log);
        AddRecorder(s.CreateObject("Hidden", nullptr, /*activeSelf=*/false), log);
    };
    rt->SwapActiveScene(std::move(scene));
    rt.Frames(1);
    EXPECT_THAT(Take(log), ElementsAre("S.Awake", "S.OnEnable", "S.Start", "FromStart.Awake",
                                       "FromStart.OnEnable", "S.Update", "S.LateUpdate"))
        << "made during Start: created at once, started next frame";
    rt.Frames(1);
    EXPECT_THAT(Take(log), ElementsAre("FromStart.Start", "S.Update", "N.Awake", "N.OnEnable",
                                       "FromStart.Update", "S.LateUpdate", "FromStart.LateUpdate"));
    rt.Frames(1);
    // N is a child of S but runs after FromStart, which went live earlier. Objects added during
    // play are not slotted in by their place in the tree.
    EXPECT_THAT(Take(log), ElementsAre("N.Start", "S.Update", "FromStart.Update", "N.Update",
                                       "S.LateUpdate", "FromStart.LateUpdate", "N.LateUpdate"));
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->startFrame, 3u);
    EXPECT_EQ(fromStart->startFrame, 2u);
}

// Start, Update, routines, LateUpdate; and the clock as a behaviour sees it.
TEST(Behaviour, FrameRunsStartUpdateRoutinesLateUpdateWithItsClock) {
    Log log;
    testing_support::TestRuntime rt;
    struct Seen {
        float dt, unscaled;
        uint64_t frame;
        double elapsed, unscaledElapsed;
    };
    std::vector<Seen> seen;
    auto scene = NewScene(*rt);
    Recorder& r = AddRecorder(scene->CreateObject("R"), log);
    r.onAwake = [&](Recorder& self) {
        // The log is passed as a parameter, not captured. A coroutine keeps its parameters in its
        // own frame, while captures live in the lambda object, which is gone once this statement
        // ends and the routine is still to be resumed.
        self.StartRoutine([](Log& l) -> engine::Routine {
            for (;;) {
                // Waiting comes first, so nothing is logged at Awake. The first line appears in
                // frame 1, between Update and LateUpdate.
                co_await engine::WaitFrame{};
                l.push_back("routine");
            }
        }(log));
    };
    r.onUpdate = [&](Recorder& self) {
        const engine::Time& t = self.GetTime();
        seen.push_back({t.DeltaTime(), t.UnscaledDeltaTime(), t.FrameCount(), t.Elapsed(),
                        t.UnscaledElapsed()});
    };
    rt->SwapActiveScene(std::move(scene));
    log.clear();

    rt.Frames(1, 1.0f / 30);
    EXPECT_THAT(Take(log), ElementsAre("R.Start", "R.Update", "routine", "R.LateUpdate"));
    rt.Frames(1, 1.0f / 30);
    EXPECT_THAT(Take(log), ElementsAre("R.Update", "routine", "R.LateUpdate"));

    // Scaling touches DeltaTime and leaves UnscaledDeltaTime alone: a frame of 1/30 s is now seen
    // as 1/60 s, with 1/30 s unscaled.
    rt->GetTime().SetTimeScale(0.5f);
    rt.Frames(1, 1.0f / 30);
    rt.Frames(1, 5.0f);           // a stall: clamped
    rt.Frames(1, -1.0f);          // a clock that went backwards: no time
    rt.Frames(1, std::nanf(""));  // nor a broken reading
    // Frames that bring no time still run and still count: the backwards clock and the broken
    // reading each gave an Update, making six entries.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_FLOAT_EQ(seen[0].dt, 1.0f / 30);
    EXPECT_FLOAT_EQ(seen[2].dt, 1.0f / 60);
    EXPECT_FLOAT_EQ(seen[2].unscaled, 1.0f / 30);
    EXPECT_FLOAT_EQ(seen[3].unscaled, engine::Time::kMaxFrameSeconds);
    // The clamp applies to the raw frame time and the scale comes after it, so the stall yields
    // half the maximum, not half of five seconds.
    EXPECT_FLOAT_EQ(seen[3].dt, engine::Time::kMaxFrameSeconds * 0.5f);
    EXPECT_FLOAT_EQ(seen[4].dt, 0.0f);
    EXPECT_EQ(seen[4].frame, 5u);
    EXPECT_FLOAT_EQ(seen[5].unscaled, 0.0f);
    // Two full frames of 1/30, one halved to 1/60, then half the clamped stall; the last two
    // frames add nothing. The unscaled sum below has three frames of 1/30 and the whole clamped
    // stall.
    EXPECT_NEAR(seen[5].elapsed, 2.0 / 30 + 1.0 / 60 + engine::Time::kMaxFrameSeconds * 0.5, 1e-6);
    EXPECT_NEAR(seen[5].unscaledElapsed, 3.0 / 30 + engine::Time::kMaxFrameSeconds, 1e-6);
    rt->GetTime().SetTimeScale(-2.0f);
    EXPECT_EQ(rt->GetTime().TimeScale(), 0.0f);
    rt->GetTime().SetTimeScale(std::nanf(""));
    EXPECT_EQ(rt->GetTime().TimeScale(), 0.0f);
}

TEST(Behaviour, SwitchingOffDuringUpdateStopsLaterStepsOfThatFrame) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    Recorder& a = AddRecorder(scene->CreateObject("A"), log);
    Recorder& b = AddRecorder(scene->CreateObject("B"), log);
    Recorder& c = AddRecorder(scene->CreateObject("C"), log);
    Recorder& self = AddRecorder(scene->CreateObject("Self"), log);
    rt->SwapActiveScene(std::move(scene));
    // A whole frame first, so the Starts are over and frame 2 shows the effect of the switches
    // alone.
    rt.Frames(1);
    c.SetEnabled(false);
    // A runs before B and C in the step, so both changes are made while their Updates are still
    // ahead.
    a.onUpdate = [&](Recorder&) {
        b.SetEnabled(false);
        c.SetEnabled(true);
    };
    self.onUpdate = [](Recorder& me) { me.SetEnabled(false); };
    log.clear();

    rt.Frames(1);
    EXPECT_THAT(log, Not(Contains("B.Update")));
    EXPECT_THAT(log, Not(Contains("B.LateUpdate")));
    EXPECT_THAT(log, Not(Contains("Self.LateUpdate"))) << "disabled itself in Update";
    EXPECT_THAT(log, Contains("C.OnEnable"));
    a.onUpdate = nullptr;
    log.clear();
    rt.Frames(1);
    // B and Self stay off until someone enables them again. C had its Start in frame 1 and goes
    // straight on with Update.
    EXPECT_THAT(log, ElementsAre("A.Update", "C.Update", "A.LateUpdate", "C.LateUpdate"));
}

// After each callback the walk has to look again at whether the object is still active. Here X1
// gets no OnEnable, and X2 and the child Xc are not even created, while the separate object Y goes
// on as usual.
TEST(Behaviour, AwakeThatSwitchesItsObjectOffStopsItsActivation) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& x = scene->CreateObject("X");
    AddRecorder(x, log, "X1").onAwake = [](Recorder& self) { self.Object().SetActive(false); };
    AddRecorder(x, log, "X2");
    AddRecorder(scene->CreateObject("Xc", &x), log);
    AddRecorder(scene->CreateObject("Y"), log);
    rt->SwapActiveScene(std::move(scene));
    EXPECT_THAT(Take(log), ElementsAre("X1.Awake", "Y.Awake", "Y.OnEnable"));
    rt.Frames(2);
    EXPECT_THAT(Take(log),
                ElementsAre("Y.Start", "Y.Update", "Y.LateUpdate", "Y.Update", "Y.LateUpdate"));

    // The broken-off activation is picked up where it stopped: X1 was created before and gets
    // OnEnable alone, while X2 and Xc get their Awake now.
    x.SetActive(true);
    EXPECT_THAT(Take(log),
                ElementsAre("X1.OnEnable", "X2.Awake", "X2.OnEnable", "Xc.Awake", "Xc.OnEnable"));
    UnloadActive(*rt);
    EXPECT_THAT(log, Contains("X1.OnDestroy"));
    EXPECT_THAT(log, Contains("X2.OnDestroy"));
}

// Enabling from inside Awake takes effect at once, nested in the outer call: C1 gets Awake and
// OnEnable before C0 receives its own OnEnable. When the walk reaches C1 later it must not repeat
// either.
TEST(Behaviour, EnablingALaterBehaviourFromAwakeCreatesItFirst) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& o = scene->CreateObject("O");
    Recorder& first = AddRecorder(o, log, "C0");
    Recorder& second = AddRecorder(o, log, "C1");
    second.SetEnabled(false);
    first.onAwake = [&](Recorder&) { second.SetEnabled(true); };
    rt->SwapActiveScene(std::move(scene));
    EXPECT_THAT(log, ElementsAre("C0.Awake", "C1.Awake", "C1.OnEnable", "C0.OnEnable"));
}

// Callbacks that rearrange the tree while it is being switched on or off (or
// unloaded) must not make the walk skip an object.
TEST(Behaviour, TreeChangedDuringActivationOrUnloadMissesNoObject) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& p = scene->CreateObject("P", nullptr, /*activeSelf=*/false);
    Recorder& leaver = AddRecorder(scene->CreateObject("K1", &p), log);
    Recorder& sibling = AddRecorder(scene->CreateObject("K2", &p), log);
    // K1 moves to the top level in its own OnEnable, which shortens P's child list just as the
    // walk is about to go on to K2.
    leaver.onEnable = [](Recorder& self) { self.GetTransform().SetParent(nullptr); };
    engine::SceneObject& a = scene->CreateObject("A");
    AddRecorder(a, log);
    AddRecorder(scene->CreateObject("B"), log);
    engine::SceneObject& c = scene->CreateObject("C");
    AddRecorder(c, log);
    rt->SwapActiveScene(std::move(scene));

    p.SetActive(true);
    EXPECT_TRUE(sibling.Object().ActiveInHierarchy())
        << "K1 left P's child list in the middle of the walk";
    EXPECT_THAT(log, Contains("K2.OnEnable"));

    // At unload, A moves itself under C: B, the next top-level object, still goes.
    a.GetComponent<Recorder>()->onDisable = [&c](Recorder& self) {
        // The move shortens the top-level list during the OnDisable pass and also puts A under an
        // object that the pass has not reached yet.
        self.GetTransform().SetParent(&c.GetTransform());
    };
    log.clear();
    UnloadActive(*rt);
    // P is missing from the names since it carries no recorder. K1 is expected as a top-level
    // object, where it moved when it was enabled.
    for (const char* name : {"A", "B", "C", "K1", "K2"}) {
        EXPECT_THAT(log, Contains(std::string(name) + ".OnDisable(self-on)"));
        EXPECT_THAT(log, Contains(std::string(name) + ".OnDestroy"));
    }
}

// A level change can come from any moment; what is left of the old scene's
// frame must not touch its destroyed behaviours.
TEST(Behaviour, SceneChangeFromAnyStepSkipsTheOldSceneAndStartsTheNewOne) {
    enum class Moment { Start, Update, LateUpdate };
    for (Moment moment : {Moment::Start, Moment::Update, Moment::LateUpdate}) {
        SCOPED_TRACE(static_cast<int>(moment));
        Log log;
        testing_support::TestRuntime rt;
        auto scene = NewScene(*rt);
        Recorder& s = AddRecorder(scene->CreateObject("S"), log);
        // Comes after S in every step, so it still has work pending when S changes the scene. Its
        // lines are the ones that would show up if the old frame carried on.
        AddRecorder(scene->CreateObject("Other"), log);
        Recorder* next = nullptr;
        // The hook builds and swaps in the new scene from within the step. Nothing may use self
        // after the swap, as it belongs to the scene being replaced.
        auto change = [&](Recorder& self) {
            // Start comes in frame 1 and must act then. The other two moments wait for frame 2,
            // after one ordinary frame of the old scene.
            if (moment != Moment::Start && self.GetTime().FrameCount() != 2) return;
            auto fresh = NewScene(*rt, "Next");
            next = &AddRecorder(fresh->CreateObject("Next"), log);
            rt->SwapActiveScene(std::move(fresh));
        };
        if (moment == Moment::Start) s.onStart = change;
        if (moment == Moment::Update) s.onUpdate = change;
        if (moment == Moment::LateUpdate) s.onLateUpdate = change;
        rt->SwapActiveScene(std::move(scene));
        rt.Frames(moment == Moment::Start ? 1 : 2);
        ASSERT_NE(next, nullptr);
        // The old scene's own OnDisable and OnDestroy lines come before Next.OnEnable, so they are
        // cut off here and what remains is the rest of the frame.
        const Log afterChange(std::find(log.begin(), log.end(), "Next.OnEnable") + 1, log.end());
        // rfind with position 0 can match at the very start alone, which makes this a prefix test:
        // a line such as "Other.Update" fails it.
        for (const std::string& line : afterChange) EXPECT_EQ(line.rfind("Next.", 0), 0u) << line;
        EXPECT_EQ(next->updates, 0);
        rt.Frames(1);
        // The new scene sits out the rest of the frame it arrived in. It starts in frame 2 after a
        // change from Start, and in frame 3 after the other two.
        EXPECT_EQ(next->startFrame, rt->GetTime().FrameCount());
        EXPECT_EQ(next->updates, 1);
    }
}

}  // namespace

namespace {

// Inside creation, activation or unload callbacks a synchronous scene swap
// would free the objects the walk is still on: refused, with a message that
// names the way to do it (LoadScene switches at the end of the frame).
TEST(BehaviourDeathTest, SwappingScenesInsideAWalkIsRefused) {
    // A pointer to member picks which of the recorder's hooks makes the forbidden swap. The unload
    // flag marks the callbacks that need the scene to be torn down before they fire.
    struct Case {
        const char* name;
        Recorder::Hook Recorder::*hook;
        bool unload;
    };
    const Case cases[] = {
        {"Awake", &Recorder::onAwake, false},
        {"OnEnable", &Recorder::onEnable, false},
        {"OnDisable at unload", &Recorder::onDisable, true},
        {"OnDestroy", &Recorder::onDestroy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In debug builds the block runs in a child process that must die with this text in its
        // error output. With NDEBUG the block simply runs in this process and no death is
        // expected. Everything it uses is created inside it, so no state is shared between cases.
        EXPECT_DEBUG_DEATH(
            {
                Log log;
                testing_support::TestRuntime rt;
                auto scene = NewScene(*rt);
                Recorder& r = AddRecorder(scene->CreateObject("A"), log);
                AddRecorder(scene->CreateObject("B"), log);
                r.*c.hook = [&rt](Recorder&) { UnloadActive(*rt); };
                rt->SwapActiveScene(std::move(scene));
                if (c.unload) UnloadActive(*rt);
            },
            "use LoadScene");
    }
}

}  // namespace
