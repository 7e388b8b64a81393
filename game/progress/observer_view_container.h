#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/scene/asset_fields.h"
#include "engine/scene/template.h"
#include "game/progress/observer_data.h"
#include "game/progress/props_icons_so.h"

namespace Tidyrow::Scripts::Observer {

class ObserverView;

// A zone's panel: one view per counter of the zone, made from a template view
// under `parent`, each with its kind's icon from the table.
class ObserverViewContainer : public engine::Behaviour {
public:
    engine::DataRef<PropsIconsSO> propsIconsSo;
    engine::Transform* parent = nullptr;  // the node the views are made under
    engine::TemplateRef observerView;     // a template whose root carries an ObserverView

    static void Describe(engine::Fields<ObserverViewContainer>& f) {
        f.Add("propsIconsSo", &ObserverViewContainer::propsIconsSo)
            .Required()
            .About("the icon table, a data file naming a picture per kind");
        f.Add("parent", &ObserverViewContainer::parent)
            .Required()
            .About("the panel under which a view is made per counter");
        f.Add("observerView", &ObserverViewContainer::observerView)
            .Required()
            .About("the counter view template copied once per kind");
    }

    // Called once by the zone's observer before its first frame.
    void Init(const std::vector<std::shared_ptr<ObserverData>>& observerData);

    // The views made so far, in the order of the counters.
    const std::vector<ObserverView*>& Views() const { return _views; }

private:
    std::vector<ObserverView*> _views;
};

}  // namespace Tidyrow::Scripts::Observer
