// Plays a sound as the level's music while its object is active: fades it in
// when it goes live and out when it leaves (a scene change), so each level
// names its music in its scene file.
#pragma once

#include "engine/audio/sound.h"
#include "engine/core/behaviour.h"

namespace engine {

class MusicPlayer : public Behaviour {
public:
    SoundRef sound;               // designer-set, required
    float volume = 1.0f;          // its level under the music volume, 0..1
    float fadeInSeconds = 1.0f;   // seconds, ≥ 0
    float fadeOutSeconds = 0.5f;  // seconds, ≥ 0

    static void Describe(Fields<MusicPlayer>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
