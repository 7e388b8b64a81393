#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Environment {

// Switches another object off each time it is activated.
class DeactivateOnEnable : public engine::Behaviour {
public:
    engine::SceneObject* toDectivate = nullptr;

    static void Describe(engine::Fields<DeactivateOnEnable>& f) {
        f.Add("toDectivate", &DeactivateOnEnable::toDectivate)
            .Required()
            .About("the object switched off when this one is switched on");
    }

protected:
    void OnEnable() override;
};

}  // namespace Tidyrow::Scripts::Environment
