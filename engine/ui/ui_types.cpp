/*
 * Adds the six widget component types to the global registry, where they can be found by the names
 * given here.
 */
#include "engine/scene/engine_types.h"
#include "engine/ui/widgets.h"

namespace engine {

void RegisterUiTypes() {
    auto& r = ComponentRegistry::Global();
    r.Register<Canvas>("Canvas");
    r.Register<UiRect>("UiRect");
    r.Register<Text>("Text");
    r.Register<Image>("Image");
    r.Register<ProgressBar>("ProgressBar");
    r.Register<Button>("Button");
}

}  // namespace engine
