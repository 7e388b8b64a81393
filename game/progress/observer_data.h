#pragma once

#include <functional>

#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Observer {

// One counter of one kind of item: how many are required and how many have
// been delivered. Shared by reference between the zone that owns it and the
// view that shows it.
class ObserverData {
public:
    // Called after currentValue was raised; at most one, set by the view that shows the counter.
    std::function<void()> OnUpdateText;
    Collectables::CollectableTypes Type = Collectables::CollectableTypes::Any;
    int maxValue = 0;
    int currentValue = 0;
    bool IsMultiple = false;
};

}  // namespace Tidyrow::Scripts::Observer
