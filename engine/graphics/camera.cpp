/*
 * Turns a camera component's pose and lens settings into matrices and finds the camera to draw
 * from. Enabling puts the component in the registry's camera list and disabling takes it out, and
 * Main searches that list.
 */
#include "engine/graphics/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(Camera);

Camera::~Camera() {
    // A slot of 0 or more means the registry still points here, so the entry must go before the
    // memory does. In a destructor this call runs Camera's own OnDisable.
    if (_registrySlot >= 0) OnDisable();
}

Camera* Camera::Main(Services& runtime) {
    // The scene is the outer loop, so a main camera in the active scene wins even over a
    // kept-scene one enabled earlier.
    for (Scene* scene : {&runtime.ActiveScene(), &runtime.KeptScene()})
        for (Camera* c : runtime.Get<GraphicsRegistry>().Cameras())
            if (c->isMain && &c->Object().GetScene() == scene) return c;
    return nullptr;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    const Mat4 pose = glm::translate(Mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    return glm::inverse(pose);
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    const float fov = std::clamp(fieldOfView, 1.0f, 179.0f) * kDegToRad;
    const float nearPlane = std::max(nearClip, 0.001f);
    // Keeps the depth range from collapsing: near 0.3 with far 0.1 gives a far plane of 0.3003.
    const float farPlane = std::max(farClip, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0.0f ? aspect : 1.0f, nearPlane, farPlane);
}

Color Camera::BackgroundColor(const Scene& scene) const {
    return clearColor.a > 0.0f ? clearColor : scene.Settings().clearColor;
}

void Camera::OnEnable() {
    GetServices().Get<GraphicsRegistry>()._cameras.Add(*this, _registrySlot);
}

void Camera::OnDisable() {
    GetServices().Get<GraphicsRegistry>()._cameras.Remove(*this, _registrySlot);
}

}  // namespace engine
