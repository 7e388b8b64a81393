// The game's feedback moments: a small confirmation (pick-up, hand-over, a
// finished placeholder) is light, a finished group medium, the end of a level
// heavy. One call plays the moment everywhere the player can feel or hear it.
#pragma once

#include "engine/platform/haptics.h"

namespace engine {
class Runtime;
}  // namespace engine

namespace game {

// Plays the haptic impact of the moment.
void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact);

}  // namespace game
