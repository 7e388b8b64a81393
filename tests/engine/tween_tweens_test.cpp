// Tweens as the game sees them: each kind lands exactly on its target and calls
// back once, curves and loops shape the way there, tweens of one value run side
// by side, delayed calls keep real time, and callbacks may change the tween set.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "support/test_runtime.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Quat;
using engine::TweenHandle;
using engine::Vec3;

constexpr float kFrameSeconds = 1.0f / 60.0f;

// Degrees between two rotations (q and -q are the same rotation); precise for
// small angles, where an arc cosine is not.
float AngleBetween(Quat a, Quat b) {
    const Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    return glm::degrees(2.0f * std::atan2(glm::length(Vec3(d.x, d.y, d.z)), std::abs(d.w)));
}

class TweenTest : public ::testing::Test {
protected:
    testing_support::TestRuntime rt;
    engine::Tweens& tweens = rt->GetTweens();
    engine::SceneObject& box = rt.Scene().CreateObject("Box");
    engine::Transform& t = box.GetTransform();

    void Frames(int n) { rt.Frames(n, kFrameSeconds); }
};

// [SECTION] Every kind reaches its target

struct KindCase {
    std::string name;
    // Sets up the start, makes a 0.5 s tween and returns it.
    std::function<engine::TweenRef()> make;
    // True when the tweened value equals the target exactly.
    std::function<bool()> atTarget;
};

class TweenKinds : public TweenTest {
public:
    float floatValue = 0.0f;
    engine::ProgressBar* bar = nullptr;
    engine::SceneObject* child = nullptr;
};

TEST_F(TweenKinds, EachKindLandsExactlyOnItsTargetAndCallsBackOnce) {
    const Vec3 target(1.5f, -2.0f, 3.25f);
    const Quat quarterTurn = engine::EulerDegrees(Vec3(0, 90, 0));
    const std::vector<KindCase> cases = {
        {"Move", [&] { return tweens.Move(t, target, 0.5f); },
         [&] { return t.Position() == target; }},
        {"LocalMove under a moved parent",
         [&] {
             child = &rt.Scene().CreateObject("Child", &box);
             t.SetPosition(Vec3(10, 0, 0));
             return tweens.LocalMove(child->GetTransform(), target, 0.5f);
         },
         [&] { return child->GetTransform().LocalPosition() == target; }},
        {"Rotate", [&] { return tweens.Rotate(t, Vec3(0, 90, 0), 0.5f); },
         [&] { return AngleBetween(t.Rotation(), quarterTurn) < 1e-3f; }},
        {"LocalRotate", [&] { return tweens.LocalRotate(t, Vec3(0, 90, 0), 0.5f); },
         [&] { return AngleBetween(t.LocalRotation(), quarterTurn) < 1e-3f; }},
        {"Scale", [&] { return tweens.Scale(t, target, 0.5f); },
         [&] { return t.LocalScale() == target; }},
        {"Float",
         [&] { return tweens.Float(box, 0.0f, 7.3f, 0.5f, [this](float v) { floatValue = v; }); },
         [&] { return floatValue == 7.3f; }},
        {"ProgressValue",
         [&] {
             bar = &box.AddComponent<engine::ProgressBar>();
             bar->SetMaxValue(10.0f);
             bar->SetValue(2.0f);
             return tweens.ProgressValue(*bar, 8.6f, 0.5f);
         },
         [&] { return bar->Value() == 8.6f; }},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        t.SetLocalPose(Vec3(0.0f), Quat(1, 0, 0, 0), Vec3(1.0f));
        int completions = 0;
        const TweenHandle h = c.make().SetEase(Ease::InOutCubic).OnComplete([&] { ++completions; });
        Frames(29);  // 0.483 s
        EXPECT_FALSE(c.atTarget());
        EXPECT_TRUE(tweens.IsActive(h));
        EXPECT_EQ(completions, 0);
        Frames(1);  // 0.5 s: the last write is the target itself
        EXPECT_TRUE(c.atTarget());
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(tweens.IsActive(h));
        Frames(30);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(tweens.ActiveCount(), 0u);
    }
}

