// The feedback moments as a player meets them: each moment is heard with a
// sound of its own from the shipped content, and felt when the game's design
// gives it a haptic; a run of sales climbs in pitch.
#include <set>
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
using game::FeedbackMoment;

// Plays feedback moments in a runtime with the shipped content and reads back the sound and haptic
// records they leave in the trace. Most moments map to a fixed sound, but a sale also depends on
// how long ago the last one was, so the tests run frames between sales to continue or break a run.
// RunStartupHooks comes before playing because it loads the sounds. The remaining tests check the
// sound files themselves, the rule for the next sale step, and that loading.
TEST(Feedback, EachMomentPlaysItsOwnSoundAndTheHapticTheGameGivesIt) {
    const struct {
        FeedbackMoment moment;
        const char* sound;
        const char* haptic;  // null: none
    } cases[] = {
        {FeedbackMoment::PickUp, "sounds/pickup.wav", "light"},
        {FeedbackMoment::HandOver, "sounds/hand_over.wav", "light"},
        {FeedbackMoment::Sale, "sounds/coin.wav", nullptr},
        {FeedbackMoment::PlaceholderFilled, "sounds/placeholder_filled.wav", "light"},
        {FeedbackMoment::SpotFilled, "sounds/placeholder_filled.wav", nullptr},
        {FeedbackMoment::DirtCleaned, "sounds/dirt_cleaned.wav", "light"},
        {FeedbackMoment::ZoneDone, "sounds/zone_done.wav", nullptr},
        {FeedbackMoment::GroupDone, "sounds/group_done.wav", "medium"},
        {FeedbackMoment::StageReached, "sounds/stage.wav", nullptr},
        {FeedbackMoment::UpgradeBought, "sounds/upgrade.wav", nullptr},
        {FeedbackMoment::ButtonTapped, "sounds/button.wav", nullptr},
        {FeedbackMoment::FullBadge, "sounds/full.wav", nullptr},
        {FeedbackMoment::LevelEnd, "sounds/level_end.wav", "heavy"},
        {FeedbackMoment::WinScreen, "sounds/win.wav", nullptr},
        {FeedbackMoment::NewOffer, "sounds/offer.wav", nullptr},
    };
    // Compares the two lengths, so a moment added to the game without a row here stops the test
    // before anything is played.
    ASSERT_EQ(std::size(cases), std::size(game::kAllFeedbackMoments)) << "a moment without a case";
    testing_support::TestRuntime rt;
    rt->RunStartupHooks();
    for (const auto& c : cases) {
        const std::string name = game::FeedbackMomentName(c.moment);
        rt->GetTrace().ClearRecords();
        // A full second, longer than the gap that keeps a run going, so the Sale row gets the
        // plain coin sound and not a higher step.
        rt.Frames(60);  // out of any run of sales
        // Cleared again after the wait, so that the counts below hold only what this one moment
        // caused.
        rt->GetTrace().ClearRecords();
        game::PlayFeedback(*rt, c.moment);
        const auto sounds = rt->GetTrace().Of("sound");
        ASSERT_EQ(sounds.size(), 1u) << name << ": the shipped content has its sound";
        EXPECT_EQ(sounds[0]["sound"], c.sound) << name;
        const auto haptics = rt->GetTrace().Of("haptic");
        // Where the row gives no haptic, none may be recorded. The size is asserted first because
        // the next check reads element 0.
        ASSERT_EQ(haptics.size(), c.haptic ? 1u : 0u) << name;
        if (c.haptic) {
            EXPECT_EQ(haptics[0]["impact"], c.haptic) << name;
        }
    }
    for (const auto& line : rt->GetTrace().Of("log"))
        EXPECT_NE(line["level"], "warn") << line.dump();
}

