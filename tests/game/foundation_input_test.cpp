// The input service chosen at bootstrap, and how it picks joystick or keyboard.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/foundation/game.h"
#include "game/foundation/game_bootstrapper.h"
#include "game/foundation/mobile_input_service.h"
#include "game/foundation/standalone_input_service.h"
#include "support/test_runtime.h"

namespace {

using CodeBase::Infrastructure::Game;
using CodeBase::Infrastructure::GameBootstrapper;
using CodeBase::Services::Input::MobileInputService;
using CodeBase::Services::Input::StandaloneInputService;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// Checks which input service a GameBootstrapper installs for a desktop or a device runtime, and
// what that service then answers. Adding the component to an active object fills
// Game::InputService at once, without a frame. That pointer is static and would outlive the
// runtime, so TearDown clears it before the next test. The tests set key axes and screen axes
// separately on the runtime's Input and ask the service for the result, which shows the source it
// chose.
class InputServiceTest : public testing::Test {
protected:
    void TearDown() override { Game::InputService.reset(); }

    static TestRuntime MakeRuntime(bool device) {
        auto options = TestOptions({});
        options.device = device;
        return TestRuntime(options);
    }
};

// The smallest x whose square reaches the zero-vector threshold.
float SmallestNonZeroDeflection() {
    // The rounded root may land on either side of the exact one, so it serves only as a starting
    // point. The loop steps down one float at a time until the square falls below the threshold.
    float x = std::sqrt(engine::kZeroVectorSqrEpsilon);
    while (x * x >= engine::kZeroVectorSqrEpsilon) x = std::nextafter(x, 0.0f);
    // One step back up gives the first value whose square reaches the threshold again.
    return std::nextafter(x, 1.0f);
}

TEST_F(InputServiceTest, DesktopBootstrapChoosesTheStandaloneServiceAndSurvivesLoads) {
    TestRuntime rt = MakeRuntime(false);
    engine::SceneObject& boot = rt.Scene().CreateObject("Bootstrap");
    boot.AddComponent<GameBootstrapper>();

    ASSERT_NE(Game::InputService, nullptr);
    EXPECT_NE(dynamic_cast<StandaloneInputService*>(Game::InputService.get()), nullptr);
    // The bootstrap object has moved out of the active scene into the kept one, which is why it
    // survives the swap below.
    EXPECT_EQ(&boot.GetScene(), &rt->KeptScene());

    // A level without a bootstrapper keeps the service and the bootstrapper.
    auto service = Game::InputService;
    rt->SwapActiveScene(std::make_unique<engine::Scene>(*rt, "Level", 1));
    EXPECT_EQ(Game::InputService, service);
    EXPECT_TRUE(boot.ActiveInHierarchy());
}

TEST_F(InputServiceTest, SecondBootstrapReplacesTheServiceWithOneOfTheSameKind) {
    TestRuntime rt = MakeRuntime(true);
    rt.Scene().CreateObject("Bootstrap").AddComponent<GameBootstrapper>();
    auto first = Game::InputService;
    rt.Scene().CreateObject("Bootstrap again").AddComponent<GameBootstrapper>();
    // The local copy keeps the first service alive, so the second cannot be given the same
    // address, and different pointers really mean different objects.
    EXPECT_NE(Game::InputService, first);
    EXPECT_NE(dynamic_cast<MobileInputService*>(Game::InputService.get()), nullptr);
    // Both bootstrap objects are kept: the second replaces the service but does not remove the
    // first object.
    EXPECT_EQ(rt->KeptScene().Roots().size(), 2u);
}

TEST_F(InputServiceTest, DeviceBuildNeverReadsTheKeyboard) {
    TestRuntime rt = MakeRuntime(true);
    rt.Scene().CreateObject("Bootstrap").AddComponent<GameBootstrapper>();
    engine::Input& input = rt->GetInput();
    // A key is held on purpose; with the joystick at rest the device service must still answer
    // zero.
    input.SetKeyAxis("Horizontal", 1.0f);

    EXPECT_EQ(Game::InputService->Axis(), engine::Vec2(0.0f, 0.0f));
    input.SetScreenAxis("Vertical", 0.5f);
    EXPECT_EQ(Game::InputService->Axis(), engine::Vec2(0.0f, 0.5f));
    // Stronger than comparing results: the keyboard was not even asked, neither at rest nor with
    // the joystick deflected.
    EXPECT_EQ(input.KeyAxisReads(), 0);
}

TEST_F(InputServiceTest, JoystickAtRestLetsTheKeyboardSteerAndAnyDeflectionWins) {
    // The neighbouring floats on both sides of the threshold are tested, so a change in the
    // comparison, such as from below to at most, is noticed.
    const float justBelow = std::nextafter(SmallestNonZeroDeflection(), 0.0f);
    const struct {
        engine::Vec2 joystick;
        bool keyboardSteers;
    } cases[] = {
        {{0.0f, 0.0f}, true},      {{0.000001f, 0.0f}, true},
        {{justBelow, 0.0f}, true}, {{SmallestNonZeroDeflection(), 0.0f}, false},
        {{0.001f, 0.0f}, false},   {{0.0f, -1.0f}, false},
    };
    TestRuntime rt = MakeRuntime(false);
    rt.Scene().CreateObject("Bootstrap").AddComponent<GameBootstrapper>();
    engine::Input& input = rt->GetInput();
    // The keys give (-1, 1), which equals none of the joystick values, so each answer shows where
    // it came from.
    input.SetKeyAxis("Horizontal", -1.0f);
    input.SetKeyAxis("Vertical", 1.0f);

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "joystick (" << c.joystick.x << ", " << c.joystick.y << ")");
        input.SetScreenAxis("Horizontal", c.joystick.x);
        input.SetScreenAxis("Vertical", c.joystick.y);
        // The answer comes whole from one source. With the joystick at (0, -1) the horizontal key
        // is ignored and the result stays (0, -1), not a mix of the two.
        const engine::Vec2 expected = c.keyboardSteers ? engine::Vec2(-1.0f, 1.0f) : c.joystick;
        EXPECT_EQ(Game::InputService->Axis(), expected);
    }
}

TEST_F(InputServiceTest, AttackButtonUpIsTheFrameOfTheRelease) {
    TestRuntime rt = MakeRuntime(false);
    rt.Scene().CreateObject("Bootstrap").AddComponent<GameBootstrapper>();
    engine::Input& input = rt->GetInput();
    input.SetScreenButton("Fire", true);
    EXPECT_FALSE(Game::InputService->IsAttackButtonUp());
    // Pressed and released with no frame in between, and the release is still seen. It lasts for
    // this frame only.
    input.SetScreenButton("Fire", false);
    EXPECT_TRUE(Game::InputService->IsAttackButtonUp());
    rt.Frames(1);
    EXPECT_FALSE(Game::InputService->IsAttackButtonUp());
}

}  // namespace