TEST_F(TweenTest, StartsFromWhereTheValueStandsWithTheDefaultCurve) {
    t.SetPosition(Vec3(2, 0, 0));
    tweens.Move(t, Vec3(4, 0, 0), 1.0f);
    // Moved by hand after the tween was made: the tween still runs from x = 2.
    t.SetPosition(Vec3(100, 0, 0));
    Frames(30);
    EXPECT_NEAR(t.Position().x, 2.0f + 2.0f * engine::Evaluate(Ease::OutQuad, 0.5f), 1e-4f);
    EXPECT_NEAR(t.Position().x, 3.5f, 1e-4f);
}

TEST_F(TweenTest, MoveIsInWorldSpaceUnderAParent) {
    t.SetPosition(Vec3(5, 0, 0));
    t.SetLocalEulerAngles(Vec3(0, 90, 0));
    engine::Transform& child = rt.Scene().CreateObject("Child", &box).GetTransform();
    tweens.Move(child, Vec3(0, 1, 2), 0.25f);
    Frames(15);
    EXPECT_LT(glm::length(child.Position() - Vec3(0, 1, 2)), 1e-4f);
}

TEST_F(TweenTest, RotationTakesTheShortWayRound) {
    t.SetLocalEulerAngles(Vec3(0, 350, 0));
    const Quat start = t.LocalRotation();
    tweens.LocalRotate(t, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    float widest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        widest = std::max(widest, AngleBetween(start, t.LocalRotation()));
        if (i == 29) {
            // Half way is due north, not due south.
            const float yaw = t.LocalEulerAngles().y;
            EXPECT_LT(std::min(yaw, 360.0f - yaw), 0.05f) << yaw;
        }
    }
    EXPECT_NEAR(widest, 20.0f, 0.05f);
    EXPECT_LT(AngleBetween(t.LocalRotation(), engine::EulerDegrees(Vec3(0, 10, 0))), 1e-3f);
}

TEST_F(TweenTest, WorldRotateReachesTheWorldTargetUnderATurnedParent) {
    t.SetLocalEulerAngles(Vec3(0, 120, 0));
    engine::Transform& child = rt.Scene().CreateObject("Child", &box).GetTransform();
    tweens.Rotate(child, Vec3(0, 30, 0), 0.25f);
    Frames(15);
    EXPECT_LT(AngleBetween(child.Rotation(), engine::EulerDegrees(Vec3(0, 30, 0))), 1e-3f);
}

// [SECTION] Several tweens of one value

