/*
 * Registers the component with the engine and adds no behaviour of its own.
 */
#include "game/scenery/tile_tool.h"

namespace Tidyrow::Scripts::Tools {

TIDYROW_COMPONENT(TileTool);

}  // namespace Tidyrow::Scripts::Tools
