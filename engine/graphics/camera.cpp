#include "engine/graphics/camera.h"

#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {

Camera* Camera::Main(Runtime& runtime) {
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.KeptScene()})
        for (Camera* c : scene->FindAll<Camera>())
            if (c->isMain && c->IsActiveAndEnabled()) return c;
    return nullptr;
}

}  // namespace engine
