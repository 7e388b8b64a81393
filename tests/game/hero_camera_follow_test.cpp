// The follow camera: placed after the frame's updates, and its level-end glide.
#include <gtest/gtest.h>

#include "game/progress/level_progress.h"
#include "support/hero_plot.h"

namespace {

using hero_fixture::BuildPlot;
using hero_fixture::SetJoystick;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::CameraLogic::CameraFollow;

// Steps frames and compares the camera's position with one worked out from the hero's position and
// the camera's own viewing axis. The cases cover a missing target, a walking hero, a changed
// distance and the end of a level. The input service is static, so it is dropped after each case
// and cannot leak into the next.
class CameraFollowTest : public testing::Test {
protected:
    void TearDown() override { CodeBase::Infrastructure::Game::InputService.reset(); }
};

void ExpectNear(engine::Vec3 a, engine::Vec3 b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CameraFollowTest, WithNoTargetTheCameraStaysWhereItIs) {
    TestRuntime rt;
    engine::SceneObject& camera = rt.Scene().CreateObject("Camera");
    camera.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
    auto& follow = camera.AddComponent<CameraFollow>();
    // A distance other than zero makes the check meaningful: a follower that ran without a target
    // would shift the camera away from where it was put.
    follow.Distance = 17.0f;
    rt.Frames(10);
    EXPECT_EQ(camera.GetTransform().Position(), engine::Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(follow.IsFollowing());
}

TEST_F(CameraFollowTest, StandsDistanceBackAlongItsViewAfterTheHeroHasMoved) {
    TestRuntime rt;
    auto plot = BuildPlot(rt, 50.0f);
    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(30);
    // The camera aims at a point 1 unit above the hero's origin. With a pitch of 50 degrees, 17
    // units back along the view is about 13.0 up and 10.9 behind that point.
    const engine::Vec3 followed =
        plot.hero->GetTransform().Position() + engine::Vec3(0.0f, 1.0f, 0.0f);
    const engine::Vec3 camera = plot.camera->GetTransform().Position();
    // Placed in the same frame the hero moved: exactly 17 back along the viewing axis.
    ExpectNear(camera, followed - plot.camera->GetTransform().Forward() * 17.0f, 1e-3f);
    EXPECT_NEAR(plot.camera->GetTransform().EulerAngles().x, 50.0f, 1e-3f);
}

TEST_F(CameraFollowTest, ChangingDistanceMovesTheCameraAlongItsViewInTheNextFrameOnly) {
    TestRuntime rt;
    auto plot = BuildPlot(rt, 50.0f);
    rt.Frames(5);
    const engine::Vec3 before = plot.camera->GetTransform().Position();
    const engine::Quat rotation = plot.camera->GetTransform().Rotation();
    // The hero stands still, so the step from 17 to 20 is the only cause of movement and the
    // camera must end 3 units further back. Setting the field moves nothing by itself; the next
    // frame does.
    plot.follow->Distance = 20.0f;
    EXPECT_EQ(plot.camera->GetTransform().Position(), before);
    rt.Frames(1);
    ExpectNear(plot.camera->GetTransform().Position(),
               before - plot.camera->GetTransform().Forward() * 3.0f, 1e-3f);
    EXPECT_EQ(plot.camera->GetTransform().Rotation(), rotation);
}

TEST_F(CameraFollowTest, AtTheLevelsEndTheCameraGlidesToTheOverviewAndStopsFollowing) {
    TestRuntime rt;
    auto plot = BuildPlot(rt, 50.0f);
    rt.Frames(5);
    Tidyrow::Scripts::Observer::LevelProgress::OnLevelFinished.Raise();
    // Following ends inside the event, before another frame has run.
    EXPECT_FALSE(plot.follow->IsFollowing());
    // Walking the hero during the glide would pull the camera off its path if it still followed
    // him.
    SetJoystick(rt, {1.0f, 0.0f});
    rt.Frames(180);  // endAnimDuration, 3 s
    // Two spare frames, in case the summed frame times fall just short of 3 seconds at frame 180.
    rt.Frames(2);
    ExpectNear(plot.camera->GetTransform().Position(), CameraFollow::kLevelEndPosition, 1e-3f);
    ExpectNear(plot.camera->GetTransform().EulerAngles(), CameraFollow::kLevelEndEulerDegrees,
               1e-2f);
    // The hero walked on; the camera did not.
    rt.Frames(30);
    ExpectNear(plot.camera->GetTransform().Position(), CameraFollow::kLevelEndPosition, 1e-3f);
}

}  // namespace
