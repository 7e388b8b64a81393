/*
 * Enters the graphics components in the global component registry under fixed names; this has to
 * run before anything looks them up there by name.
 */
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/scene/engine_types.h"

namespace engine {

void RegisterGraphicsTypes() {
    auto& r = ComponentRegistry::Global();
    r.Register<Camera>("Camera");
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<Light>("Light");
    r.Register<LineRenderer>("LineRenderer");
    r.Register<ParticleBurst>("ParticleBurst");
}

}  // namespace engine
