#include "game/foundation/feedback.h"

#include "engine/audio/audio.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace game {

namespace {

// Every feedback sound is loaded before the first scene, so no moment of play
// (the first pick-up, the level's end) reads a file on the main thread.
void PreloadFeedbackSounds(engine::Runtime& runtime) {
    for (auto sound : {FeedbackSound::PickUp, FeedbackSound::Sale, FeedbackSound::ZoneFinished,
                       FeedbackSound::LevelEnd, FeedbackSound::Button, FeedbackSound::Upgrade})
        runtime.GetAudio().Cue(FeedbackSoundPath(sound), runtime.Scenes().GetAssets(),
                               /*optional=*/sound == FeedbackSound::Button);
}

}  // namespace

TIDYROW_STARTUP_HOOK(PreloadFeedbackSounds);

const char* FeedbackSoundPath(FeedbackSound sound) {
    switch (sound) {
        case FeedbackSound::PickUp:
            return "sounds/pickup.wav";
        case FeedbackSound::Sale:
            return "sounds/coin.wav";
        case FeedbackSound::ZoneFinished:
            return "sounds/zone_done.wav";
        case FeedbackSound::LevelEnd:
            return "sounds/level_end.wav";
        case FeedbackSound::Button:
            return engine::Audio::kButtonPressSound;
        case FeedbackSound::Upgrade:
            return "sounds/upgrade.wav";
    }
    return "sounds/pickup.wav";
}

FeedbackSound SoundOf(engine::HapticImpact impact) {
    switch (impact) {
        case engine::HapticImpact::Light:
            return FeedbackSound::PickUp;
        case engine::HapticImpact::Medium:
            return FeedbackSound::ZoneFinished;
        case engine::HapticImpact::Heavy:
            return FeedbackSound::LevelEnd;
    }
    return FeedbackSound::PickUp;
}

void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact) {
    PlayFeedback(runtime, impact, SoundOf(impact));
}

void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact, FeedbackSound sound) {
    runtime.GetHaptics().Play(impact);
    PlayFeedbackSound(runtime, sound);
}

void PlayFeedbackSound(engine::Runtime& runtime, FeedbackSound sound) {
    engine::Audio& audio = runtime.GetAudio();
    // Loaded at the first play and kept for the run: later plays read no file.
    if (const engine::Sound* cue =
            audio.Cue(FeedbackSoundPath(sound), runtime.Scenes().GetAssets()))
        audio.PlayEffect(*cue);
}

}  // namespace game
