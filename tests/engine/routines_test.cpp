// Timed routines: the first step inside StartRoutine, the three waits and when
// they end, waits as values, what ends a routine (and what does not), stopping
// from inside and from another routine, nesting, and stale handles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "core_test_fixtures.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/routines/routines.h"

using ::testing::ElementsAre;

namespace {

using core_test::AddRecorder;
using core_test::Log;
using core_test::NewScene;
using core_test::Recorder;
using core_test::UnloadActive;

// Counts live coroutine frames: a routine that ended must have been destroyed.
struct FrameGuard {
    explicit FrameGuard(int& alive) : alive(alive) { ++alive; }
    ~FrameGuard() { --alive; }
    int& alive;
};

// One step per frame, counting.
engine::Routine EveryFrame(int& steps, int& alive) {
    FrameGuard guard(alive);
    for (;;) {
        ++steps;
        co_await engine::WaitFrame{};
    }
}

// Writes "<tag> <n>@<frame>" at each step, waiting `wait` (read anew at each wait).
engine::Routine Stepper(Log& log, std::string tag, const engine::Time& time,
                        const engine::WaitSeconds& wait) {
    for (int n = 1;; ++n) {
        log.push_back(tag + " " + std::to_string(n) + "@" + std::to_string(time.FrameCount()));
        co_await wait;
    }
}

// A runtime with one live object "R" carrying a Recorder (under a parent "P").
struct RoutineScene {
    // Before the runtime: its end unloads the scene, which still logs and ends frames.
    Log moments;  // the owner's own moments, apart from what the routines write
    Log log;
    int alive = 0;
    testing_support::TestRuntime rt;
    engine::SceneObject* parent = nullptr;
    Recorder* owner = nullptr;

