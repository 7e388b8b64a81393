#include "game/foundation/feedback.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/audio/sound.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace game {

namespace {

using engine::HapticImpact;

struct MomentInfo {
    FeedbackMoment moment;
    const char* name;
    const char* sound;
    std::optional<HapticImpact> haptic;
};

// The one table of the moments: a moment added to the enum without its row
// here plays the pick-up's sound and fails the feedback test.
constexpr MomentInfo kMoments[] = {
    {FeedbackMoment::PickUp, "pick_up", "sounds/pickup.wav", HapticImpact::Light},
    {FeedbackMoment::HandOver, "hand_over", "sounds/hand_over.wav", HapticImpact::Light},
    // The hand-over already tapped when the piece left the stack.
    {FeedbackMoment::Sale, "sale", "sounds/coin.wav", std::nullopt},
    {FeedbackMoment::PlaceholderFilled, "placeholder_filled", "sounds/placeholder_filled.wav",
     HapticImpact::Light},
    {FeedbackMoment::SpotFilled, "spot_filled", "sounds/placeholder_filled.wav", std::nullopt},
    {FeedbackMoment::DirtCleaned, "dirt_cleaned", "sounds/dirt_cleaned.wav", HapticImpact::Light},
    {FeedbackMoment::ZoneDone, "zone_done", "sounds/zone_done.wav", std::nullopt},
    {FeedbackMoment::GroupDone, "group_done", "sounds/group_done.wav", HapticImpact::Medium},
    {FeedbackMoment::StageReached, "stage_reached", "sounds/stage.wav", std::nullopt},
    {FeedbackMoment::UpgradeBought, "upgrade_bought", "sounds/upgrade.wav", std::nullopt},
    {FeedbackMoment::ButtonTapped, "button_tapped", engine::Audio::kButtonPressSound, std::nullopt},
    {FeedbackMoment::FullBadge, "full_badge", "sounds/full.wav", std::nullopt},
    {FeedbackMoment::LevelEnd, "level_end", "sounds/level_end.wav", HapticImpact::Heavy},
    {FeedbackMoment::WinScreen, "win_screen", "sounds/win.wav", std::nullopt},
    {FeedbackMoment::NewOffer, "new_offer", "sounds/offer.wav", std::nullopt},
};

const MomentInfo& Info(FeedbackMoment moment) {
    for (const MomentInfo& info : kMoments)
        if (info.moment == moment) return info;
    return kMoments[0];
}

constexpr const char* kSaleSounds[kSaleSteps] = {"sounds/coin.wav", "sounds/coin_step1.wav",
                                                 "sounds/coin_step2.wav", "sounds/coin_step3.wav",
                                                 "sounds/coin_step4.wav"};

// The run of sales of this process: one bin is sold at at a time, and a new
// runtime starts it again (its start-up hook, or its clock behind the last sale).
struct SaleRun {
    double lastSaleAt = -1.0;
    int lastStep = -1;
};
SaleRun gSaleRun;

// Every feedback sound is loaded before the first scene, so no moment of play
// (the first pick-up, the level's end) reads a file on the main thread.
void PreloadFeedbackSounds(engine::Runtime& runtime) {
    gSaleRun = {};
    engine::Audio& audio = runtime.GetAudio();
    engine::Assets& assets = runtime.Scenes().GetAssets();
    // The files are read on the loader's helpers, side by side; each cue below
    // takes its sound as it arrives (or reads it itself if no helper has begun).
    auto readBeside = [&runtime, &assets](const char* path) {
        runtime.Scenes().RunBeside([&assets, path] {
            engine::Problems
                ignored;  // a sound that fails is read again by its cue, which says why
            assets.Get<engine::Sound>(path, ignored);
        });
    };
    for (FeedbackMoment moment : kAllFeedbackMoments) readBeside(FeedbackSoundPath(moment));
    for (const char* sale : kSaleSounds) readBeside(sale);
    for (FeedbackMoment moment : kAllFeedbackMoments)
        audio.Cue(FeedbackSoundPath(moment), assets,
                  /*optional=*/moment == FeedbackMoment::ButtonTapped);
    for (const char* sale : kSaleSounds) audio.Cue(sale, assets);
}

void PlaySound(engine::Runtime& runtime, const char* path) {
    engine::Audio& audio = runtime.GetAudio();
    // Loaded before the first scene and kept for the run: a play reads no file.
    if (const engine::Sound* cue = audio.Cue(path, runtime.Scenes().GetAssets()))
        audio.PlayEffect(*cue);
}

}  // namespace

TIDYROW_STARTUP_HOOK(PreloadFeedbackSounds);

const char* FeedbackMomentName(FeedbackMoment moment) {
    return Info(moment).name;
}

const char* FeedbackSoundPath(FeedbackMoment moment) {
    return Info(moment).sound;
}

std::optional<engine::HapticImpact> FeedbackHaptic(FeedbackMoment moment) {
    return Info(moment).haptic;
}

const char* SaleSoundPath(int step) {
    return kSaleSounds[std::clamp(step, 0, kSaleSteps - 1)];
}

engine::TweenHandle Punch(engine::Runtime& runtime, engine::Transform& transform,
                          engine::TweenHandle previous, float swell, float seconds) {
    engine::Tweens& tweens = runtime.GetTweens();
    tweens.Kill(previous, /*complete=*/true);
    // Two rounds of a yoyo end where they began: the rest scale, whatever the swell.
    return tweens.Scale(transform, transform.LocalScale() * swell, seconds)
        .SetEase(engine::Ease::OutQuad)
        .SetLoops(2, engine::LoopType::Yoyo);
}

int NextSaleStep(double now, double lastSaleAt, int lastStep) {
    const bool inRun = lastStep >= 0 && now >= lastSaleAt && now - lastSaleAt <= kSaleRunSeconds;
    return inRun ? std::min(lastStep + 1, kSaleSteps - 1) : 0;
}

void PlayFeedback(engine::Runtime& runtime, FeedbackMoment moment) {
    const MomentInfo& info = Info(moment);
    if (info.haptic) runtime.GetHaptics().Play(*info.haptic);
    if (moment != FeedbackMoment::Sale) {
        PlaySound(runtime, info.sound);
        return;
    }
    const double now = runtime.GetTime().Elapsed();
    gSaleRun.lastStep = NextSaleStep(now, gSaleRun.lastSaleAt, gSaleRun.lastStep);
    gSaleRun.lastSaleAt = now;
    PlaySound(runtime, SaleSoundPath(gSaleRun.lastStep));
}

}  // namespace game
