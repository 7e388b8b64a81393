/*
 * Has just the component macro, as the class is defined inline in its header.
 */
#include "game/collectables/collectable_on_hand_scale.h"

namespace Tidyrow::Scripts::Collectables {

TIDYROW_COMPONENT(CollectableOnHandScale);

}  // namespace Tidyrow::Scripts::Collectables
