/*
 * Runs the settings panel, which doubles as the pause screen. The settings button and the
 * runtime's pause requests both lead to Open, which pauses the game, and Resume undoes it; _open
 * tells whether this panel holds the pause. The row operations write to the runtime's settings and
 * then call Refresh, so the labels show what the settings hold and the panel keeps no copy of its
 * own.
 */
#include "game/settings/settings_panel.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/render_quality.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/settings.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::Settings {

TIDYROW_COMPONENT(SettingsPanel);

namespace {

const char* OnOff(bool on) {
    return on ? "ON" : "OFF";
}

const char* QualityText(engine::QualityLevel level) {
    switch (level) {
        case engine::QualityLevel::Low:
            return "LOW";
        case engine::QualityLevel::Medium:
            return "MEDIUM";
        case engine::QualityLevel::High:
            return "HIGH";
    }
    // A value outside the three levels reads as HIGH.
    return "HIGH";
}

}  // namespace

void SettingsPanel::Describe(engine::Fields<SettingsPanel>& f) {
    f.Add("panel", &SettingsPanel::panel)
        .Required()
        .About("the panel, hidden until the settings button or the pause opens it")
        .Add("hudButton", &SettingsPanel::hudButton)
        .About(
            "the HUD's settings button, hidden with the rest of the HUD when the level is "
            "finished (the win screen has its own controls; Esc still pauses)")
        .Add("title", &SettingsPanel::title)
        .Required()
        .About("the panel's title: SETTINGS, or PAUSED when the pause opened it")
        .Add("soundState", &SettingsPanel::soundState)
        .Required()
        .About("label of the sound row: ON or OFF")
        .Add("musicState", &SettingsPanel::musicState)
        .Required()
        .About("label of the music row: ON or OFF")
        .Add("hapticsState", &SettingsPanel::hapticsState)
        .Required()
        .About("label of the vibration row: ON or OFF")
        .Add("qualityState", &SettingsPanel::qualityState)
        .Required()
        .About("label of the graphics row: LOW, MEDIUM or HIGH")
        .Operation("OpenSettings", &SettingsPanel::OpenSettings)
        .Operation("ToggleSound", &SettingsPanel::ToggleSound)
        .Operation("ToggleMusic", &SettingsPanel::ToggleMusic)
        .Operation("ToggleHaptics", &SettingsPanel::ToggleHaptics)
        .Operation("CycleQuality", &SettingsPanel::CycleQuality)
        .Operation("Resume", &SettingsPanel::Resume);
}

void SettingsPanel::Awake() {
    // Taken before any pop changes the scale; each opening animates back to this value.
    _panelScale = panel->GetTransform().LocalScale();
    panel->SetActive(false);
    _onPauseRequest = GetRuntime().OnPauseRequest.Subscribe([this](bool pause) {
        if (pause)
            Open(/*asPause=*/true);
        else
            Resume();
    });
    _onLevelFinished = Observer::LevelProgress::OnLevelFinished.Subscribe([this] {
        if (hudButton) hudButton->SetActive(false);
    });
    Refresh();
}

void SettingsPanel::OnDisable() {
    // A level left with the panel open (its restart) must not take the pause along.
    if (_open) GetRuntime().SetPaused(false);
    // Lets a later Open run in full instead of stopping at its already-open check.
    _open = false;
}

// Both callbacks capture this, so the subscriptions have to end with the component.
void SettingsPanel::OnDestroy() {
    _onPauseRequest.Reset();
    _onLevelFinished.Reset();
}

void SettingsPanel::OpenSettings() {
    Open(/*asPause=*/false);
}

void SettingsPanel::Open(bool asPause) {
    // Set before the open check, so a pause request that arrives while the settings are showing
    // still changes the title to PAUSED, without pausing again or replaying the pop.
    title->SetText(asPause ? "PAUSED" : "SETTINGS");
    if (_open) return;
    _open = true;
    GetRuntime().SetPaused(true);
    // Labels are read again before the panel shows, as the settings may have changed while it was
    // closed.
    Refresh();
    panel->SetActive(true);
    // The game's clock stands still while the panel is open: its pop runs in real time.
    engine::Tweens& tweens = GetRuntime().GetTweens();
    // A pop from an earlier opening is ended first, or two tweens would drive the same scale.
    tweens.Kill(_pop, true);
    engine::Transform& t = panel->GetTransform();
    // Starts at 85 percent of the authored size: a scale of 2 begins at 1.7, and the OutBack ease
    // carries it slightly past 2 before it settles.
    t.SetLocalScale(_panelScale * 0.85f);
    _pop =
        tweens.Scale(t, _panelScale, kOpenSeconds).SetEase(engine::Ease::OutBack).SetUnscaled(true);
}

void SettingsPanel::Resume() {
    // A resume request while the panel is closed stops here, so it does not lift a pause this
    // panel did not set.
    if (!_open) return;
    _open = false;
    // The pop runs in real time, so it may still be going when the panel closes.
    GetRuntime().GetTweens().Kill(_pop, true);
    panel->SetActive(false);
    GetRuntime().SetPaused(false);
}

void SettingsPanel::ToggleSound() {
    engine::Settings& settings = GetRuntime().GetSettings();
    settings.SetSoundOn(!settings.SoundOn());
    Refresh();
}

void SettingsPanel::ToggleMusic() {
    engine::Settings& settings = GetRuntime().GetSettings();
    settings.SetMusicOn(!settings.MusicOn());
    Refresh();
}

void SettingsPanel::ToggleHaptics() {
    engine::Settings& settings = GetRuntime().GetSettings();
    settings.SetHapticsOn(!settings.HapticsOn());
    Refresh();
}

// The order of the levels is left to the settings; the label only reports where the step landed.
void SettingsPanel::CycleQuality() {
    GetRuntime().GetSettings().CycleQuality();
    Refresh();
}

// Rewrites all four rows whichever one changed. It uses the labels without a null check, so they
// must be assigned before Awake, which already calls it.
void SettingsPanel::Refresh() {
    const engine::Settings& settings = GetRuntime().GetSettings();
    soundState->SetText(OnOff(settings.SoundOn()));
    musicState->SetText(OnOff(settings.MusicOn()));
    hapticsState->SetText(OnOff(settings.HapticsOn()));
    qualityState->SetText(QualityText(settings.Quality()));
}

}  // namespace Tidyrow::Scripts::Settings
