#include "engine/audio/music_player.h"

#include "engine/audio/audio.h"
#include "engine/core/services.h"

namespace engine {

TIDYROW_COMPONENT(MusicPlayer);

void MusicPlayer::Describe(Fields<MusicPlayer>& f) {
    f.Add("sound", &MusicPlayer::sound).Required().About("the music, a sound file inside content/");
    f.Add("volume", &MusicPlayer::volume)
        .About("its level under the player's music volume, 0 (silent) to 1");
    f.Add("fadeInSeconds", &MusicPlayer::fadeInSeconds)
        .About("seconds the music takes to rise when the level starts; 0 starts at full volume");
    f.Add("fadeOutSeconds", &MusicPlayer::fadeOutSeconds)
        .About("seconds the music takes to fade when the level ends; 0 stops it at once");
}

void MusicPlayer::OnEnable() {
    if (!sound) return;
    GetServices().Get<Audio>().PlayMusic(sound.asset, fadeInSeconds, volume);
}

void MusicPlayer::OnDisable() {
    // Another player may have taken over the music since: leave it playing.
    Audio& audio = GetServices().Get<Audio>();
    if (sound && audio.Music() == sound.Get()) audio.StopMusic(fadeOutSeconds);
}

}  // namespace engine
