/*
 * Describes a light's editable fields and keeps the component in the registry's light list while
 * it is enabled. The slot number links the two: Add fills it, Remove resets it to -1.
 */
#include "engine/graphics/light.h"

#include "engine/core/services.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(Light);

Light::~Light() {
    // Destroying a light that is still listed would leave a dangling pointer in the registry.
    if (_registrySlot >= 0) OnDisable();
}

void Light::Describe(Fields<Light>& f) {
    // "type" names the component itself in scene files.
    f.Add("lightType", &Light::type)
        .About(
            "Directional shines everywhere along the object's forward axis (the sun); Spot a "
            "cone; Point all around")
        .Add("color", &Light::color)
        .About("the light's colour as seen on screen")
        .Add("intensity", &Light::intensity)
        .About("brightness multiplying the colour; 0 is off")
        .Add("range", &Light::range)
        .About("spot and point lights: metres to where the light fades out")
        .Add("spotAngle", &Light::spotAngle)
        .About("spot lights: full angle of the cone, in degrees")
        .Add("shadows", &Light::shadows)
        .About("directional lights: may be the sun that casts the shadows (the first such one is)");
}

void Light::OnEnable() {
    GetServices().Get<GraphicsRegistry>()._lights.Add(*this, _registrySlot);
}

void Light::OnDisable() {
    // The light list keeps its order, so Remove shifts later lights down and renumbers their
    // slots: taking out slot 0 of three turns slots 1 and 2 into 0 and 1.
    GetServices().Get<GraphicsRegistry>()._lights.Remove(*this, _registrySlot);
}

}  // namespace engine
