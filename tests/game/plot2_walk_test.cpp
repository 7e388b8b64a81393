// The shipped second plot, the lake-shore lot, played headless: wherever the
// joystick pushes, the fences, the shore rail and the pond hold the hero on it.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/game.h"
#include "game/foundation/game_wallet.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TestRuntime;

// Inside of the fences and the shore rail, from the scene.
constexpr float kWest = -3.0f, kEast = 37.0f, kSouth = -18.0f, kNorth = 8.0f;

class SecondPlotTest : public testing::Test {
protected:
    void SetUp() override {
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
        engine::Problems problems;
        ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
        ASSERT_TRUE(rt->Scenes().LoadSceneNow(2, problems)) << (problems.empty() ? "" : problems[0].ToString());
        ASSERT_EQ(rt.Scene().Name(), "plot2");
        hero = rt.Scene().FindById("hero");
        ASSERT_NE(hero, nullptr);
        mover = hero->GetComponent<engine::CharacterMover>();
        ASSERT_NE(mover, nullptr);
        rt.Frames(10);  // settle on the ground
    }
    void TearDown() override {
        CodeBase::Infrastructure::Game::InputService.reset();
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
    }

    void Joystick(engine::Vec2 axis) {
        rt->GetInput().SetScreenAxis("Horizontal", axis.x);
        rt->GetInput().SetScreenAxis("Vertical", axis.y);
    }
    engine::Vec3 HeroPosition() { return hero->GetTransform().Position(); }

    TestRuntime rt;
    engine::SceneObject* hero = nullptr;
    engine::CharacterMover* mover = nullptr;
};

TEST_F(SecondPlotTest, WalkingTwentySecondsInAnyOfEightDirectionsEndsOnThePlotStanding) {
    float lowestGround = 0.0f;
    ASSERT_TRUE(rt->GetNavigation().LowestPoint(lowestGround));
    const engine::Vec3 start = HeroPosition();
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * 45.0f * engine::kDegToRad;
        SCOPED_TRACE(testing::Message() << "direction " << k * 45 << " degrees");
        hero->GetTransform().SetPosition(start);
        rt.Frames(2);
        Joystick({std::sin(a), std::cos(a)});
        for (int frame = 0; frame < 20 * 60; ++frame) {
            rt.Frames(1);
            const engine::Vec3 p = HeroPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "frame " << frame;
            ASSERT_GT(p.y, lowestGround - mover->safetyNetDepth - 1.0f) << "frame " << frame;
        }
        Joystick({0.0f, 0.0f});
        rt.Frames(3 * 60);
        const engine::Vec3 end = HeroPosition();
        EXPECT_TRUE(mover->IsGrounded()) << end.x << ", " << end.y << ", " << end.z;
        EXPECT_GT(end.x, kWest) << end.x << ", " << end.z;
        EXPECT_LT(end.x, kEast) << end.x << ", " << end.z;
        EXPECT_GT(end.z, kSouth) << end.x << ", " << end.z;
        EXPECT_LT(end.z, kNorth) << end.x << ", " << end.z;
        EXPECT_NEAR(end.y, 0.0f, 0.05f);
        engine::Vec3 onMesh;
        ASSERT_TRUE(rt->GetNavigation().FindNearestPoint(end, onMesh)) << end.x << ", " << end.y << ", " << end.z;
        EXPECT_LT(std::hypot(onMesh.x - end.x, onMesh.z - end.z), 0.6f) << end.x << ", " << end.z;
    }
}

// From the lawn's corner and from the beach, pushing into the corners and
// along the sides: the rail by the water holds as the fences do.
TEST_F(SecondPlotTest, TheFencesAndTheShoreRailHoldTheHeroFromInsideTheLot) {
    const engine::Vec3 starts[] = {{0.0f, 0.0f, -8.0f}, {23.0f, 0.0f, 5.0f}};
    const engine::Vec2 directions[] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                       {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (const engine::Vec3& from : starts) {
        for (const engine::Vec2& d : directions) {
            SCOPED_TRACE(testing::Message() << "from " << from.x << ", " << from.z << " toward " << d.x << ", " << d.y);
            hero->GetTransform().SetPosition(from);
            rt.Frames(2);
            Joystick(d);
            rt.Frames(8 * 60);
            Joystick({0.0f, 0.0f});
            rt.Frames(10);
            const engine::Vec3 p = HeroPosition();
            EXPECT_GT(p.x, kWest);
            EXPECT_LT(p.x, kEast);
            EXPECT_GT(p.z, kSouth);
            EXPECT_LT(p.z, kNorth);
            EXPECT_NEAR(p.y, 0.0f, 0.05f);
        }
    }
}

// The pond is solid: walking straight at it from the boardwalk stops at its rim.
TEST_F(SecondPlotTest, TheHeroWalksAroundThePondNotThroughIt) {
    hero->GetTransform().SetPosition({20.0f, 0.0f, -11.0f});
    rt.Frames(2);
    Joystick({0.0f, 1.0f});
    rt.Frames(4 * 60);
    const engine::Vec3 p = HeroPosition();
    // The pond's middle is at z = -4, its solid rim 2.6 out.
    EXPECT_LT(p.z, -4.0f - 2.6f) << p.x << ", " << p.z;
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
}

}  // namespace
