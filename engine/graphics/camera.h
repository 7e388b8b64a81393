// The camera component: where the view is drawn from. Data only; the windowed
// renderer reads it. The world is left-handed, the camera looks along +z.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/fields.h"

namespace engine {

class Scene;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;      // metres
    float farClip = 500.0f;     // metres
    bool isMain = true;         // the scene's main camera

    static void Describe(Fields<Camera>& f) {
        f.Add("fieldOfView", &Camera::fieldOfView)
            .Add("nearClip", &Camera::nearClip)
            .Add("farClip", &Camera::farClip)
            .Add("isMain", &Camera::isMain);
    }

    // The first enabled main camera of the active scene, then of the kept-alive
    // scene; null when none (a search: cache the result).
    static Camera* Main(class Runtime& runtime);
};

}  // namespace engine
