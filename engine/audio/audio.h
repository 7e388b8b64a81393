// The game's sound: one-shot effects and one music track at a time (with fade
// in and out), under master, effects and music volumes, a mute of everything
// and one of each of effects and music (the player's settings). Every
// effect started is a `sound` trace line and every music change a `music`
// line, heard or not. The sound itself goes to an AudioOutput the platform
// layer attaches (the windowed game's mixer); without one (headless runs, the
// headless build, a machine with no sound device) the game plays on in
// silence, and one log line says so.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Assets;
class Log;
class Sound;
class Trace;
struct SoundRef;

enum class AudioBus { Master, Effects, Music };

// Where the sound goes. Gains are linear amplitude factors, 0..1.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void PlayEffect(const Sound& sound, float gain) = 0;
    // Replaces the playing music (the old one fades out over the same time).
    virtual void PlayMusic(const Sound& sound, float gain, float fadeInSeconds) = 0;
    virtual void StopMusic(float fadeOutSeconds) = 0;
    virtual void SetMusicGain(float gain) = 0;
    // Over everything, effects and music; 0 while muted.
    virtual void SetMasterGain(float gain) = 0;
};

// Sound settings a run was started with (the command line): they hold for the
// run; unset ones keep what the player saved, or the defaults.
struct AudioSettings {
    std::optional<bool> muted;
    std::optional<float> masterVolume;
    std::optional<float> effectsVolume;
    std::optional<float> musicVolume;
};

class Audio {
public:
    // Volume defaults: music sits under the effects.
    static constexpr float kDefaultMasterVolume = 1.0f;
    static constexpr float kDefaultEffectsVolume = 1.0f;
    static constexpr float kDefaultMusicVolume = 0.7f;
    // What a button press plays when the content has it.
    static constexpr const char* kButtonPressSound = "sounds/button.wav";

    Audio(Log& log, Trace& trace);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Starts a one-shot effect; `volume` (0..1) is its level in the mix.
    void PlayEffect(const Sound& sound, float volume = 1.0f);
    // The same for a scene file's sound field; nothing when it is empty.
    void PlayEffect(const SoundRef& sound, float volume = 1.0f);
    // Plays `sound` as the music, looping, fading in over `fadeInSeconds` (and
    // the music before it out over the same time). The same sound again does nothing.
    // The sound is kept alive while it is the music.
    void PlayMusic(std::shared_ptr<const Sound> sound, float fadeInSeconds = 0.0f,
                   float volume = 1.0f);
    // Fades the music out over `fadeOutSeconds` (0: stops at once). Nothing when none plays.
    void StopMusic(float fadeOutSeconds = 0.0f);
    // The music playing (or fading in), null for none.
    const Sound* Music() const { return _music.get(); }

    // A slider value, 0..1 (clamped; NaN is ignored). The gain is its square,
    // so 0.5 sounds about half as loud.
    float Volume(AudioBus bus) const { return _volumes[static_cast<int>(bus)]; }
    void SetVolume(AudioBus bus, float volume);
    // Everything silent (effects and music).
    bool Muted() const { return _muted; }
    void SetMuted(bool muted);
    // The effects alone silent (the player's "sound off"); started effects are still traced.
    bool EffectsMuted() const { return _effectsMuted; }
    void SetEffectsMuted(bool muted) { _effectsMuted = muted; }
    // The music alone silent (the player's "music off"); it keeps its place and comes back.
    bool MusicMuted() const { return _musicMuted; }
    void SetMusicMuted(bool muted);
    // The gain an effect of `volume` gets now (0 while muted).
    float EffectGain(float volume = 1.0f) const;

    // A fixed cue of the game (a feedback sound, the button press), loaded once
    // through `assets` and kept for the run; null when the content has no such
    // sound (logged once, at level warn, unless `optional`).
    const Sound* Cue(std::string_view contentPath, Assets& assets, bool optional = false);
    // Plays the button-press cue, when the content has one.
    void PlayButtonPress(Assets& assets);

    // The platform layer's output (null: silent). The output must outlive its use here.
    void SetOutput(AudioOutput* output);
    bool HasOutput() const { return _output != nullptr; }
    // The platform layer found no way to play sound: logs `why` once.
    void ReportSilence(const std::string& why);
    // After a frame's work: a frame that started a sound with no output to
    // play it logs the silence (once a run). Checked at the end of the frame,
    // not at the play, so sounds of the first scene's load wait for the window's
    // output to attach.
    void EndFrame();
    // Effects started since the runtime began (heard or not).
    int EffectsStarted() const { return _effectsStarted; }

private:
    void LogSilenceOnce();
    void StartMusicOutput();
    float MusicGain() const;
    void ApplyMaster();

    Log& _log;
    Trace& _trace;
    AudioOutput* _output = nullptr;
    std::array<float, 3> _volumes{kDefaultMasterVolume, kDefaultEffectsVolume, kDefaultMusicVolume};
    bool _muted = false;
    bool _effectsMuted = false;
    bool _musicMuted = false;
    bool _silenceLogged = false;
    const std::string _silenceLine =
        "audio: no sound output in this run (headless, or no sound device); the game plays on "
        "without sound";
    bool _playedSilently = false;
    bool _musicWaitsForSamples = false;  // the output starts it once they are read
    std::shared_ptr<const Sound> _music;
    float _musicVolume = 1.0f;
    float _musicFadeIn = 0.0f;
    int _effectsStarted = 0;
    std::map<std::string, std::shared_ptr<const Sound>, std::less<>>
        _cues;  // null: not in the content
};

const char* AudioBusName(AudioBus bus);

}  // namespace engine
