/*
 * Calls each module's registration in turn, then registers LoadSceneOnStart itself; a static flag
 * makes every later call return without registering anything again.
 */
#include "engine/scene/engine_types.h"

#include "engine/scene/fields.h"
#include "engine/scene/load_scene_on_start.h"

namespace engine {

void RegisterEngineTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterGraphicsTypes();
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    RegisterAnimationTypes();
    RegisterUiTypes();
    ComponentRegistry::Global().Register<LoadSceneOnStart>("LoadSceneOnStart");
}

}  // namespace engine
