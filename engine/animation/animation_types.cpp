#include "engine/scene/engine_types.h"

namespace engine {

void RegisterAnimationTypes() {}

}  // namespace engine
