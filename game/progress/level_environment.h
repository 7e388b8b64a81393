#pragma once

#include "engine/core/event.h"

namespace Tidyrow::Scripts::Environment {

// The scenery of the level's stages. Only its event exists here: the level's
// progress raises it at every stage, and the scenery that answers swaps in
// the next stage's look.
class LevelEnvironment {
public:
    // Raised once per stage reached, always with true.
    static inline engine::Event<bool> OnEnvironmentActivate;
};

}  // namespace Tidyrow::Scripts::Environment
