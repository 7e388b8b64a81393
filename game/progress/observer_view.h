#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/scene/asset_fields.h"
#include "engine/ui/widgets.h"
#include "game/progress/observer_data.h"

namespace Tidyrow::Scripts::Observer {

// One counter of a zone's panel: the kind's icon and "delivered/required".
class ObserverView : public engine::Behaviour {
public:
    engine::Image* icon = nullptr;
    engine::Text* counterText = nullptr;

    static void Describe(engine::Fields<ObserverView>& f) {
        f.Add("icon", &ObserverView::icon).Required().About("shows the kind's icon");
        f.Add("counterText", &ObserverView::counterText)
            .Required()
            .About("shows the count, delivered / needed");
    }

    // Shows `observerData` from now on; its text follows every raise of the counter.
    void Init(const engine::PicturePath& sprite, std::shared_ptr<ObserverData> observerData);

    const ObserverData* Counter() const { return _observerData.get(); }

protected:
    void OnDestroy() override;

private:
    void UpdateText();

    std::shared_ptr<ObserverData> _observerData;
    // Which binding of the counter is this view's, so leaving clears only our own callback.
    std::shared_ptr<bool> _alive;
};

}  // namespace Tidyrow::Scripts::Observer
