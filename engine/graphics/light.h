// Lights of the plot. The first enabled directional light with `shadows` on is
// the sun and casts the one shadow map; other lights add colour without
// shadows. A light shines along its object's forward (+z) axis.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

enum class LightType { Directional, Spot, Point };
template <>
struct EnumNames<LightType> {
    static constexpr std::pair<LightType, const char*> kNames[] = {
        {LightType::Directional, "Directional"},
        {LightType::Spot, "Spot"},
        {LightType::Point, "Point"}};
};

class Light : public Component {
public:
    LightType type = LightType::Directional;  // "lightType" in scene files
    Color color{1.0f, 0.96f, 0.88f, 1.0f};    // as seen on screen (sRGB)
    float intensity = 1.0f;                   // multiplies the colour; 0 is off
    float range = 10.0f;                      // spot and point: metres to where the light fades out
    float spotAngle = 30.0f;                  // spot: full angle of the cone, degrees
    bool shadows = true;                      // directional only: may be the shadow-casting sun

    ~Light() override;
    static void Describe(Fields<Light>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    template <class, bool>
    friend class LiveList;
    int _registrySlot = -1;
};

}  // namespace engine
