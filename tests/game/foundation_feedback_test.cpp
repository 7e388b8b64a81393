// The feedback moments as a player meets them: each impact is felt and heard
// at once, with the game's own sound for it, from the shipped content.
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/audio/sound.h"
#include "engine/core/assets.h"
#include "engine/platform/haptics.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/feedback.h"
#include "support/test_runtime.h"

namespace {

using engine::HapticImpact;

TEST(Feedback, EachMomentPlaysItsHapticAndItsSoundTogether) {
    const struct {
        HapticImpact impact;
        const char* haptic;
        const char* sound;
    } cases[] = {
        {HapticImpact::Light, "light", "sounds/pickup.wav"},
        {HapticImpact::Medium, "medium", "sounds/zone_done.wav"},
        {HapticImpact::Heavy, "heavy", "sounds/level_end.wav"},
    };
    testing_support::TestRuntime rt;
    for (const auto& c : cases) {
        rt->GetTrace().ClearRecords();
        game::PlayFeedback(*rt, c.impact);
        ASSERT_EQ(rt->GetTrace().Of("haptic").size(), 1u) << c.haptic;
        EXPECT_EQ(rt->GetTrace().Of("haptic")[0]["impact"], c.haptic);
        const auto sounds = rt->GetTrace().Of("sound");
        ASSERT_EQ(sounds.size(), 1u) << c.haptic << ": the shipped content has the sound";
        EXPECT_EQ(sounds[0]["sound"], c.sound);
    }
    for (const auto& line : rt->GetTrace().Of("log"))
        EXPECT_NE(line["level"], "warn") << line.dump();
}

TEST(Feedback, EveryGameSoundIsInTheShippedContentAndNotSilent) {
    testing_support::TestRuntime rt;
    for (auto sound : {game::FeedbackSound::PickUp, game::FeedbackSound::Sale,
                       game::FeedbackSound::ZoneFinished, game::FeedbackSound::LevelEnd,
                       game::FeedbackSound::Button, game::FeedbackSound::Upgrade}) {
        const char* path = game::FeedbackSoundPath(sound);
        const engine::Sound* cue = rt->GetAudio().Cue(path, rt->Scenes().GetAssets());
        ASSERT_NE(cue, nullptr) << path;
        EXPECT_GT(cue->Peak(), 0.1f) << path;
        EXPECT_LT(cue->Peak(), 1.0f) << path << " clips";
        EXPECT_LT(cue->DurationSeconds(), 3.0) << path << ": a moment's sound is short";
    }
}

TEST(Feedback, ASaleIsALightTapWithACoin) {
    testing_support::TestRuntime rt;
    game::PlayFeedback(*rt, HapticImpact::Light, game::FeedbackSound::Sale);
    EXPECT_EQ(rt->GetTrace().Of("haptic").at(0)["impact"], "light");
    EXPECT_EQ(rt->GetTrace().Of("sound").at(0)["sound"], "sounds/coin.wav");
}

}  // namespace

namespace {

TEST(Feedback, TheSoundsAreLoadedBeforeTheFirstSceneNotAtTheFirstMoment) {
    testing_support::TestRuntime rt;
    engine::Assets& assets = rt->Scenes().GetAssets();
    ASSERT_EQ(assets.Find<engine::Sound>("sounds/level_end.wav"), nullptr);
    rt->RunStartupHooks();
    EXPECT_NE(assets.Find<engine::Sound>("sounds/pickup.wav"), nullptr);
    EXPECT_NE(assets.Find<engine::Sound>("sounds/level_end.wav"), nullptr)
        << "the level's end reads no file";
}

}  // namespace
