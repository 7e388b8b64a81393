#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Scenes {

// Loads a scene by build index for any control bound to it.
class SceneSelector : public engine::Behaviour {
public:
    // Replaces the current scene with build scene `index` (an index outside the
    // build is logged and the scene stays).
    void LoadScene(int index);

    static void Describe(engine::Fields<SceneSelector>& f) {
        f.Operation("LoadScene", &SceneSelector::LoadScene);
    }
};

}  // namespace Tidyrow::Scripts::Scenes
