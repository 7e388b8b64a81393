// Plays a sound as the level's music while its object is active: fades it in
// when it goes live and out when it leaves (a scene change). A level names its
// music in its scene file, or (`byScene`) has the track named after its scene,
// sounds/music_<scene>.ogg, so a template every level uses gives each its own.
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/behaviour.h"

namespace engine {

class MusicPlayer : public Behaviour {
public:
    SoundRef sound;               // designer-set, required: the track, or with byScene the fallback
    bool byScene = false;         // play sounds/music_<scene name>.ogg when the content has it
    float volume = 1.0f;          // its level under the music volume, 0..1
    float fadeInSeconds = 1.0f;   // seconds, ≥ 0
    float fadeOutSeconds = 0.5f;  // seconds, ≥ 0

    static void Describe(Fields<MusicPlayer>& f);

    // The track a scene of that content path has of its own: "scenes/plot3.json" plays
    // "sounds/music_plot3.ogg".
    static std::string SceneTrackPath(const std::string& scenePath);
    // What plays: the scene's own track when byScene found one, else `sound`.
    const SoundRef& Track() const { return _sceneTrack ? _sceneTrack : sound; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    SoundRef _sceneTrack;  // loaded with the scene, like `sound`
};

}  // namespace engine