    RoutineScene() {
        auto scene = NewScene(*rt);
        parent = &scene->CreateObject("P");
        owner = &AddRecorder(scene->CreateObject("R", parent), moments);
        rt->SwapActiveScene(std::move(scene));
    }
    engine::Routines& Routines() { return rt->GetRoutines(); }
};

TEST(Routines, FirstStepRunsInsideStartRoutine) {
    RoutineScene s;
    const engine::WaitSeconds oneSecond{1};
    s.log.push_back("before");
    engine::RoutineHandle h =
        s.owner->StartRoutine(Stepper(s.log, "r", s.rt->GetTime(), oneSecond));
    s.log.push_back("after");
    EXPECT_THAT(s.log, ElementsAre("before", "r 1@0", "after"));
    EXPECT_TRUE(s.Routines().IsRunning(h));

    // One that never waits runs to its end at once: empty handle, frame gone.
    auto once = [](int& steps, int& alive) -> engine::Routine {
        FrameGuard guard(alive);
        ++steps;
        co_return;
    };
    int steps = 0;
    EXPECT_FALSE(s.owner->StartRoutine(once(steps, s.alive)));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(s.alive, 0);
}

// Frames from the start of a wait to the step after it.
TEST(Routines, EachWaitEndsAfterItsTime) {
    using AnyWait =
        std::variant<engine::WaitSeconds, engine::WaitSecondsUnscaled, engine::WaitFrame>;
    struct Case {
        const char* name;
        AnyWait wait;
        float frameSeconds;
        float timeScale;
        int frames;
    };
    const Case cases[] = {
        {"0.1 s at 60 fps: 6 frames, not 7", engine::WaitSeconds{0.1f}, 1.0f / 60, 1.0f, 6},
        {"one frame's worth", engine::WaitSeconds{1.0f / 60}, 1.0f / 60, 1.0f, 1},
        {"0.5 s at 10 fps", engine::WaitSeconds{0.5f}, 0.1f, 1.0f, 5},
        {"scaled time at half speed", engine::WaitSeconds{0.1f}, 1.0f / 60, 0.5f, 12},
        {"unscaled time at half speed", engine::WaitSecondsUnscaled{0.1f}, 1.0f / 60, 0.5f, 6},
        {"unscaled time with the clock stopped", engine::WaitSecondsUnscaled{0.25f}, 0.1f, 0.0f, 3},
        {"zero seconds: one frame", engine::WaitSeconds{0.0f}, 1.0f / 60, 1.0f, 1},
        {"negative seconds: one frame", engine::WaitSeconds{-1.0f}, 1.0f / 60, 1.0f, 1},
        {"zero unscaled seconds: one frame", engine::WaitSecondsUnscaled{0.0f}, 1.0f / 60, 1.0f, 1},
        {"one frame", engine::WaitFrame{}, 1.0f / 60, 1.0f, 1},
        {"one frame with the clock stopped", engine::WaitFrame{}, 1.0f / 60, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineScene s;
        s.rt->GetTime().SetTimeScale(c.timeScale);
        s.rt.Frames(3, c.frameSeconds);  // a wait that begins with time already elapsed
        int phase = 0;
        auto once = [](int& phase, AnyWait wait) -> engine::Routine {
            phase = 1;
            if (auto* w = std::get_if<engine::WaitSeconds>(&wait)) co_await *w;
            if (auto* w = std::get_if<engine::WaitSecondsUnscaled>(&wait)) co_await *w;
            if (auto* w = std::get_if<engine::WaitFrame>(&wait)) co_await *w;
            phase = 2;
            co_await engine::WaitFrame{};
        };
        s.owner->StartRoutine(once(phase, c.wait));
        int frames = 0;
        while (phase != 2 && frames < 100) {
            s.rt.Frames(1, c.frameSeconds);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(Routines, RoutineStartedInUpdateResumesFromTheNextFrame) {
    RoutineScene s;
    std::vector<uint64_t> steps;
    auto tick = [](std::vector<uint64_t>& steps, const engine::Time& time) -> engine::Routine {
        for (;;) {
            steps.push_back(time.FrameCount());
            co_await engine::WaitFrame{};
        }
    };
    s.owner->onUpdate = [&](Recorder& self) {
        if (self.GetTime().FrameCount() == 2) self.StartRoutine(tick(steps, self.GetTime()));
    };
    s.rt.Frames(5);
    EXPECT_EQ(steps, (std::vector<uint64_t>{2, 3, 4, 5}));
}

TEST(Routines, AWaitTakesItsValueWhenItBegins) {
    RoutineScene s;
    engine::WaitSeconds wait{0.5f};  // a behaviour's member wait
    s.owner->StartRoutine(Stepper(s.log, "r", s.rt->GetTime(), wait));
    s.rt.Frames(2, 0.1f);
    wait.seconds = 0.2f;  // the wait in progress keeps its 0.5 s
    s.rt.Frames(6, 0.1f);
    EXPECT_THAT(s.log, ElementsAre("r 1@0", "r 2@5", "r 3@7"));
}

// Leaving the active tree ends every routine of the behaviour; disabling the
// behaviour alone does not.
TEST(Routines, RoutinesEndWhenTheirObjectLeavesTheActiveTree) {
    struct Case {
        const char* name;
        void (*leave)(RoutineScene&);
        bool unloads;
    };
    const Case cases[] = {
        {"object switched off", [](RoutineScene& s) { s.owner->Object().SetActive(false); }, false},
        {"parent switched off", [](RoutineScene& s) { s.parent->SetActive(false); }, false},
        {"scene unloaded", [](RoutineScene& s) { UnloadActive(*s.rt); }, true},
    };
    const engine::WaitSeconds longWait{100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineScene s;
        int steps = 0;
        engine::RoutineHandle a = s.owner->StartRoutine(EveryFrame(steps, s.alive));
        s.owner->StartRoutine(Stepper(s.log, "slow", s.rt->GetTime(), longWait));
        s.rt.Frames(2);
        EXPECT_EQ(steps, 3);
        c.leave(s);
        EXPECT_EQ(s.alive, 0) << "the routine's frame is destroyed at once";
        EXPECT_FALSE(s.Routines().IsRunning(a));
        EXPECT_EQ(s.Routines().RunningCount(), 0u);
        if (!c.unloads) {
            // Back in the tree: routines do not come back.
            s.owner->Object().SetActive(true);
            s.parent->SetActive(true);
        }
        s.rt.Frames(3);
        EXPECT_EQ(steps, 3);
    }
}

TEST(Routines, DisablingTheBehaviourLeavesItsRoutinesRunning) {
    RoutineScene s;
    int steps = 0;
    engine::RoutineHandle h = s.owner->StartRoutine(EveryFrame(steps, s.alive));
    s.owner->SetEnabled(false);
    s.rt.Frames(3);
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(s.Routines().IsRunning(h));
    // A disabled behaviour on an active object may still start one.
    int more = 0;
    EXPECT_TRUE(s.owner->StartRoutine(EveryFrame(more, s.alive)));
    s.owner->Object().SetActive(false);
    EXPECT_EQ(s.alive, 0);
}

TEST(Routines, StopFromInsideTheRoutineEndsItAtItsNextWait) {
    RoutineScene s;
    engine::RoutineHandle self;
    auto stopper = [](Recorder& owner, engine::RoutineHandle& self, Log& log,
                      int& alive) -> engine::Routine {
        FrameGuard guard(alive);
        for (int n = 1;; ++n) {
            log.push_back("step " + std::to_string(n));
            if (n == 3) {
                owner.StopRoutine(self);
                log.push_back("rest of step 3");
            }
            co_await engine::WaitFrame{};
        }
    };
    self = s.owner->StartRoutine(stopper(*s.owner, self, s.log, s.alive));
    s.rt.Frames(5);
    EXPECT_THAT(s.log, ElementsAre("step 1", "step 2", "step 3", "rest of step 3"));
    EXPECT_FALSE(self);
    EXPECT_EQ(s.alive, 0);
    EXPECT_EQ(s.Routines().RunningCount(), 0u);
}

TEST(Routines, ARoutineMayStopAnother) {
    RoutineScene s;
    int victimSteps = 0;
    engine::RoutineHandle victim;
    auto killer = [](Recorder& owner, engine::RoutineHandle& victim) -> engine::Routine {
        co_await engine::WaitFrame{};
        co_await engine::WaitFrame{};
        owner.StopRoutine(victim);
        co_await engine::WaitSeconds{100};
    };
    // The killer resumes first in frame 2; the victim, due in the same frame, must not.
    engine::RoutineHandle k = s.owner->StartRoutine(killer(*s.owner, victim));
    victim = s.owner->StartRoutine(EveryFrame(victimSteps, s.alive));
    s.rt.Frames(2);
    EXPECT_FALSE(victim);
    EXPECT_EQ(s.alive, 0) << "stopped by another routine: its frame is destroyed at once";
    EXPECT_EQ(victimSteps, 2) << "its first step and frame 1's";
    s.rt.Frames(3);
    EXPECT_EQ(victimSteps, 2);
    EXPECT_TRUE(s.Routines().IsRunning(k));
}

TEST(Routines, ARoutineMayStartAnother) {
    RoutineScene s;
    auto inner = [](Log& log, const engine::Time& time) -> engine::Routine {
        log.push_back("inner 1@" + std::to_string(time.FrameCount()));
        co_await engine::WaitFrame{};
        log.push_back("inner 2@" + std::to_string(time.FrameCount()));
    };
    engine::RoutineHandle innerHandle;
    auto outer = [](Recorder& owner, Log& log, const engine::Time& time,
                    engine::RoutineHandle& innerHandle, decltype(inner) make) -> engine::Routine {
        co_await engine::WaitFrame{};
        log.push_back("outer 1");
        innerHandle = owner.StartRoutine(make(log, time));
        log.push_back("outer 1 done");
        co_await engine::WaitSeconds{100};
    };
    engine::RoutineHandle outerHandle =
        s.owner->StartRoutine(outer(*s.owner, s.log, s.rt->GetTime(), innerHandle, inner));
    s.rt.Frames(1);
    EXPECT_THAT(s.log, ElementsAre("outer 1", "inner 1@1", "outer 1 done"));
    s.owner->StopRoutine(outerHandle);
    EXPECT_TRUE(s.Routines().IsRunning(innerHandle)) << "each routine ends on its own";
    s.rt.Frames(2);
    EXPECT_THAT(s.log, ElementsAre("outer 1", "inner 1@1", "outer 1 done", "inner 2@2"));
    EXPECT_EQ(s.Routines().RunningCount(), 0u);
}

TEST(Routines, StaleHandlesAreHarmless) {
    RoutineScene s;
    int steps = 0;
    auto twoSteps = [](int& steps) -> engine::Routine {
        ++steps;
        co_await engine::WaitFrame{};
        ++steps;
    };
    engine::RoutineHandle finished = s.owner->StartRoutine(twoSteps(steps));
    const engine::RoutineHandle copy = finished;
    s.rt.Frames(2);
    EXPECT_FALSE(s.Routines().IsRunning(copy));
    s.owner->StopRoutine(finished);  // finished long ago
    EXPECT_FALSE(finished);
    engine::RoutineHandle empty;
    s.owner->StopRoutine(empty);

    // A new routine takes the freed place; the old handle does not name it.
    int fresh = 0;
    engine::RoutineHandle current = s.owner->StartRoutine(EveryFrame(fresh, s.alive));
    EXPECT_EQ(current.index, copy.index);
    s.Routines().Stop(copy);
    engine::RoutineHandle stale = copy;
    s.owner->StopRoutine(stale);
    EXPECT_TRUE(s.Routines().IsRunning(current));
    s.rt.Frames(1);
    EXPECT_EQ(fresh, 2);
}

TEST(Routines, StartOnAnInactiveObjectIsRefusedWithALogLine) {
    RoutineScene s;
    s.owner->Object().SetActive(false);
    s.rt->GetTrace().ClearRecords();
    int steps = 0;
    EXPECT_FALSE(s.owner->StartRoutine(EveryFrame(steps, s.alive)));
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(s.alive, 0);
    const auto lines = s.rt->GetTrace().Of("log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "error");
    EXPECT_NE(lines[0]["message"].get<std::string>().find("'R'"), std::string::npos);
}

// A routine may change the level or switch its own object off in the middle of
// a step: it ends at its next wait and its destroyed owner is never touched.
TEST(Routines, RoutineThatEndsItsOwnObjectFinishesTheStepAndStops) {
    struct Case {
        const char* name;
        void (*act)(Recorder& owner);
    };
    const Case cases[] = {
        {"switches its object off", [](Recorder& owner) { owner.Object().SetActive(false); }},
        {"unloads its scene", [](Recorder& owner) { UnloadActive(owner.GetRuntime()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineScene s;
        auto leaver = [](Recorder& owner, void (*act)(Recorder&), Log& log,
                         int& alive) -> engine::Routine {
            FrameGuard guard(alive);
            co_await engine::WaitFrame{};
            act(owner);  // `owner` may be gone from here on
            log.push_back("rest of the step");
            co_await engine::WaitFrame{};
            log.push_back("never");
        };
        s.owner->StartRoutine(leaver(*s.owner, c.act, s.log, s.alive));
        s.rt.Frames(3);
        EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "rest of the step"), 1);
        EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "never"), 0);
        EXPECT_EQ(s.alive, 0);
        EXPECT_EQ(s.Routines().RunningCount(), 0u);
    }
}

}  // namespace
