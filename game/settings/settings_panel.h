#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"

namespace Tidyrow::Scripts::Settings {

// The settings panel a finger reaches from every level's HUD (its settings
// button) and that the pause (Esc, the window losing the focus) also opens:
// sound, music and haptics on or off, the graphics quality, a restart of the
// level and the way back to it. While it is open the game is paused. Each
// change is applied and saved at once (the runtime's Settings), and its row
// says what it is now.
class SettingsPanel : public engine::Behaviour {
public:
    engine::SceneObject* panel = nullptr;  // shown while open
    engine::SceneObject* hudButton =
        nullptr;                    // the HUD's button; goes with the HUD at the level's end
    engine::Text* title = nullptr;  // "SETTINGS", or "PAUSED" when the pause opened it
    engine::Text* soundState = nullptr;
    engine::Text* musicState = nullptr;
    engine::Text* hapticsState = nullptr;
    engine::Text* qualityState = nullptr;

    static constexpr float kOpenSeconds = 0.18f;  // the panel's pop, in real time

    static void Describe(engine::Fields<SettingsPanel>& f);

    bool IsOpen() const { return _open; }

    // The operations its buttons are bound to.
    void OpenSettings();
    void ToggleSound();
    void ToggleMusic();
    void ToggleHaptics();
    void CycleQuality();
    void Resume();

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Open(bool asPause);
    void Refresh();

    bool _open = false;
    engine::Vec3 _panelScale{1.0f};
    engine::TweenHandle _pop;
    engine::Subscription _onPauseRequest;
    engine::Subscription _onLevelFinished;
};

}  // namespace Tidyrow::Scripts::Settings
