#pragma once

#include "engine/core/event.h"

namespace Tidyrow::Scripts::Observer {

// The level's progress. Only its end event exists so far; the stages come
// with the level progress itself.
class LevelProgress {
public:
    // Raised once, at the level's last stage.
    static inline engine::Event<> OnLevelFinished;
};

}  // namespace Tidyrow::Scripts::Observer
