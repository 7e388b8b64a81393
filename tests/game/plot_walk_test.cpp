// The shipped first plot, played headless: the hero walks it under the joystick.
#include <cmath>

#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game.h"
#include "game/foundation/game_wallet.h"
#include "game/upgrades/upgrade_main.h"
#include "support/shipped_plot.h"
#include "support/test_runtime.h"

namespace {

using testing_support::ShippedPlotTest;
using testing_support::TestRuntime;

class FirstPlotTest : public ShippedPlotTest {
protected:
    void SetUp() override { Open(1); }
};

TEST_F(FirstPlotTest, JoystickUpForTwoSecondsWalksAboutTenUnitsAwayFromTheCamera) {
    const engine::Vec3 start = HeroPosition();
    const engine::Vec3 cameraBefore = rt.Scene().FindById("camera")->GetTransform().Position();
    Joystick({0.0f, 1.0f});
    rt.Frames(120);
    const engine::Vec3 end = HeroPosition();
    EXPECT_NEAR(end.z - start.z, 10.0f, 0.3f);
    EXPECT_NEAR(end.x, start.x, 0.01f);
    EXPECT_NEAR(end.y, start.y, 0.05f);
    // The camera came along at its distance.
    EXPECT_NEAR(rt.Scene().FindById("camera")->GetTransform().Position().z - cameraBefore.z,
                end.z - start.z, 0.2f);
}

TEST_F(FirstPlotTest, ADeflectionOfSquaredLengthExactlyTheThresholdDoesNotMove) {
    engine::Vec2 axis{0.02f, std::sqrt(0.001f - 0.02f * 0.02f)};
    while (engine::SqrMagnitude(axis) < 0.001f) axis.y = std::nextafter(axis.y, 1.0f);
    while (engine::SqrMagnitude(axis) > 0.001f) axis.y = std::nextafter(axis.y, 0.0f);
    ASSERT_EQ(engine::SqrMagnitude(axis), 0.001f);
    const engine::Vec3 start = HeroPosition();
    Joystick(axis);
    rt.Frames(120);
    EXPECT_LT(glm::length(HeroPosition() - start), 1e-3f);
}

TEST_F(FirstPlotTest, TheHeroDoesNotWalkThroughTheFence) {
    // Straight back toward the south fence (its rails stand at z = -22), for longer
    // than it takes to get there.
    Joystick({0.0f, -1.0f});
    rt.Frames(300);
    const float fenceFaceZ = -22.0f + 0.125f;
    EXPECT_GT(HeroPosition().z, fenceFaceZ + 0.35f);
    EXPECT_LT(HeroPosition().z, fenceFaceZ + 0.6f);  // he got there and stopped
    EXPECT_NEAR(HeroPosition().y, 0.0f, 0.05f);
    // Along the fence at a slant: he slides, still on the plot's side.
    Joystick({1.0f, -1.0f});
    rt.Frames(120);
    EXPECT_GT(HeroPosition().z, fenceFaceZ + 0.35f);
    EXPECT_GT(HeroPosition().x, 17.0f + 5.0f);
}

TEST_F(FirstPlotTest, WalkingTwentySecondsInAnyOfEightDirectionsEndsOnThePlotStanding) {
    WalkTwentySecondsEachWay();
}

TEST_F(FirstPlotTest, TheFenceHoldsTheHeroInEveryDirection) {
    // Up the path to the gate, into each corner, along each side: the fence
    // (inside x 0..34, z -22..12) holds him on the ground, wherever he pushes.
    const engine::Vec2 directions[] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                       {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (const engine::Vec2& d : directions) {
        Joystick(d);
        rt.Frames(600);
        const engine::Vec3 p = HeroPosition();
        EXPECT_GT(p.x, 0.0f) << d.x << ", " << d.y;
        EXPECT_LT(p.x, 34.0f) << d.x << ", " << d.y;
        EXPECT_GT(p.z, -22.0f) << d.x << ", " << d.y;
        EXPECT_LT(p.z, 12.0f) << d.x << ", " << d.y;
        EXPECT_NEAR(p.y, 0.0f, 0.05f) << d.x << ", " << d.y;
    }
}

TEST_F(FirstPlotTest, TheHeaderShowsTheMoney) {
    engine::SceneObject* moneyText = rt.Scene().FindById("header/moneyText");
    ASSERT_NE(moneyText, nullptr);
    const engine::Text& text = *moneyText->GetComponent<engine::Text>();
    Tidyrow::Scripts::Wallet::GameWallet::SetMoney(75);
    EXPECT_EQ(text.GetText(), "0") << "a gain waits for the sale's coin to reach the counter";
    rt.Frames(40);
    const int midway = std::stoi(text.GetText());
    EXPECT_GT(midway, 0) << "then counts up";
    EXPECT_LT(midway, 75);
    rt.Frames(40);
    EXPECT_EQ(text.GetText(), "75") << "to the sum";
    Tidyrow::Scripts::Wallet::GameWallet::SetMoney(15);
    EXPECT_EQ(text.GetText(), "15") << "spending shows at once";
}

}  // namespace

namespace {

// A fixed walk over the shipped plot, reduced to one number: the hero's path,
// rounded to the millimetre, hashed.
uint64_t HashOfAWalk() {
    Tidyrow::Scripts::Wallet::GameWallet::ResetForTests();
    TestRuntime rt;
    engine::Problems problems;
    if (!rt->Scenes().LoadBuildList(problems) || !rt->Scenes().LoadSceneNow(1, problems)) return 0;
    engine::SceneObject* hero = rt.Scene().FindById("hero");
    uint64_t hash = 1469598103934665603ull;
    const engine::Vec2 legs[] = {{0, 1}, {1, 0}, {0.7f, -0.7f}, {-1, 0}, {0, -1}, {-0.3f, 0.9f}};
    for (const engine::Vec2& leg : legs) {
        rt->GetInput().SetScreenAxis("Horizontal", leg.x);
        rt->GetInput().SetScreenAxis("Vertical", leg.y);
        for (int frame = 0; frame < 90; ++frame) {
            rt.Frames(1);
            const engine::Vec3 p = hero->GetTransform().Position();
            for (float v : {p.x, p.y, p.z}) {
                hash ^= static_cast<uint64_t>(static_cast<int64_t>(std::lround(v * 1000.0f)));
                hash *= 1099511628211ull;
            }
        }
    }
    CodeBase::Infrastructure::Game::InputService.reset();
    return hash;
}

TEST(FirstPlotDeterminism, TheSameWalkGivesTheSamePathEveryTime) {
    const uint64_t first = HashOfAWalk();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(first, HashOfAWalk());
    // Pinned: a change here means the hero, his mover or the plot now behave
    // differently. If that is intended, put the new value here.
    EXPECT_EQ(first, 11128404658700565200ull) << "hash of the walk: " << first;
}

}  // namespace

TEST_F(FirstPlotTest, TheSpeedUpgradeBoughtOnThePlotMakesATwoSecondWalkOneMetreLonger) {
    // Up the path for two seconds, back to the start, buy one level of speed
    // (+0.25 a second) at the plot's own panel, and the same walk again.
    const engine::Vec3 start = HeroPosition();
    auto walkTwoSeconds = [&] {
        hero->GetTransform().SetPosition(start);
        rt.Frames(2);
        const engine::Vec3 from = HeroPosition();
        Joystick({0.0f, 1.0f});
        rt.Frames(120);
        Joystick({0.0f, 0.0f});
        const float distance = HeroPosition().z - from.z;
        rt.Frames(30);
        return distance;
    };
    const float before = walkTwoSeconds();
    engine::SceneObject* panel = rt.Scene().FindById("upgradePanel");
    ASSERT_NE(panel, nullptr);
    panel->SetActive(true);
    rt.Frames(1);
    Tidyrow::Scripts::Wallet::GameWallet::SetMoney(60);
    auto* shop = panel->GetComponent<Tidyrow::Scripts::Upgrades::UpgradeMain>();
    ASSERT_FLOAT_EQ(shop->playerAddSpeedPerUpgrade,
                    0.5f);  // a level is felt: a tenth of the base 5
    shop->UpgradePlayerSpeed();
    EXPECT_EQ(Tidyrow::Scripts::Wallet::GameWallet::Money(), 0);
    EXPECT_EQ(rt->GetPrefs().GetInt("SPEEDLVL", 0), 1);
    panel->SetActive(false);
    rt.Frames(
        130);  // a first start: the tutorial's flight to the upgrade pad holds the hero for 2 s
    const float after = walkTwoSeconds();
    EXPECT_NEAR(after - before, 0.5f * 2.0f, 0.05f) << before << " then " << after;
}
