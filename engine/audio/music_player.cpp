/*
 * Hands a track to the Audio service when enabled and asks for a fade-out when disabled. The track
 * is settled earlier, while the scene's fields are read: with byScene on, the reader looks for a
 * file named after the scene and loads it into _sceneTrack, which Track() then prefers over sound.
 */
#include "engine/audio/music_player.h"

#include <filesystem>
#include <system_error>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/services.h"

namespace engine {

TIDYROW_COMPONENT(MusicPlayer);

// Folders and the last extension are dropped, so "scenes/world/plot3.json" also gives
// "sounds/music_plot3.ogg", and scenes with the same file name in different folders share a track.
std::string MusicPlayer::SceneTrackPath(const std::string& scenePath) {
    return "sounds/music_" + std::filesystem::path(scenePath).stem().string() + ".ogg";
}

void MusicPlayer::Describe(Fields<MusicPlayer>& f) {
    f.Add("sound", &MusicPlayer::sound)
        .Required()
        .About(
            "the music, a sound file inside content/ (with byScene: played where the scene has "
            "no track of its own)");
    f.AddCustom("byScene", "bool",
                [](MusicPlayer& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_boolean()) return ctx.Error("expected a bool");
                    m.byScene = v.get<bool>();
                    if (!m.byScene) return;
                    // The scene's own track is optional: a level without one plays `sound`.
                    const std::string path = SceneTrackPath(ctx.ScenePath());
                    std::string whyNot;
                    const auto file = ctx.GetAssets().Resolve(path, whyNot);
                    std::error_code ec;
                    // The file is tested first so that a missing track leaves _sceneTrack empty
                    // without an error. With the error_code argument, a failed check counts as no
                    // file instead of throwing.
                    if (file && std::filesystem::is_regular_file(*file, ec))
                        FieldTraits<SoundRef>::Read(m._sceneTrack, Json(path), ctx);
                })
        .Writes([](const MusicPlayer& m) -> Json { return m.byScene; })
        .About(
            "play the scene's own track, sounds/music_<scene file name>.ogg, when the content "
            "has it (a template every level names gives each level its music)");
    f.Add("volume", &MusicPlayer::volume)
        .About("its level under the player's music volume, 0 (silent) to 1");
    f.Add("fadeInSeconds", &MusicPlayer::fadeInSeconds)
        .About("seconds the music takes to rise when the level starts; 0 starts at full volume");
    f.Add("fadeOutSeconds", &MusicPlayer::fadeOutSeconds)
        .About("seconds the music takes to fade when the level ends; 0 stops it at once");
}

void MusicPlayer::OnEnable() {
    // With no track set, the call is skipped and music already playing goes on.
    if (const SoundRef& track = Track())
        GetServices().Get<Audio>().PlayMusic(track.asset, fadeInSeconds, volume);
}

void MusicPlayer::OnDisable() {
    // Another player may have taken over the music since: leave it playing.
    Audio& audio = GetServices().Get<Audio>();
    const SoundRef& track = Track();
    if (track && audio.Music() == track.Get()) audio.StopMusic(fadeOutSeconds);
}

}  // namespace engine
