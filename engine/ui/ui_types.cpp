#include "engine/scene/engine_types.h"

namespace engine {

void RegisterUiTypes() {}

}  // namespace engine
