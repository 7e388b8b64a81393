#pragma once

#include "engine/core/event.h"
#include "game/collectables/collectable.h"

namespace Tidyrow::Scripts::Collectables {

// A prop. Only its event exists so far; the props themselves come with the
// props spawner.
class CollectableProps : public Collectable {
public:
    // A decoration box was picked up and opened into the decoration of this index.
    static inline engine::Event<int> OnCollectedDecorProps;
};

}  // namespace Tidyrow::Scripts::Collectables