TEST_F(TweenTest, TweensOfOneValueRunSideBySideAndTheNewerWins) {
    const TweenHandle older = tweens.LocalMove(t, Vec3(10, 0, 0), 1.0f).SetEase(Ease::Linear);
    const TweenHandle newer = tweens.LocalMove(t, Vec3(-10, 0, 0), 0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(t.LocalPosition().x, -5.0f, 1e-4f);
    EXPECT_TRUE(tweens.IsActive(older));
    Frames(15);
    EXPECT_EQ(t.LocalPosition().x, -10.0f);
    EXPECT_FALSE(tweens.IsActive(newer));
    // The older one was never cancelled and carries on along its own way.
    Frames(15);
    EXPECT_NEAR(t.LocalPosition().x, 7.5f, 1e-4f);
    Frames(15);
    EXPECT_EQ(t.LocalPosition().x, 10.0f);
}

// [SECTION] Loops

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct LoopCase {
        LoopType type;
        int loops;
        float seconds;   // since the tween was made
        float expected;  // x of a linear 0 -> 1 tween of 0.5 s per round
        bool running;
    };
    const LoopCase cases[] = {
        {LoopType::Restart, -1, 0.25f, 0.5f, true},  {LoopType::Restart, -1, 0.75f, 0.5f, true},
        {LoopType::Restart, -1, 10.25f, 0.5f, true}, {LoopType::Restart, 3, 1.25f, 0.5f, true},
        {LoopType::Restart, 3, 2.0f, 1.0f, false},   {LoopType::Yoyo, -1, 0.75f, 0.5f, true},
        {LoopType::Yoyo, -1, 0.9f, 0.2f, true},      {LoopType::Yoyo, -1, 1.1f, 0.2f, true},
        {LoopType::Yoyo, 2, 1.5f, 0.0f, false},      {LoopType::Yoyo, 3, 2.0f, 1.0f, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(std::string(c.type == LoopType::Yoyo ? "Yoyo" : "Restart") + " x" +
                     std::to_string(c.loops) + " at " + std::to_string(c.seconds));
        t.SetLocalPosition(Vec3(0.0f));
        int completions = 0;
        const TweenHandle h = tweens.LocalMove(t, Vec3(1, 0, 0), 0.5f)
                                  .SetEase(Ease::Linear)
                                  .SetLoops(c.loops, c.type)
                                  .OnComplete([&] { ++completions; });
        Frames(static_cast<int>(std::lround(c.seconds * 60.0f)));
        EXPECT_NEAR(t.LocalPosition().x, c.expected, 1e-3f);
        EXPECT_EQ(tweens.IsActive(h), c.running);
        EXPECT_EQ(completions, c.running ? 0 : 1);
        tweens.Kill(h);
    }
}

TEST_F(TweenTest, KillingAnEndlessLoopWithCompleteLandsOnTheTargetAndCallsBack) {
    int completions = 0;
    const TweenHandle h =
        tweens.Scale(t, Vec3(2.0f), 0.4f).SetLoops(-1).OnComplete([&] { ++completions; });
    Frames(100);
    EXPECT_EQ(completions, 0);
    tweens.Kill(h, true);
    EXPECT_EQ(t.LocalScale(), Vec3(2.0f));
    EXPECT_EQ(completions, 1);
    tweens.Kill(h, true);  // stale: nothing more
    Frames(30);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(t.LocalScale(), Vec3(2.0f));
}

// [SECTION] Time: delays, time scale, delayed calls

TEST_F(TweenTest, DelayedCallsRunOnTimeAndUnscaledOnesIgnoreTheTimeScale) {
    rt->GetTime().SetTimeScale(0.0f);
    int scaledCalls = 0, unscaledCalls = 0;
    tweens.DelayedCall(box, 0.25f, [&] { ++scaledCalls; });
    tweens.DelayedCall(
        box, 0.25f, [&] { ++unscaledCalls; }, true);
    engine::Transform& other = rt.Scene().CreateObject("Other").GetTransform();
    const TweenHandle frozen = tweens.LocalMove(t, Vec3(1, 0, 0), 0.1f);
    tweens.LocalMove(other, Vec3(0, 3, 0), 0.1f).SetUnscaled(true);
    Frames(14);
    EXPECT_EQ(unscaledCalls, 0);
    Frames(1);  // 0.25 s of real time
    EXPECT_EQ(unscaledCalls, 1);
    Frames(120);
    EXPECT_EQ(unscaledCalls, 1);
    EXPECT_EQ(scaledCalls, 0);
    EXPECT_EQ(other.LocalPosition().y, 3.0f);
    EXPECT_EQ(t.LocalPosition().x, 0.0f);
    EXPECT_TRUE(tweens.IsActive(frozen));

    rt->GetTime().SetTimeScale(1.0f);
    Frames(15);
    EXPECT_EQ(scaledCalls, 1);
}

TEST_F(TweenTest, DelayHoldsTheTweenBackAndCountsFromTheFrameAfterItWasMade) {
    Frames(3);  // made mid-run, as a behaviour's step would
    int calls = 0;
    tweens.DelayedCall(box, 0.25f, [&] { ++calls; });
    tweens.LocalMove(t, Vec3(1, 0, 0), 0.25f).SetDelay(0.25f).SetEase(Ease::Linear);
    Frames(14);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t.LocalPosition().x, 0.0f);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Frames(15);
    EXPECT_EQ(t.LocalPosition().x, 1.0f);
}

TEST_F(TweenTest, LoopingDelayedCallRepeats) {
    int calls = 0;
    const TweenHandle h = tweens.DelayedCall(box, 0.25f, [&] { ++calls; }).SetLoops(-1);
    Frames(60);
    EXPECT_EQ(calls, 4);
    tweens.Kill(h);
    Frames(60);
    EXPECT_EQ(calls, 4);
}

// [SECTION] Shake

