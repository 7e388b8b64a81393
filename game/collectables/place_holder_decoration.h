#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Environment {

// Marks a decoration spot in the scene; nothing looks for it.
class PlaceHolderDecoration : public engine::Behaviour {
public:
    static void Describe(engine::Fields<PlaceHolderDecoration>&) {}
};

}  // namespace Tidyrow::Scripts::Environment
