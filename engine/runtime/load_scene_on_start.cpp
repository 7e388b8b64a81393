/*
 * Start begins the load and keeps its shared handle, which Update then polls to move the bar.
 */
#include "engine/runtime/load_scene_on_start.h"

#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"

namespace engine {

TIDYROW_COMPONENT(LoadSceneOnStart);

void LoadSceneOnStart::Start() {
    _load = GetRuntime().Scenes().LoadSceneAsync(buildIndex);
}

void LoadSceneOnStart::Update() {
    // Without a bar the load still runs, just unshown.
    if (_load && progressBar) progressBar->SetValue(_load->Progress());
}

}  // namespace engine
