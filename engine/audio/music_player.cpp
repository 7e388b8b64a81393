/*
 * Ties one sound to the component's live state: going live starts it as the music, and going dead
 * fades it out only while it is still the current music.
 */
#include "engine/audio/music_player.h"

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"

namespace engine {

TIDYROW_COMPONENT(MusicPlayer);

void MusicPlayer::Describe(Fields<MusicPlayer>& f) {
    f.Add("sound", &MusicPlayer::sound).Required();
    f.Add("volume", &MusicPlayer::volume);
    f.Add("fadeInSeconds", &MusicPlayer::fadeInSeconds);
    f.Add("fadeOutSeconds", &MusicPlayer::fadeOutSeconds);
}

void MusicPlayer::OnEnable() {
    if (!sound) return;
    GetRuntime().GetAudio().PlayMusic(sound.asset, fadeInSeconds, volume);
}

void MusicPlayer::OnDisable() {
    // Another player may have taken over the music since: leave it playing.
    Audio& audio = GetRuntime().GetAudio();
    // The match is by Sound address, not by path.
    if (sound && audio.Music() == sound.Get()) audio.StopMusic(fadeOutSeconds);
}

}  // namespace engine
