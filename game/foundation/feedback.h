// The game's feedback moments: a small confirmation (pick-up, hand-over, a
// finished placeholder) is light, a finished group medium, the end of a level
// heavy. One call plays the moment everywhere the player can feel or hear it:
// the haptic impact and the moment's sound.
#pragma once

#include "engine/platform/haptics.h"

namespace engine {
class Runtime;
}  // namespace engine

namespace game {

// The game's own sounds (content/sounds/, made by the build's synthesiser).
enum class FeedbackSound {
    PickUp,        // light: an item picked up
    Sale,          // a hand-over or sale: a coin
    ZoneFinished,  // medium: a zone is done
    LevelEnd,      // heavy: a little fanfare
    Button,        // a button press
    Upgrade,       // an upgrade bought
};

// The file of a sound, inside content/.
const char* FeedbackSoundPath(FeedbackSound sound);
// The sound a moment of each impact plays: light a pick-up, medium a finished
// zone, heavy the level-end fanfare.
FeedbackSound SoundOf(engine::HapticImpact impact);

// Plays the haptic impact of the moment and its sound.
void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact);
// The same haptic with a sound of the moment's own (a sale's coin over a light tick).
void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact, FeedbackSound sound);
// A sound with no haptic (an upgrade bought).
void PlayFeedbackSound(engine::Runtime& runtime, FeedbackSound sound);

}  // namespace game
