#include "engine/scene/engine_types.h"

namespace engine {

void RegisterPhysicsTypes() {}

}  // namespace engine
