#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Environment {

// Turns its object once, before its first frame, to face the game's fixed
// camera (a set rotation; it does not follow the camera).
class LookAtCamera : public engine::Behaviour {
public:
    static void Describe(engine::Fields<LookAtCamera>&) {}

protected:
    void Start() override;
};

}  // namespace Tidyrow::Scripts::Environment
