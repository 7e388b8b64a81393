#pragma once

#include "engine/core/event.h"
#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Observer {

// The level's progress. Only its events exist so far: items and zones report
// to them now, and the stages that answer come with the level progress itself.
class LevelProgress {
public:
    using CollectableTypes = Collectables::CollectableTypes;

    // Before the first frame: each trash item adds (1, its kind), each zone
    // placeholder (its required count, its kind) to the level's total.
    static inline engine::Event<int, CollectableTypes> OnIncreaseItemsAmount;
    // A piece of trash was picked up.
    static inline engine::Event<> OnItemCollect;
    // A piece of trash was sold, or a prop set down, with the item's kind.
    static inline engine::Event<CollectableTypes> OnIncreaseItemUseAmount;
    // Raised at the second stage: the stack's capacity changes.
    static inline engine::Event<int> OnChangeInventoryCapacity;
    // Raised once, at the level's last stage.
    static inline engine::Event<> OnLevelFinished;
};

}  // namespace Tidyrow::Scripts::Observer
