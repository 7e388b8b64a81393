/*
 * Keeps the player's choices in memory and hands them to the audio and haptics services. Load
 * reads the saved values and lets the given ones replace them, while each setter changes one field
 * and saves one key. Both ways end in Changed, which applies the flags, raises the version and
 * traces the state. Quality is not pushed to a service but read through Quality().
 */
#include "engine/runtime/settings.h"

#include <algorithm>

#include "engine/core/trace.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"

namespace engine {

namespace {

// A saved on/off flag: 0 is off, anything else on, absent `fallback`.
bool ReadFlag(Prefs& prefs, const char* key, bool fallback) {
    return prefs.HasKey(key) ? prefs.GetInt(key, 1) != 0 : fallback;
}

std::optional<QualityLevel> QualityFromInt(int value) {
    switch (value) {
        case 0:
            return QualityLevel::Low;
        case 1:
            return QualityLevel::Medium;
        case 2:
            return QualityLevel::High;
        default:
            return std::nullopt;
    }
}

// Must stay the inverse of QualityFromInt: SetQuality saves this number and Load decodes it, so
// renumbering the levels would change what a saved choice means.
int QualityToInt(QualityLevel level) {
    return static_cast<int>(level);
}

}  // namespace

Settings::Settings(Prefs& prefs, Audio& audio, Haptics& haptics, Trace& trace)
    : _prefs(prefs), _audio(audio), _hapticsService(haptics), _trace(trace) {}

void Settings::Load(const SettingsOverrides& given) {
    // A player muted by an older build's --mute stays so until the panel says otherwise.
    const bool legacyMuted = _prefs.GetInt(kLegacyMutedKey, 0) != 0;
    // The old mute is only a fallback: with it set, a saved sound flag of 1 and no music flag,
    // sound is on and music off.
    _sound = ReadFlag(_prefs, kSoundKey, !legacyMuted);
    _music = ReadFlag(_prefs, kMusicKey, !legacyMuted);
    _haptics = ReadFlag(_prefs, kHapticsKey, true);
    // A saved number outside 0 to 2 counts as no choice.
    _quality =
        _prefs.HasKey(kQualityKey) ? QualityFromInt(_prefs.GetInt(kQualityKey, 2)) : std::nullopt;

    struct Slider {
        AudioBus bus;
        const char* key;
        const std::optional<float>& given;
    };
    const Slider sliders[] = {{AudioBus::Master, kMasterVolumeKey, given.audio.masterVolume},
                              {AudioBus::Effects, kEffectsVolumeKey, given.audio.effectsVolume},
                              {AudioBus::Music, kMusicVolumeKey, given.audio.musicVolume}};
    for (const Slider& s : sliders)
        _audio.SetVolume(s.bus, s.given ? *s.given : _prefs.GetFloat(s.key, _audio.Volume(s.bus)));
    // A given false switches both on, even where the player saved them off.
    if (given.audio.muted) _sound = _music = !*given.audio.muted;
    if (given.quality) _quality = given.quality;
    Changed();
}

QualityLevel Settings::Quality() const {
    return _quality.value_or(_machineQuality.value_or(QualityLevel::High));
}

void Settings::SetSoundOn(bool on) {
    _sound = on;
    SaveFlag(kSoundKey, on);
    Changed();
}

void Settings::SetMusicOn(bool on) {
    _music = on;
    SaveFlag(kMusicKey, on);
    Changed();
}

void Settings::SetHapticsOn(bool on) {
    _haptics = on;
    SaveFlag(kHapticsKey, on);
    Changed();
}

void Settings::SetQuality(QualityLevel level) {
    _quality = level;
    _prefs.SetInt(kQualityKey, QualityToInt(level));
    Changed();
}

// Steps from the level in effect: with none chosen and a medium machine, the first call saves
// high. From high, (2 + 1) % 3 gives 0, low.
QualityLevel Settings::CycleQuality() {
    const QualityLevel next = QualityFromInt((QualityToInt(Quality()) + 1) % 3).value();
    SetQuality(next);
    return next;
}

void Settings::SetMachineQuality(QualityLevel level) {
    _machineQuality = level;
    // A chosen level hides the machine's, so nothing visible changes then.
    if (!_quality) Changed();
}

void Settings::SaveFlag(const char* key, bool on) {
    _prefs.SetInt(key, on ? 1 : 0);
}

void Settings::Apply() {
    _audio.SetEffectsMuted(!_sound);
    _audio.SetMusicMuted(!_music);
    _hapticsService.SetEnabled(_haptics);
}

void Settings::Changed() {
    Apply();
    ++_version;
    if (_trace.Active())
        _trace.Record("settings", {{"sound", _sound},
                                   {"music", _music},
                                   {"haptics", _haptics},
                                   {"quality", QualityLevelName(Quality())}});
}

}  // namespace engine
