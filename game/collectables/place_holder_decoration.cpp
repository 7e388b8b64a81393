/*
 * Registers the decoration spot marker as a component scenes can use.
 */
#include "game/collectables/place_holder_decoration.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(PlaceHolderDecoration);

}  // namespace Tidyrow::Scripts::Environment
