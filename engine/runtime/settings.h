// The player's settings: sound effects, music and haptics on or off, the
// graphics quality and the volumes. They are read from the saved preferences
// when the runtime starts and applied to the services at once; a change the
// player makes is applied and saved (each key in its own write). Values given
// on the command line override the saved ones for the run and are not saved,
// so a flag never changes what the player chose. Every state the settings
// take is a `settings` trace line (the first at the start).
#pragma once

#include <cstdint>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/graphics/render_quality.h"

namespace engine {

class Haptics;
class Prefs;
class Trace;

// What a run was started with (the command line); unset ones keep what the
// player saved.
struct SettingsOverrides {
    AudioSettings audio;  // volumes, and `muted`: sound and music both off (or on)
    std::optional<QualityLevel> quality;
};

class Settings {
public:
    // The saved keys: apart from the game's progress keys (upper case, no dots).
    static constexpr const char* kSoundKey = "settings.sound_on";      // int, 1 on (absent: on)
    static constexpr const char* kMusicKey = "settings.music_on";      // int, 1 on (absent: on)
    static constexpr const char* kHapticsKey = "settings.haptics_on";  // int, 1 on (absent: on)
    // int: 0 low, 1 medium, 2 high; absent: the machine's own level.
    static constexpr const char* kQualityKey = "settings.quality";
    // Floats 0..1 (absent: the defaults of Audio).
    static constexpr const char* kMasterVolumeKey = "settings.audio.master";
    static constexpr const char* kEffectsVolumeKey = "settings.audio.effects";
    static constexpr const char* kMusicVolumeKey = "settings.audio.music";
    // Written by builds whose --mute saved itself; read (1: sound and music
    // off) only while the player has set neither since.
    static constexpr const char* kLegacyMutedKey = "settings.audio.muted";

    Settings(Prefs& prefs, Audio& audio, Haptics& haptics, Trace& trace);

    // Reads the saved settings, lays `given` over them for the run, applies
    // all of it to the services and traces the result. Writes nothing.
    void Load(const SettingsOverrides& given);

    bool SoundOn() const { return _sound; }
    bool MusicOn() const { return _music; }
    bool HapticsOn() const { return _haptics; }
    // The quality drawn at: the player's (or the run's) choice, else the
    // machine's own level, else high.
    QualityLevel Quality() const;
    // Whether the player (or the run) chose the quality, rather than the machine.
    bool QualityChosen() const { return _quality.has_value(); }

    // The player's changes: applied at once and saved.
    void SetSoundOn(bool on);
    void SetMusicOn(bool on);
    void SetHapticsOn(bool on);
    void SetQuality(QualityLevel level);
    // Low, medium, high, then low again, from the quality drawn at now; returns the new one.
    QualityLevel CycleQuality();

    // The windowed game's level for this machine (its GPU), used while no
    // quality is chosen; not saved.
    void SetMachineQuality(QualityLevel level);

    // Grows with every change, so a reader (the renderer) sees that it must apply them.
    uint64_t Version() const { return _version; }

private:
    void Apply();
    void Changed();
    void SaveFlag(const char* key, bool on);

    Prefs& _prefs;
    Audio& _audio;
    Haptics& _hapticsService;
    Trace& _trace;
    bool _sound = true;
    bool _music = true;
    bool _haptics = true;
    std::optional<QualityLevel> _quality;
    std::optional<QualityLevel> _machineQuality;
    uint64_t _version = 0;
};

}  // namespace engine
