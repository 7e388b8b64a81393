#pragma once

#include "engine/core/event.h"

namespace Tidyrow::Scripts::Upgrades {

// The upgrade shop. Only its events exist so far; the shop itself comes with
// the upgrades.
class UpgradeMain {
public:
    // Raised on a speed purchase with the speed step (units per second).
    static inline engine::Event<float> OnPlayerSpeedUpgrade;
};

}  // namespace Tidyrow::Scripts::Upgrades
