#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Observer {

// The counter of one zone of the plot. Only what its placeholders call exists
// so far; the counters, their views and the zone's reports come with the
// level progress.
class CollectablesObserver : public engine::Behaviour {
public:
    std::vector<Environment::PlaceHolder*> zonePlaceHolders;  // the zone's placeholders

    // One item of `type` was delivered to one of this zone's placeholders.
    void AddCollectableByType(Collectables::CollectableTypes type) { (void)type; }
};

}  // namespace Tidyrow::Scripts::Observer
