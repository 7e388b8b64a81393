/*
 * Describes the light's fields by name and keeps the light in the runtime's live list while it is
 * enabled.
 */
#include "engine/graphics/light.h"

#include "engine/core/runtime.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(Light);

Light::~Light() {
    // Remove sets the slot back to -1, so a light that was already disabled skips this.
    if (_registrySlot >= 0) OnDisable();
}

void Light::Describe(Fields<Light>& f) {
    // "type" names the component itself in scene files.
    f.Add("lightType", &Light::type)
        .Add("color", &Light::color)
        .Add("intensity", &Light::intensity)
        .Add("range", &Light::range)
        .Add("spotAngle", &Light::spotAngle)
        .Add("shadows", &Light::shadows);
}

void Light::OnEnable() { GetRuntime().Graphics()._lights.Add(*this, _registrySlot); }

void Light::OnDisable() { GetRuntime().Graphics()._lights.Remove(*this, _registrySlot); }

}  // namespace engine
