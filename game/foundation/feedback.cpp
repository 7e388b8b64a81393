#include "game/foundation/feedback.h"

#include "engine/core/runtime.h"

namespace game {

void PlayFeedback(engine::Runtime& runtime, engine::HapticImpact impact) { runtime.GetHaptics().Play(impact); }

}  // namespace game