TEST_F(TweenTest, RotationShakeSwingsWithinItsStrengthAndEndsAtTheStart) {
    t.SetLocalEulerAngles(Vec3(0, 40, 0));
    const Quat start = t.LocalRotation();
    int completions = 0;
    tweens.ShakeRotation(t, 0.5f, Vec3(0, 15, 0)).SetEase(Ease::Linear).OnComplete([&] {
        ++completions;
    });
    float widest = 0.0f;
    for (int i = 0; i < 29; ++i) {
        Frames(1);
        widest = std::max(widest, AngleBetween(start, t.LocalRotation()));
        // Strength only on y: the shake turns about the up axis alone.
        EXPECT_NEAR((t.LocalRotation() * Vec3(0, 1, 0)).y, 1.0f, 1e-5f);
    }
    EXPECT_GT(widest, 2.0f);
    EXPECT_LE(widest, 15.0f + 1e-3f);
    Frames(1);
    EXPECT_LT(AngleBetween(start, t.LocalRotation()), 1e-3f);
    EXPECT_EQ(completions, 1);
}

// [SECTION] Callbacks that change the tween set

TEST_F(TweenTest, CallbackMayKillAnotherTweenDueInTheSameFrame) {
    engine::Transform& other = rt.Scene().CreateObject("Other").GetTransform();
    int secondCompletions = 0;
    const TweenHandle second = tweens.LocalMove(other, Vec3(5, 0, 0), 0.25f)
                                   .OnComplete([&] { ++secondCompletions; })
                                   .Handle();
    // Made after `second` but finishing first (shorter), it kills `second` on its way out.
    tweens.DelayedCall(box, 0.2f, [&] { tweens.Kill(second); });
    Frames(15);
    EXPECT_FALSE(tweens.IsActive(second));
    EXPECT_EQ(secondCompletions, 0);
    EXPECT_NE(other.LocalPosition().x, 5.0f);

    // Both due in the same frame: the earlier one's callback kills the later one,
    // which then neither writes its target nor calls back.
    other.SetLocalPosition(Vec3(0.0f));
    TweenHandle later;
    tweens.DelayedCall(box, 0.25f, [&] { tweens.Kill(later); });
    later = tweens.LocalMove(other, Vec3(5, 0, 0), 0.25f).OnComplete([&] { ++secondCompletions; });
    Frames(15);
    EXPECT_EQ(secondCompletions, 0);
    EXPECT_NE(other.LocalPosition().x, 5.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayStartTweensAndKillThemselves) {
    // A chain out and back, each leg started from the previous one's callback.
    int legs = 0;
    std::function<void()> goBack = [&] {
        ++legs;
        tweens.LocalMove(t, Vec3(0.0f), 0.25f).OnComplete([&] { ++legs; });
    };
    tweens.LocalMove(t, Vec3(3, 0, 0), 0.25f).OnComplete(goBack);
    // Many new tweens from one setter grow the pool under a running tween.
    float last = 0.0f;
    TweenHandle self;
    self = tweens.Float(box, 0.0f, 1.0f, 1.0f, [&](float v) {
        for (int i = 0; i < 64; ++i) tweens.DelayedCall(box, 10.0f, [] {});
        tweens.Kill(self);
        last = v;  // the setter's captures must outlive its own kill
    });
    Frames(15);
    EXPECT_EQ(legs, 1);
    EXPECT_FALSE(tweens.IsActive(self));
    EXPECT_GT(last, 0.0f);
    Frames(15);
    EXPECT_EQ(legs, 2);
    EXPECT_EQ(t.LocalPosition(), Vec3(0.0f));
    EXPECT_EQ(tweens.ActiveCount(), 64u);
}

TEST_F(TweenTest, SettersOnAnEndedTweenAreHarmless) {
    engine::TweenRef ref = tweens.DelayedCall(box, 0.0f, [] {});
    Frames(1);
    EXPECT_FALSE(ref.IsActive());
    ref.SetEase(Ease::InBack).SetLoops(-1).SetDelay(1.0f).SetUnscaled(true).OnComplete([] {
        FAIL();
    });
    tweens.Kill(ref.Handle(), true);
    engine::TweenRef empty;
    empty.SetEase(Ease::Linear);
    EXPECT_FALSE(empty.IsActive());
    Frames(5);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace
