/*
 * Turns play requests and the player's settings into gains for the attached output, and keeps
 * enough state to work without one. A sound started with no output sets _playedSilently, which
 * EndFrame turns into a log line. The current track stays in _music with its level and fade, so
 * StartMusicOutput can run from PlayMusic, from SetOutput or, when samples come late, from
 * EndFrame. The master gain goes to the output separately from the effect and music gains.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/sound.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

namespace engine {

namespace {

// Slider to gain: a square law is close to how loud people hear it.
float Curve(float volume) {
    return volume * volume;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

const char* AudioBusName(AudioBus bus) {
    switch (bus) {
        case AudioBus::Master:
            return "master";
        case AudioBus::Effects:
            return "effects";
        case AudioBus::Music:
            return "music";
    }
    return "master";
}

Audio::Audio(Log& log, Trace& trace) : _log(log), _trace(trace) {}

Audio::~Audio() = default;

void Audio::PlayEffect(const Sound& sound, float volume) {
    // Clamping would let NaN through, so it becomes silence first.
    volume = std::isnan(volume) ? 0.0f : Clamp01(volume);
    ++_effectsStarted;
    if (_trace.Active())
        _trace.Record("sound", {{"sound", sound.Path()},
                                {"bus", "effects"},
                                {"volume", TraceNumber(volume)},
                                {"gain", TraceNumber(EffectGain(volume))}});
    if (!_output) {
        _playedSilently = true;
        return;
    }
    if (_effectsMuted) return;
    // Master is left out because the output applies it over everything. With master 0.5, effects 1
    // and volume 0.8, the output gets 0.8 here, while the trace shows 0.25 * 1 * 0.8 = 0.2.
    _output->PlayEffect(sound, Curve(Volume(AudioBus::Effects)) * volume);
}

void Audio::PlayEffect(const SoundRef& sound, float volume) {
    if (sound) PlayEffect(*sound, volume);
}

void Audio::PlayMusic(std::shared_ptr<const Sound> sound, float fadeInSeconds, float volume) {
    // Asking again for the current track ends here, so its level and fade stay as first given and
    // nothing is traced.
    if (!sound || _music == sound) return;
    fadeInSeconds = std::isfinite(fadeInSeconds) ? std::max(fadeInSeconds, 0.0f) : 0.0f;
    _musicVolume = std::isnan(volume) ? 0.0f : Clamp01(volume);
    _music = std::move(sound);
    _musicFadeIn = fadeInSeconds;
    if (_trace.Active())
        _trace.Record(
            "music",
            {{"action", "play"}, {"sound", _music->Path()}, {"fade", TraceNumber(fadeInSeconds)}});
    // Without an output the music is remembered: one attached later (the
    // window's mixer opens after the first scene has loaded) starts it.
    if (!_output) {
        _playedSilently = true;
        return;
    }
    StartMusicOutput();
}

// Needs both _output and _music, which each caller has made sure of. It can run more than once for
// a track, so the level and fade come from members, not arguments.
void Audio::StartMusicOutput() {
    // Samples still being read: the output starts the music at the end of the
    // frame that has them, so no frame waits for the disk.
    _musicWaitsForSamples = !_music->SamplesReady();
    if (_musicWaitsForSamples) return;
    _output->PlayMusic(*_music, MusicGain(), _musicFadeIn);
}

void Audio::StopMusic(float fadeOutSeconds) {
    if (!_music) return;
    fadeOutSeconds = std::isfinite(fadeOutSeconds) ? std::max(fadeOutSeconds, 0.0f) : 0.0f;
    if (_trace.Active())
        _trace.Record(
            "music",
            {{"action", "stop"}, {"sound", _music->Path()}, {"fade", TraceNumber(fadeOutSeconds)}});
    _music.reset();
    // Cleared together with _music, because EndFrame reads _music when this flag is set.
    _musicWaitsForSamples = false;
    if (_output) _output->StopMusic(fadeOutSeconds);
}

void Audio::SetVolume(AudioBus bus, float volume) {
    if (std::isnan(volume)) return;
    _volumes[static_cast<int>(bus)] = Clamp01(volume);
    if (!_output) return;
    // The effects bus needs no call here: PlayEffect reads its volume for each new effect.
    if (bus == AudioBus::Master) ApplyMaster();
    if (bus == AudioBus::Music) _output->SetMusicGain(MusicGain());
}

void Audio::SetMuted(bool muted) {
    _muted = muted;
    if (_output) ApplyMaster();
}

void Audio::SetMusicMuted(bool muted) {
    _musicMuted = muted;
    if (_output) _output->SetMusicGain(MusicGain());
}

float Audio::EffectGain(float volume) const {
    if (_muted || _effectsMuted) return 0.0f;
    return Curve(Volume(AudioBus::Master)) * Curve(Volume(AudioBus::Effects)) * volume;
}

// With the music volume at 0.7 and a track level of 0.5 this gives 0.49 * 0.5 = 0.245. The general
// mute is not counted, since ApplyMaster handles it.
float Audio::MusicGain() const {
    if (_musicMuted) return 0.0f;
    return Curve(Volume(AudioBus::Music)) * _musicVolume;
}

void Audio::ApplyMaster() {
    _output->SetMasterGain(_muted ? 0.0f : Curve(Volume(AudioBus::Master)));
}

// A failed load is stored as null too, so a missing sound is looked up only once. The returned
// pointer stays valid because the map shares ownership and its entries are not removed.
const Sound* Audio::Cue(std::string_view contentPath, Assets& assets, bool optional) {
    if (auto it = _cues.find(contentPath); it != _cues.end()) return it->second.get();
    Problems problems;
    std::shared_ptr<const Sound> sound;
    // An optional cue the content does not have is no problem worth a line.
    std::string whyNot;
    const auto file = optional ? assets.Resolve(contentPath, whyNot) : std::nullopt;
    if (!optional || (file && std::filesystem::exists(*file)))
        sound = assets.Get<Sound>(contentPath, problems);
    if (!sound && !optional) {
        std::string why;
        for (const Problem& p : problems) why += (why.empty() ? "" : "; ") + p.ToString();
        _log.Warn("audio: the sound {} cannot be played: {}", contentPath,
                  why.empty() ? "it is not there" : why);
    } else if (!sound) {
        // An optional cue has problems to log only when its file exists but did not load.
        for (const Problem& p : problems) _log.Warn("audio: {}", p.ToString());
    }
    return _cues.emplace(std::string(contentPath), std::move(sound)).first->second.get();
}

void Audio::PlayButtonPress(Assets& assets) {
    if (const Sound* press = Cue(kButtonPressSound, assets, true)) PlayEffect(*press);
}

void Audio::SetOutput(AudioOutput* output) {
    _output = output;
    if (!_output) return;
    _silenceLogged = false;
    // Volumes and mutes set while no output was attached are sent before the music starts, so it
    // begins at the right level.
    ApplyMaster();
    _output->SetMusicGain(MusicGain());
    if (_music) StartMusicOutput();
}

void Audio::EndFrame() {
    if (_musicWaitsForSamples && _output && _music->SamplesReady()) StartMusicOutput();
    if (!_playedSilently) return;
    _playedSilently = false;
    // An output may have attached since the silent play, and then there is nothing to report.
    if (!_output) LogSilenceOnce();
}

void Audio::ReportSilence(const std::string& why) {
    if (_silenceLogged) return;
    // LogSilenceOnce checks the same flag, so a specific reason logged here takes the place of the
    // general line.
    _silenceLogged = true;
    _log.Info("audio: {}; the game plays on without sound", why);
}

void Audio::LogSilenceOnce() {
    if (_silenceLogged) return;
    _silenceLogged = true;
    // Written as made at start-up: the first silent play comes in a frame of
    // play (a pick-up), and formatting the line there would allocate.
    _log.Write(LogLevel::Info, _silenceLine);
}

}  // namespace engine
