// The windowed game's sound: SDL_mixer on the default device. Effects share
// kEffectChannels channels (the oldest gives way when all are busy); music
// plays on two channels of its own so a new track fades in while the old one
// fades out. Each sound is converted to the device's format once, at its first
// play, and kept until the device closes. No device: one log line, silence.
// Windowed build only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace engine {

class SdlAudio : public AudioOutput {
public:
    static constexpr int kEffectChannels = 14;
    static constexpr int kSampleRate = 44100;
    // Frames per mixing block: about 12 ms of latency at 44.1 kHz.
    static constexpr int kBlockFrames = 512;

    // Opens the device and attaches itself to `audio`; without a device it
    // reports the silence to `audio` and plays nothing.
    explicit SdlAudio(Audio& audio);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool IsOpen() const { return _open; }

    void PlayEffect(const Sound& sound, float gain) override;
    void PlayMusic(const Sound& sound, float gain, float fadeInSeconds) override;
    void StopMusic(float fadeOutSeconds) override;
    void SetMusicGain(float gain) override;
    void SetMasterGain(float gain) override;

private:
    struct Converted {
        std::vector<uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* ChunkFor(const Sound& sound);

    Audio& _audio;
    bool _open = false;
    int _deviceRate = 0;
    uint16_t _deviceFormat = 0;
    int _deviceChannels = 0;
    int _musicChannel = 0;  // 0 or 1: the channel of the music playing now
    float _musicGain = 1.0f;
    std::unordered_map<uint64_t, Converted> _converted;  // by Sound::Id
};

}  // namespace engine
