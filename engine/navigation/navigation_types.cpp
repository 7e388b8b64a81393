/*
 * Enters both navigation components in the global registry under the names given here as strings.
 */
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_static.h"
#include "engine/scene/engine_types.h"

namespace engine {

void RegisterNavigationTypes() {
    auto& r = ComponentRegistry::Global();
    r.Register<NavStatic>("NavStatic");
    r.Register<NavAgent>("NavAgent");
}

}  // namespace engine
