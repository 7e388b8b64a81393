// The player's settings across starts: what the player sets is applied and
// saved at once and read back at the next start without being written again;
// what the command line gives holds for its run only.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/trace.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/settings.h"
#include "support/test_runtime.h"

namespace {

using engine::QualityLevel;
using engine::Settings;

// A start of the game is played by constructing a TestRuntime on a data folder, and its end by
// leaving the block, so runs that share a folder see what the earlier ones saved. Read takes the
// settings of a run as plain values, and Written takes from the trace the keys it saved, which
// tells a value that was read from one that was written again. The later tests cover haptics that
// are switched off, a mute saved under the legacy key, and the machine's quality against the
// player's.
struct Seen {
    bool sound, music, haptics;
    QualityLevel quality;
};

// The values are filled in by position and the first three are all bools, so their order must
// match the members of Seen; a swap would still compile.
Seen Read(engine::Runtime& rt) {
    const Settings& s = rt.GetSettings();
    return {s.SoundOn(), s.MusicOn(), s.HapticsOn(), s.Quality()};
}

// The keys the run wrote (its `pref` lines).
std::vector<std::string> Written(engine::Runtime& rt) {
    // Keys stay in the order they were written and repeats are kept, so a comparison with a whole
    // list also catches an extra save.
    std::vector<std::string> keys;
    for (const auto& line : rt.GetTrace().Of("pref")) keys.push_back(line["key"]);
    return keys;
}

TEST(Settings, ThePlayersChoicesAreKeptAndARunsFlagsAreNot) {
    // Declared outside the blocks so that the folder outlives all three runs.
    testing_support::TempDir data;
    {
        testing_support::TestRuntime rt(testing_support::TestOptions(data.Path()));
        const Seen fresh = Read(*rt);
        EXPECT_TRUE(fresh.sound && fresh.music && fresh.haptics);
        EXPECT_EQ(fresh.quality, QualityLevel::High) << "no machine level told: high";
        // High is only the default here; reading it does not count as a choice.
        EXPECT_FALSE(rt->GetSettings().QualityChosen());

        rt->GetSettings().SetSoundOn(false);
        rt->GetSettings().SetHapticsOn(false);
        EXPECT_EQ(rt->GetSettings().CycleQuality(), QualityLevel::Low) << "high wraps to low";
        // Music was never set, so its key must be absent: only what the player changed is saved.
        EXPECT_EQ(Written(*rt),
                  (std::vector<std::string>{Settings::kSoundKey, Settings::kHapticsKey,
                                            Settings::kQualityKey}));
        // Applied at once.
        EXPECT_TRUE(rt->GetAudio().EffectsMuted());
        EXPECT_FALSE(rt->GetHaptics().Enabled());
        const auto lines = rt->GetTrace().Of("settings");
        ASSERT_EQ(lines.size(), 3u) << "one line per change";
        // The last change was to the quality, yet its line also holds the sound: a line carries
        // more than the setting that changed.
        EXPECT_EQ(lines.back()["sound"], false);
        EXPECT_EQ(lines.back()["quality"], "low");
    }
    {
        // A run with flags: they hold for it...
        auto options = testing_support::TestOptions(data.Path());
        // This goes against the saved sound-off on purpose, so the run can only have sound if the
        // flag wins. Haptics get no flag and fall back to what was saved.
        options.settings.audio.muted = false;
        options.settings.audio.musicVolume = 0.25f;
        options.settings.quality = QualityLevel::Medium;
        testing_support::TestRuntime rt(options);
        const Seen run = Read(*rt);
        EXPECT_TRUE(run.sound && run.music);
        EXPECT_FALSE(run.haptics) << "not given: the saved choice";
        EXPECT_EQ(run.quality, QualityLevel::Medium);
        EXPECT_FLOAT_EQ(rt->GetAudio().Volume(engine::AudioBus::Music), 0.25f);
        EXPECT_TRUE(Written(*rt).empty()) << "a flag is never saved";
    }
    {
        // ...and the next start reads what the player chose, writing nothing.
        testing_support::TestRuntime rt(testing_support::TestOptions(data.Path()));
        const Seen back = Read(*rt);
        EXPECT_FALSE(back.sound);
        EXPECT_TRUE(back.music);
        EXPECT_FALSE(back.haptics);
        // Low is the first run's choice; Medium here would mean that the second run's flag had
        // been kept.
        EXPECT_EQ(back.quality, QualityLevel::Low);
        EXPECT_TRUE(rt->GetSettings().QualityChosen());
        // The 0.25 belonged to the flagged run alone, so the volume is back at its default.
        EXPECT_FLOAT_EQ(rt->GetAudio().Volume(engine::AudioBus::Music),
                        engine::Audio::kDefaultMusicVolume);
        EXPECT_TRUE(Written(*rt).empty());
    }
}

TEST(Settings, HapticsOffAreCountedAndTracedButNotFelt) {
    testing_support::TestRuntime rt;
    int felt = 0;
    // The callback stands in for the device: it counts the impacts that would really be felt.
    rt->GetHaptics().onPlay = [&felt](engine::HapticImpact) { ++felt; };
    rt->GetSettings().SetHapticsOn(false);
    rt->GetHaptics().Play(engine::HapticImpact::Light);
    EXPECT_EQ(felt, 0);
    // Play counts the impact even while haptics are off; only the callback is held back.
    EXPECT_EQ(rt->GetHaptics().TotalCount(), 1);
    EXPECT_EQ(rt->GetTrace().Of("haptic").at(0)["felt"], false);
    rt->GetSettings().SetHapticsOn(true);
    rt->GetHaptics().Play(engine::HapticImpact::Heavy);
    EXPECT_EQ(felt, 1);
    // The "felt" key is written only for an impact that was held back, so its absence marks one
    // that was played.
    EXPECT_FALSE(rt->GetTrace().Of("haptic").at(1).contains("felt"));
}

TEST(Settings, AnOlderBuildsSavedMuteStillSilencesUntilThePlayerChooses) {
    testing_support::TempDir data;
    {
        testing_support::TestRuntime rt(testing_support::TestOptions(data.Path()));
        // Written straight to the prefs, past Settings, to leave a folder that holds only the
        // legacy key.
        rt->GetPrefs().SetInt(Settings::kLegacyMutedKey, 1);
    }
    testing_support::TestRuntime rt(testing_support::TestOptions(data.Path()));
    // The one legacy key turns off both sound and music, until a choice of the player's overrides
    // it.
    EXPECT_FALSE(rt->GetSettings().SoundOn());
    EXPECT_FALSE(rt->GetSettings().MusicOn());
    rt->GetSettings().SetMusicOn(true);
    EXPECT_TRUE(rt->GetSettings().MusicOn());
}

TEST(Settings, TheMachinesQualityStandsUntilThePlayerChoosesOne) {
    testing_support::TestRuntime rt;
    engine::Settings& s = rt->GetSettings();
    // Taken before the change, because the test needs only that the version grows, not by how
    // much.
    const uint64_t before = s.Version();
    s.SetMachineQuality(QualityLevel::Low);
    EXPECT_EQ(s.Quality(), QualityLevel::Low);
    EXPECT_GT(s.Version(), before) << "the renderer sees it must apply it";
    // From the machine's Low the next step is Medium; a cycle that started from the default High
    // would have wrapped to Low.
    EXPECT_EQ(s.CycleQuality(), QualityLevel::Medium) << "cycles on from what is drawn";
    // The machine's level arrives after the choice this time, and must not replace it.
    s.SetMachineQuality(QualityLevel::High);
    EXPECT_EQ(s.Quality(), QualityLevel::Medium) << "the player's choice wins";
}

}  // namespace
