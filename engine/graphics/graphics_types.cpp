#include "engine/graphics/camera.h"
#include "engine/scene/engine_types.h"

namespace engine {

void RegisterGraphicsTypes() {
    auto& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
}

}  // namespace engine
