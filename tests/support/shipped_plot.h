// A shipped plot from the build list, played headless under the joystick: the
// fixture the plot walk tests share, and the long walk each plot must survive.
#pragma once

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/game.h"
#include "game/foundation/game_wallet.h"
#include "support/test_runtime.h"

namespace testing_support {

class ShippedPlotTest : public testing::Test {
protected:
    // Loads build entry `index` and lets the hero settle on the ground.
    void Open(int index) {
        Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
        engine::Problems problems;
        ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
        ASSERT_TRUE(rt->Scenes().LoadSceneNow(index, problems))
            << (problems.empty() ? "" : problems[0].ToString());
        hero = rt.Scene().FindById("hero");
        ASSERT_NE(hero, nullptr);
        mover = hero->GetComponent<engine::CharacterMover>();
        ASSERT_NE(mover, nullptr);
        rt.Frames(10);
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

    // From where he stands, 20 s in each of eight directions: walls and fences
    // stop him, a gap lets him off; whatever the way, he never falls far, never
    // leaves the numbers, and ends standing on the navigation mesh. `atEnd`
    // adds the plot's own checks of where he stopped.
    void WalkTwentySecondsEachWay(const std::function<void(engine::Vec3)>& atEnd = {}) {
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
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    << "frame " << frame;
                ASSERT_GT(p.y, lowestGround - mover->safetyNetDepth - 1.0f) << "frame " << frame;
            }
            Joystick({0.0f, 0.0f});
            rt.Frames(3 * 60);
            const engine::Vec3 end = HeroPosition();
            EXPECT_TRUE(mover->IsGrounded()) << end.x << ", " << end.y << ", " << end.z;
            engine::Vec3 onMesh;
            ASSERT_TRUE(rt->GetNavigation().FindNearestPoint(end, onMesh))
                << end.x << ", " << end.y << ", " << end.z;
            EXPECT_LT(std::hypot(onMesh.x - end.x, onMesh.z - end.z), 0.6f)
                << end.x << ", " << end.z;
            EXPECT_NEAR(onMesh.y, end.y, 0.3f);
            if (atEnd) atEnd(end);
        }
    }

    TestRuntime rt;
    engine::SceneObject* hero = nullptr;
    engine::CharacterMover* mover = nullptr;
};

}  // namespace testing_support
