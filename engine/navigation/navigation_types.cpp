#include "engine/scene/engine_types.h"

namespace engine {

void RegisterNavigationTypes() {}

}  // namespace engine
