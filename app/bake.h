// `tidyrow bake`: the navigation mesh of every scene in the build list (or of
// the given scene files), built and stored beside its scene. The build runs it
// whenever content changes; a designer may run it after editing a scene.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/runtime/runtime.h"

namespace app {

// Bakes each scene whose stored mesh is missing or stale and leaves the others
// as they are. One line per scene on `out`; returns the exit code (0, or 1 when
// a scene could not be read or its mesh not built or written).
int RunBake(const engine::RuntimeOptions& options, const std::vector<std::string>& files,
            std::ostream& out);

}  // namespace app
