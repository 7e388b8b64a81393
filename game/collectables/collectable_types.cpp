/*
 * Looks a kind up in the kNames table; a number that is not listed gives "?".
 */
#include "game/collectables/collectable_types.h"

namespace Tidyrow::Scripts::Collectables {

const char* CollectableTypeName(CollectableTypes type) {
    for (const auto& [value, name] : engine::EnumNames<CollectableTypes>::kNames)
        if (value == type) return name;
    return "?";
}

}  // namespace Tidyrow::Scripts::Collectables
