// The hero walks the joystick's direction in the camera's space, with gravity.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/prefs/prefs.h"
#include "game/foundation/prefs_constants.h"
#include "game/upgrades/upgrade_main.h"
#include "support/hero_plot.h"

namespace {

using hero_fixture::BuildPlot;
using hero_fixture::SetJoystick;
using testing_support::TestRuntime;

// Holds the joystick at a fixed deflection for a number of frames and compares how far the hero
// went, at what height and facing where. A frame is a sixtieth of a second and the plot's speed is
// 5 units per second, so 60 frames make 5 units. The cases vary the deflection, the camera's
// pitch, the saved speed and the mover, each on a plot of its own. The static input service is
// dropped after each case.
class HeroMoveTest : public testing::Test {
protected:
    void TearDown() override { CodeBase::Infrastructure::Game::InputService.reset(); }
};

// Height is left out, so settling under gravity does not count as distance walked.
engine::Vec2 Horizontal(engine::Vec3 v) {
    return {v.x, v.z};
}

// A deflection whose squared length, as the game computes it, is exactly 0.001.
engine::Vec2 DeflectionAtThreshold() {
    const float target = 0.001f;
    const float x = 0.02f;
    // With x at 0.02, y starts near 0.0245, the root of 0.001 - 0.0004. Rounding can leave the
    // squared length slightly off, so the loop moves y one float at a time towards the target, for
    // at most 64 steps.
    float y = std::sqrt(target - x * x);
    for (int i = 0; i < 64 && engine::SqrMagnitude(engine::Vec2(x, y)) != target; ++i)
        y = std::nextafter(y, engine::SqrMagnitude(engine::Vec2(x, y)) < target ? 1.0f : 0.0f);
    return {x, y};
}

TEST_F(HeroMoveTest, JoystickUpWalksAwayFromThePitchedCameraOverTheGround) {
    TestRuntime rt;
    auto plot = BuildPlot(rt);
    // A few frames let the hero settle on the ground before the start position is taken.
    rt.Frames(5);
    const engine::Vec3 start = plot.hero->GetTransform().Position();

    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(120);
    const engine::Vec3 end = plot.hero->GetTransform().Position();

    EXPECT_NEAR(end.z - start.z, 10.0f, 0.3f);  // 2 s at 5 units per second
    EXPECT_NEAR(end.x, start.x, 1e-3f);
    EXPECT_NEAR(end.y, start.y, 0.05f);  // over the ground, not into it
    EXPECT_NEAR(plot.hero->GetTransform().Forward().z, 1.0f, 1e-4f);
    EXPECT_EQ(rt->GetTime().TargetFrameRate(), 300);
}

// The next deflection along y whose squared length is above the threshold.
engine::Vec2 JustAbove(engine::Vec2 axis) {
    while (engine::SqrMagnitude(axis) <= 0.001f) axis.y = std::nextafter(axis.y, 1.0f);
    // Fed with the deflection at the threshold, this returns one that is larger by only a few
    // float steps, so the two rows built from them stand on either side of the limit.
    return axis;
}

TEST_F(HeroMoveTest, OnlyADeflectionAboveTheThresholdWalksAndItsSizeDoesNotMatter) {
    const engine::Vec2 atThreshold = DeflectionAtThreshold();
    // The search can run out of steps. Without this check the row at the threshold might no longer
    // test the exact limit.
    ASSERT_EQ(engine::SqrMagnitude(atThreshold), 0.001f);
    // The limit itself still counts as rest. Above it the speed is the same for any size: 0.1 has
    // a squared length of 0.01 and walks the same 5 units as a full deflection.
    const struct {
        engine::Vec2 axis;
        float expectedDistance;
    } cases[] = {
        {{0.0f, 0.0f}, 0.0f}, {atThreshold, 0.0f},  {JustAbove(atThreshold), 5.0f},
        {{0.1f, 0.0f}, 5.0f}, {{1.0f, 0.0f}, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis (" << c.axis.x << ", " << c.axis.y << ")");
        // A new runtime for each row, so neither position nor facing carries over from the row
        // before.
        TestRuntime rt;
        auto plot = BuildPlot(rt);
        rt.Frames(5);
        const engine::Quat facing = plot.hero->GetTransform().Rotation();
        const engine::Vec3 start = plot.hero->GetTransform().Position();
        SetJoystick(rt, c.axis);
        rt.Frames(60);
        const float walked = glm::length(Horizontal(plot.hero->GetTransform().Position() - start));
        EXPECT_NEAR(walked, c.expectedDistance, 0.15f);
        if (c.expectedDistance == 0.0f) {
            EXPECT_EQ(plot.hero->GetTransform().Rotation(), facing);  // no turn at rest
        }
    }
}

TEST_F(HeroMoveTest, AtRestTheHeroStillPressesOntoTheGroundWithoutSinking) {
    TestRuntime rt;
    auto plot = BuildPlot(rt);
    // Ten seconds of standing, so that even a tiny sinking per frame would add up to more than the
    // tolerance.
    rt.Frames(600);
    EXPECT_NEAR(plot.hero->GetTransform().Position().y, 0.0f, 0.05f);
    EXPECT_TRUE(plot.mover->IsGrounded());
}

TEST_F(HeroMoveTest, ADirectionWithNoHorizontalExtentMovesByGravityOnly) {
    TestRuntime rt;
    // A camera looking straight ahead: "up" on the joystick is straight up in the world.
    auto plot = BuildPlot(rt, 0.0f);
    rt.Frames(5);
    const engine::Vec3 start = plot.hero->GetTransform().Position();
    const engine::Quat facing = plot.hero->GetTransform().Rotation();
    // Flattened onto the ground, straight up becomes a zero vector, which gives nothing to walk
    // along or turn to. Normalising it would spread NaN into the position, and the comparison
    // below would fail on that.
    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(60);
    EXPECT_LT(glm::length(Horizontal(plot.hero->GetTransform().Position() - start)), 1e-3f);
    EXPECT_EQ(plot.hero->GetTransform().Rotation(), facing);
}

TEST_F(HeroMoveTest, TheSavedSpeedReplacesTheSceneValueAndUpgradesAddToIt) {
    TestRuntime rt;
    {
        // The scope ends the use of this plot before its scene is swapped away and its pointers go
        // stale.
        auto plot = BuildPlot(rt);
        EXPECT_EQ(plot.move->MovementSpeed, 5.0f);  // nothing saved: the scene's value
    }
    // Saved between the two plots because the speed is taken up when a hero comes to life; the new
    // scene supplies a new hero who reads it.
    rt->GetPrefs().SetFloat(Tidyrow::CodeBase::Infrastructure::PrefsConstants::PlayerSpeed, 6.5f);
    rt->SwapActiveScene(std::make_unique<engine::Scene>(*rt, "Next level", 1));
    auto plot = BuildPlot(rt);
    EXPECT_EQ(plot.move->MovementSpeed, 6.5f);
    // The upgrade is added to the saved value, 6.5 + 0.5 = 7.0. These numbers are exact in binary,
    // so the comparison needs no tolerance.
    Tidyrow::Scripts::Upgrades::UpgradeMain::OnPlayerSpeedUpgrade.Raise(0.5f);
    EXPECT_EQ(plot.move->MovementSpeed, 7.0f);
}

// 1e30 once flung the hero out of the level at the first step.
TEST_F(HeroMoveTest, AnAbsurdSavedSpeedGivesWayToTheScenesAndHeStaysOnThePlot) {
    TestRuntime rt;
    rt->GetPrefs().SetFloat(Tidyrow::CodeBase::Infrastructure::PrefsConstants::PlayerSpeed, 1e30f);
    auto plot = BuildPlot(rt);
    EXPECT_EQ(plot.move->MovementSpeed, 5.0f);
    const engine::Vec3 start = plot.hero->GetTransform().Position();
    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(30);
    // Half a second at the scene's speed of 5 gives 2.5 units.
    EXPECT_NEAR(glm::length(Horizontal(plot.hero->GetTransform().Position() - start)), 2.5f, 0.3f);
}

TEST_F(HeroMoveTest, ADisabledMoverMakesTheMovesHaveNoEffect) {
    TestRuntime rt;
    auto plot = BuildPlot(rt);
    rt.Frames(5);
    const engine::Vec3 start = plot.hero->GetTransform().Position();
    // Only the mover is disabled; HeroMove keeps running and asking for moves. The exact
    // comparison below also rules out a fall by gravity.
    plot.mover->SetEnabled(false);
    SetJoystick(rt, {1.0f, 0.0f});
    rt.Frames(30);
    EXPECT_EQ(plot.hero->GetTransform().Position(), start);
}

}  // namespace
