#include "engine/audio/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/audio/sound.h"

namespace engine {

namespace {

constexpr int kMusicChannels = 2;
constexpr int kEffectsTag = 1;

int MixVolume(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

int Milliseconds(float seconds) {
    return static_cast<int>(std::lround(std::max(seconds, 0.0f) * 1000.0f));
}

// The ALSA library prints a dozen lines of its own to stderr when it finds no
// device; the game says it once, in its log. SDL loads the library at run time,
// so we reach it the same way (the same copy) and give it a handler that drops
// its lines. Nothing happens where the library is not installed.
#if !defined(__EMSCRIPTEN__)
void DropAlsaLine(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return false;
        auto setHandler =
            reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(&DropAlsaLine);
        // Kept loaded: the handler must stay while SDL uses the library.
        return setHandler != nullptr;
    }();
    (void)done;
}
#else
// The browser's sound has no such library.
void QuietAlsa() {}
#endif

}  // namespace

SdlAudio::SdlAudio(Audio& audio) : _audio(audio) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        _audio.ReportSilence(std::string("no sound device (") + SDL_GetError() + ")");
        return;
    }
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 2, kBlockFrames) != 0) {
        _audio.ReportSilence(std::string("no sound device (") + Mix_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    _deviceRate = frequency;
    _deviceFormat = format;
    _deviceChannels = channels;
    Mix_AllocateChannels(kMusicChannels + kEffectChannels);
    // The music's channels are never taken by an effect.
    Mix_ReserveChannels(kMusicChannels);
    Mix_GroupChannels(kMusicChannels, kMusicChannels + kEffectChannels - 1, kEffectsTag);
    _open = true;
    _audio.SetOutput(this);
}

SdlAudio::~SdlAudio() {
    if (!_open) return;
    _audio.SetOutput(nullptr);
    Mix_HaltChannel(-1);
    for (auto& [id, converted] : _converted) Mix_FreeChunk(converted.chunk);
    _converted.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::ChunkFor(const Sound& sound) {
    if (auto it = _converted.find(sound.Id()); it != _converted.end()) return it->second.chunk;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(sound.Channels()),
                          sound.SampleRate(), _deviceFormat, static_cast<Uint8>(_deviceChannels),
                          _deviceRate) < 0)
        return nullptr;
    Converted converted;
    const size_t bytes = sound.Samples().size() * sizeof(int16_t);
    converted.bytes.resize(bytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(converted.bytes.data(), sound.Samples().data(), bytes);
    cvt.buf = converted.bytes.data();
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return nullptr;
    converted.bytes.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes);
    // The chunk points into our buffer, which stays put while the map holds it.
    converted.chunk =
        Mix_QuickLoad_RAW(converted.bytes.data(), static_cast<Uint32>(converted.bytes.size()));
    if (!converted.chunk) return nullptr;
    return _converted.emplace(sound.Id(), std::move(converted)).first->second.chunk;
}

void SdlAudio::PlayEffect(const Sound& sound, float gain) {
    Mix_Chunk* chunk = ChunkFor(sound);
    if (!chunk) return;
    int channel = Mix_GroupAvailable(kEffectsTag);
    if (channel < 0) {
        // Every channel is busy: the oldest effect is nearly over, and gives way.
        channel = Mix_GroupOldest(kEffectsTag);
        if (channel < 0) return;
        Mix_HaltChannel(channel);
    }
    // The volume first: the channel is idle, so the mixer cannot hear the old one.
    Mix_Volume(channel, MixVolume(gain));
    Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudio::PlayMusic(const Sound& sound, float gain, float fadeInSeconds) {
    Mix_Chunk* chunk = ChunkFor(sound);
    if (!chunk) return;
    const int fadeMs = Milliseconds(fadeInSeconds);
    if (Mix_Playing(_musicChannel)) {
        if (fadeMs > 0) {
            Mix_FadeOutChannel(_musicChannel, fadeMs);
        } else {
            Mix_HaltChannel(_musicChannel);
        }
        _musicChannel = 1 - _musicChannel;
    }
    Mix_HaltChannel(_musicChannel);
    _musicGain = gain;
    Mix_Volume(_musicChannel, MixVolume(gain));
    if (fadeMs > 0) {
        Mix_FadeInChannel(_musicChannel, chunk, -1, fadeMs);
    } else {
        Mix_PlayChannel(_musicChannel, chunk, -1);
    }
}

void SdlAudio::StopMusic(float fadeOutSeconds) {
    const int fadeMs = Milliseconds(fadeOutSeconds);
    if (fadeMs > 0) {
        Mix_FadeOutChannel(_musicChannel, fadeMs);
    } else {
        Mix_HaltChannel(_musicChannel);
    }
}

void SdlAudio::SetMusicGain(float gain) {
    _musicGain = gain;
    if (Mix_FadingChannel(_musicChannel) == MIX_NO_FADING)
        Mix_Volume(_musicChannel, MixVolume(gain));
}

void SdlAudio::SetMasterGain(float gain) {
    Mix_MasterVolume(MixVolume(gain));
}

}  // namespace engine
