#include "game/progress/observer_view.h"

#include <string>

namespace Tidyrow::Scripts::Observer {

TIDYROW_COMPONENT(ObserverView);

void ObserverView::Init(const engine::PicturePath& sprite,
                        std::shared_ptr<ObserverData> observerData) {
    _observerData = std::move(observerData);
    icon->sprite = sprite.path;
    UpdateText();
    // The counter may outlive this view (a scene unloading in any order): the
    // callback checks the view is still there before it writes.
    _alive = std::make_shared<bool>(true);
    _observerData->OnUpdateText = [this, alive = std::weak_ptr<bool>(_alive)] {
        if (!alive.expired()) UpdateText();
    };
}

void ObserverView::OnDestroy() {
    _alive.reset();
}

void ObserverView::UpdateText() {
    counterText->SetText(std::to_string(_observerData->currentValue) + "/" +
                         std::to_string(_observerData->maxValue));
}

}  // namespace Tidyrow::Scripts::Observer
