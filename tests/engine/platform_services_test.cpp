// What the game asks of the platform besides scenes: start-up hooks, platform
// queries, haptics, the input facade, the log and the trace.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/frame_pacer.h"
#include "engine/platform/haptics.h"
#include "engine/platform/platform.h"
#include "game/foundation/game_wallet.h"
#include "support/test_runtime.h"

namespace {

using testing_support::TestOptions;
using testing_support::TestRuntime;

TEST(StartupHooks, RunOnceInOrderWithTheRuntime) {
    std::vector<std::string> ran;
    // The game's own hooks are registered too; these two come after them.
    engine::Runtime::AddStartupHook([&](engine::Runtime&) { ran.push_back("first"); });
    engine::Runtime::AddStartupHook(
        [&](engine::Runtime& r) { ran.push_back(r.Options().device ? "device" : "desktop"); });
    {
        TestRuntime rt;
        rt->RunStartupHooks();
        rt->RunStartupHooks();
        EXPECT_EQ(ran, (std::vector<std::string>{"first", "desktop"}));
    }
    // Leave the process-wide list as the other tests expect it: only the game's
    // hook (these two capture locals of this test).
    engine::Runtime::ClearStartupHooks();
    Tidyrow::Scripts::Wallet::GameWallet::RegisterStartupHook();
}

TEST(PlatformQueries, ADesktopRunIsADevelopmentBuildUnlessItEmulatesAPhone) {
    for (bool device : {false, true}) {
        // A fresh set of options and a runtime for each round, since `device` is passed in at
        // construction.
        auto options = TestOptions({});
        options.device = device;
        TestRuntime rt(options);
        EXPECT_EQ(rt->GetPlatform().IsDevelopmentBuild(), !device);
        EXPECT_FALSE(rt->GetPlatform().IsIOS());
        EXPECT_EQ(rt->GetInput().KeyboardEnabled(), !device);
        EXPECT_GT(rt->GetPlatform().Now().time_since_epoch().count(), 0);
    }
}

// The window's frames: the game's 300 a second where the display's swap
// paces them, and no more than the refresh where the swap waits for nothing.
TEST(FramePacer, CapsAtTheRefreshOnlyWhereTheSwapDoesNotWait) {
    struct Case {
        const char* name;
        int refresh;          // 0: the display does not say
        double drawnSeconds;  // each frame's work and swap
        int frames;
        double expected;  // seconds from frame to frame at a target of 300
    };
    const Case cases[] = {
        {"a virtual display: frames as fast as drawn", 60, 0.004, 40, 1.0 / 60},
        {"the same, slowed by a busy machine, no refresh known", 0, 0.011, 40, 1.0 / 60},
        {"a 144 Hz display that ignores the sync", 144, 0.002, 40, 1.0 / 144},
        {"vertical sync honoured: the swap waits for the refresh", 60, 1.0 / 60, 40, 1.0 / 300},
        {"frames slower than the refresh need no cap", 60, 0.025, 40, 1.0 / 300},
        {"too few frames to judge: capped meanwhile", 60, 1.0 / 60, 5, 1.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FramePacer pacer(c.refresh);
        for (int i = 0; i < c.frames; ++i) pacer.FrameDrawn(c.drawnSeconds);
        EXPECT_DOUBLE_EQ(pacer.FrameSeconds(300), c.expected);
    }
    // A swap that stops waiting (the driver drops the sync) is capped within a few frames.
    engine::FramePacer pacer(60);
    for (int i = 0; i < 40; ++i) pacer.FrameDrawn(1.0 / 60);
    for (size_t i = 0; i < engine::FramePacer::kFramesJudged; ++i) pacer.FrameDrawn(0.004);
    EXPECT_DOUBLE_EQ(pacer.FrameSeconds(300), 1.0 / 60);
    EXPECT_DOUBLE_EQ(pacer.FrameSeconds(30), 1.0 / 30) << "a lower target still holds";
}

TEST(Haptics, EveryImpactIsCountedTracedAndPassedToTheRumble) {
    TestRuntime rt;
    std::vector<engine::HapticImpact> rumbled;
    rt->GetHaptics().onPlay = [&](engine::HapticImpact i) { rumbled.push_back(i); };
    // Moves the frame counter to 2, so that the frame in the trace can be told from a default of
    // 0.
    rt.Frames(2);
    rt->GetHaptics().Play(engine::HapticImpact::Light);
    rt->GetHaptics().Play(engine::HapticImpact::Heavy);
    rt->GetHaptics().Play(engine::HapticImpact::Light);
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Light), 2);
    EXPECT_EQ(rt->GetHaptics().Count(engine::HapticImpact::Medium), 0);
    EXPECT_EQ(rt->GetHaptics().TotalCount(), 3);
    EXPECT_EQ(rumbled.size(), 3u);
    const auto lines = rt->GetTrace().Of("haptic");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1]["impact"], "heavy");
    EXPECT_EQ(lines[1]["frame"], 2);
}

TEST(InputFacade, NamedAxesAndButtonsWithTransitionsForOneFrame) {
    TestRuntime rt;
    engine::Input& input = rt->GetInput();
    EXPECT_EQ(input.ScreenAxis("Horizontal"), 0.0f);  // never set
    input.SetScreenAxis("Horizontal", 2.0f);
    EXPECT_EQ(input.ScreenAxis("Horizontal"), 1.0f);  // clamped to the stick's range
    input.SetKeyAxis("Vertical", -0.5f);
    EXPECT_EQ(input.KeyAxis("Vertical"), -0.5f);

    input.SetScreenButton("Fire", true);
    // The press counts as "down" at once, before any frame runs; the next frame ends the
    // transition while the button stays held.
    EXPECT_TRUE(input.ScreenButtonDown("Fire"));
    rt.Frames(1);
    EXPECT_TRUE(input.ScreenButton("Fire"));
    EXPECT_FALSE(input.ScreenButtonDown("Fire"));
    input.SetScreenButton("Fire", false);
    EXPECT_TRUE(input.ScreenButtonUp("Fire"));
    rt.Frames(1);
    EXPECT_FALSE(input.ScreenButtonUp("Fire"));
    // A tap is a press and a release within one frame, so both transitions show together.
    input.TapScreenButton("Fire");
    EXPECT_TRUE(input.ScreenButtonDown("Fire") && input.ScreenButtonUp("Fire"));
    EXPECT_EQ(input.ScreenAxis("Horizontal"), 1.0f);  // axes hold across frames
}

TEST(Log, EveryLineIsAlsoInTheTrace) {
    TestRuntime rt;
    rt->GetLog().Warn("the {} is {}", "bin", "full");
    const auto lines = rt->GetTrace().Of("log");
    // Stops here when nothing was recorded, because back() on an empty list is undefined. The last
    // line is used since the runtime may have logged others before it.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["level"], "warn");
    EXPECT_EQ(lines.back()["message"], "the bin is full");
}

}  // namespace
