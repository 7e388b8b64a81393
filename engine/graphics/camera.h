// The camera component: where the view is drawn from. Data only; the windowed
// renderer reads it. The world is left-handed, the camera looks along its +z
// with +x to the right of the picture and +y up.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

class Scene;

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;      // metres
    float farClip = 500.0f;     // metres
    bool isMain = true;         // the scene's main camera
    // Background; alpha 0 (the default) uses the scene's clear colour.
    Color clearColor{0.0f, 0.0f, 0.0f, 0.0f};

    ~Camera() override;
    static void Describe(Fields<Camera>& f) {
        f.Add("fieldOfView", &Camera::fieldOfView)
            .About("vertical view angle in degrees")
            .Add("nearClip", &Camera::nearClip)
            .About("metres from the camera where drawing starts; nearer is cut off")
            .Add("farClip", &Camera::farClip)
            .About("metres from the camera where drawing ends")
            .Add("isMain", &Camera::isMain)
            .About("the scene's main camera, the one the game draws from and follows with")
            .Add("clearColor", &Camera::clearColor)
            .About("background colour; alpha 0 (the default) uses the scene's own");
    }

    // The first enabled main camera of the active scene, then of the kept-alive
    // scene; null when none. Cheap: reads the live camera list.
    static Camera* Main(class Services& runtime);

    // World to camera space (the object's pose without its scale).
    Mat4 ViewMatrix() const;
    // Camera space to clip space for a picture `aspect` = width / height wide;
    // depth in [-1, 1] from the near to the far clip plane (GL convention).
    Mat4 ProjectionMatrix(float aspect) const;
    // The colour behind everything for a camera in `scene`.
    Color BackgroundColor(const Scene& scene) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    int _registrySlot = -1;
};

}  // namespace engine
