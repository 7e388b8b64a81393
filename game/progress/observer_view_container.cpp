/*
 * Fills a zone's panel by copying the view template once per counter and binding each copy to its
 * counter, which the view shares from then on. A faulty template or icon table is logged and the
 * loop goes on.
 */
#include "game/progress/observer_view_container.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "game/progress/observer_view.h"

namespace Tidyrow::Scripts::Observer {

TIDYROW_COMPONENT(ObserverViewContainer);

void ObserverViewContainer::Init(const std::vector<std::shared_ptr<ObserverData>>& observerData) {
    engine::Log& log = GetRuntime().GetLog();
    for (const auto& counter : observerData) {
        engine::SceneObject& copy = engine::Instantiate(GetRuntime(), *observerView, parent);
        auto* view = copy.GetComponent<ObserverView>();
        if (!view) {
            log.Error(
                "panel '{}': the view template {} has no ObserverView on its root: the {} counter "
                "is not shown",
                Object().Name(), observerView.path,
                Collectables::CollectableTypeName(counter->Type));
            // The copy stays in the scene but is not listed, so later views move up one place in
            // Views.
            continue;
        }
        if (!propsIconsSo->HasType(counter->Type))
            log.Error(
                "panel '{}': the icon table {} has no icon for {}: its counter shows no picture",
                Object().Name(), propsIconsSo.path,
                Collectables::CollectableTypeName(counter->Type));
        // Runs without an icon too: the lookup then gives an empty path and the count still shows.
        view->Init(propsIconsSo->GetSpriteByType(counter->Type), counter);
        _views.push_back(view);
    }
}

}  // namespace Tidyrow::Scripts::Observer