TEST(Feedback, EverySoundIsInTheShippedContentShortAndNotSilent) {
    testing_support::TestRuntime rt;
    // A set, so that a path used twice is counted and examined once.
    std::set<std::string> paths;
    for (FeedbackMoment moment : game::kAllFeedbackMoments)
        paths.insert(game::FeedbackSoundPath(moment));
    for (int step = 0; step < game::kSaleSteps; ++step) paths.insert(game::SaleSoundPath(step));
    // With the 15 moments and steps 0 to 4, the moments give 14 paths because two share one. The
    // steps add 4, since step 0 is the plain coin already counted for Sale: 18 in all.
    EXPECT_EQ(paths.size(), std::size(game::kAllFeedbackMoments) - 1 + game::kSaleSteps - 1)
        << "only the two filled placeholders share a sound";
    for (const std::string& path : paths) {
        const engine::Sound* cue = rt->GetAudio().Cue(path, rt->Scenes().GetAssets());
        // An assertion, because the checks below read through the pointer.
        ASSERT_NE(cue, nullptr) << path;
        // The peak must lie between 0.1 and 1, loud enough to be heard and below full scale.
        EXPECT_GT(cue->Peak(), 0.1f) << path;
        EXPECT_LT(cue->Peak(), 1.0f) << path << " clips";
        EXPECT_LT(cue->DurationSeconds(), 3.0) << path << ": a moment's sound is short";
    }
}

TEST(Feedback, ARunOfSalesClimbsAndAPauseStartsItAgain) {
    // Sales 0.1 s apart (a stack handed over at the bin), then a pause.
    testing_support::TestRuntime rt;
    rt->RunStartupHooks();
    std::vector<std::string> heard;
    for (int i = 0; i < 7; ++i) {
        // 6 frames are 0.1 s, well inside a run. Seven such sales give steps 0, 1, 2, 3, 4, 4, 4:
        // the last step repeats and the climb does not wrap around.
        rt.Frames(6);
        game::PlayFeedback(*rt, FeedbackMoment::Sale);
        // Records pile up over the loop, so the newest one belongs to the sale just played.
        heard.push_back(rt->GetTrace().Of("sound").back()["sound"]);
    }
    rt.Frames(60);
    game::PlayFeedback(*rt, FeedbackMoment::Sale);
    heard.push_back(rt->GetTrace().Of("sound").back()["sound"]);
    EXPECT_EQ(heard, (std::vector<std::string>{"sounds/coin.wav", "sounds/coin_step1.wav",
                                               "sounds/coin_step2.wav", "sounds/coin_step3.wav",
                                               "sounds/coin_step4.wav", "sounds/coin_step4.wav",
                                               "sounds/coin_step4.wav", "sounds/coin.wav"}));
}

TEST(Feedback, TheSaleStepRule) {
    const struct {
        // Times in seconds; the gap between them decides. A gap of 0.55 still continues the run
        // and one of 0.7 does not, so the limit lies between the two. In the last row the gap is
        // -2.5, which a plain "less than the limit" test would take for a quick sale, so it needs
        // a case of its own.
        double now, last;
        int lastStep, next;
    } cases[] = {
        {1.0, -1.0, -1, 0},  // the first sale
        {1.1, 1.0, 0, 1},    // soon after
        {1.55, 1.0, 3, 4},   // near the end of the run
        {1.7, 1.0, 3, 0},    // too late: from the bottom
        {5.0, 4.9, 4, 4},    // the top holds
        {0.5, 3.0, 2, 0},    // a clock behind the last sale (a new runtime)
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::NextSaleStep(c.now, c.last, c.lastStep), c.next)
            << c.now << " after " << c.last;
}

TEST(Feedback, TheSoundsAreLoadedBeforeTheFirstSceneNotAtTheFirstMoment) {
    testing_support::TestRuntime rt;
    engine::Assets& assets = rt->Scenes().GetAssets();
    // Find does not load what is missing. Seeing null here proves that the later finds succeed
    // because of the startup hooks.
    ASSERT_EQ(assets.Find<engine::Sound>("sounds/level_end.wav"), nullptr);
    rt->RunStartupHooks();
    EXPECT_NE(assets.Find<engine::Sound>("sounds/pickup.wav"), nullptr);
    EXPECT_NE(assets.Find<engine::Sound>("sounds/coin_step4.wav"), nullptr);
    EXPECT_NE(assets.Find<engine::Sound>("sounds/level_end.wav"), nullptr)
        << "the level's end reads no file";
}

}  // namespace
