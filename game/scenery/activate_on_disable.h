#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/handle.h"

namespace Tidyrow::Scripts::Environment {

// Switches another object on when its own object is switched off (not when a
// parent is, nor when the scene is torn down).
class ActivateOnDisable : public engine::Behaviour {
public:
    engine::SceneObject* toActivate = nullptr;  // may be left empty

    static void Describe(engine::Fields<ActivateOnDisable>& f) {
        f.Add("toActivate", &ActivateOnDisable::toActivate)
            .About("the object switched on when this one is switched off; empty does nothing");
    }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    engine::ObjectHandle _toActivate;  // tells whether it still exists
};

}  // namespace Tidyrow::Scripts::Environment
