// The hero's speed drives his controller; its state reports come back to him.
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/scene/scene_manager.h"
#include "game/hero/hero_animator.h"
#include "support/hero_plot.h"

namespace {

using CodeBase::Hero::AnimatorState;
using CodeBase::Hero::HeroAnimator;
using hero_fixture::BuildPlot;
using hero_fixture::SetJoystick;
using testing_support::TestRuntime;

// Runs a plot's hero with an Animator playing the hero controller asset and checks both directions
// between them: walking feeds the speed parameter, and the controller's state changes come back as
// entered and exited reports. Setup wires the components while the hero is inactive. A case then
// calls Record if it needs the reports, moves the joystick and steps frames before it reads the
// state.
class HeroAnimatorTest : public testing::Test {
protected:
    void SetUp() override {
        plot = BuildPlot(rt);
        engine::Problems problems;
        auto controller = rt->Scenes().GetAssets().Get<engine::AnimatorController>(
            "controllers/hero.json", problems);
        ASSERT_NE(controller, nullptr) << (problems.empty() ? "" : problems[0].ToString());
        engine::SceneObject& hero = *plot.hero;
        // The hero is switched off while components are added, so they come to life only after the
        // animator and mover references are set. On an active hero, HeroAnimator would start with
        // empty references.
        hero.SetActive(false);
        animator = &hero.AddComponent<engine::Animator>();
        animator->SetController(controller);
        heroAnimator = &hero.AddComponent<HeroAnimator>();
        heroAnimator->animator = animator;
        heroAnimator->characterMover = plot.mover;
        hero.SetActive(true);
    }
    // The input service is static and outlives the runtime, so it is dropped here and the next
    // case starts without it.
    void TearDown() override { CodeBase::Infrastructure::Game::InputService.reset(); }

    // Has to run before the first frame if the entry into Idle is to be in the list.
    void Record() {
        _subs.push_back(heroAnimator->StateEntered.Subscribe([this](AnimatorState s) {
            reports.push_back({true, s});
        }));
        _subs.push_back(heroAnimator->StateExited.Subscribe([this](AnimatorState s) {
            reports.push_back({false, s});
        }));
    }

    struct Report {
        bool entered;
        AnimatorState state;
        bool operator==(const Report&) const = default;
    };

    // Members are destroyed in reverse order, so the subscriptions below go before the runtime
    // that owns the scene and the component they listen to.
    TestRuntime rt;
    hero_fixture::Plot plot;
    engine::Animator* animator = nullptr;
    HeroAnimator* heroAnimator = nullptr;
    std::vector<Report> reports;

private:
    std::vector<engine::Subscription> _subs;
};

TEST_F(HeroAnimatorTest, IdleIsRecognisedAndEveryOtherStateIsUnknown) {
    Record();
    rt.Frames(1);
    EXPECT_EQ(heroAnimator->State(), AnimatorState::Idle);
    EXPECT_EQ(reports, (std::vector<Report>{{true, AnimatorState::Idle}}));

    // Walking leaves Idle: the exit names Idle and the state stays Idle until
    // the next state is entered, which no hash maps to.
    SetJoystick(rt, {0.0f, 1.0f});
    // Allows up to a second for the transition and stops at the third report, so the state is read
    // right after the new one is entered.
    for (int i = 0; i < 60 && reports.size() < 3; ++i) {
        rt.Frames(1);
        // Two reports mean that Idle has been left and nothing entered yet, the only moment at
        // which the lagging state can be seen.
        if (reports.size() == 2) {
            EXPECT_EQ(heroAnimator->State(), AnimatorState::Idle);
        }
    }
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1], (Report{false, AnimatorState::Idle}));
    EXPECT_EQ(reports[2], (Report{true, AnimatorState::Unknown}));
    EXPECT_EQ(heroAnimator->State(), AnimatorState::Unknown);
    EXPECT_FALSE(heroAnimator->IsAttacking());
}

TEST_F(HeroAnimatorTest, WalkingDrivesTheSpeedParameterTowardTheHerosSpeed) {
    rt.Frames(30);
    EXPECT_NEAR(animator->GetFloat(HeroAnimator::MoveHash), 0.0f, 0.05f);  // standing on the ground
    SetJoystick(rt, {1.0f, 0.0f});
    // Sixty frames give the parameter time to settle near the walking speed of 5, and the same
    // again near 0 after the release.
    rt.Frames(60);
    EXPECT_NEAR(animator->GetFloat(HeroAnimator::MoveHash), 5.0f, 0.1f);
    SetJoystick(rt, {0.0f, 0.0f});
    rt.Frames(60);
    EXPECT_NEAR(animator->GetFloat(HeroAnimator::MoveHash), 0.0f, 0.1f);
}

TEST_F(HeroAnimatorTest, ResetToIdlePlaysIdleAtOnceAndWithoutHandlersOnlyTheStateChanges) {
    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(60);
    ASSERT_EQ(heroAnimator->State(), AnimatorState::Unknown);
    // Stopped, so that the controller does not walk straight out of Idle again.
    SetJoystick(rt, {0.0f, 0.0f});
    // Disabled so that its own updates cannot write over the zero speed set next.
    heroAnimator->SetEnabled(false);
    animator->SetFloat(HeroAnimator::MoveHash, 0.0f);
    heroAnimator->ResetToIdle();
    // The animator shows Idle straight after the call, while the hero's own state is checked only
    // after one more frame.
    EXPECT_EQ(animator->CurrentStateHash(), engine::Animator::StringToHash("Idle"));
    rt.Frames(1);
    EXPECT_EQ(heroAnimator->State(), AnimatorState::Idle);
}

}  // namespace
