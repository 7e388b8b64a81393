#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/scene_object.h"

namespace Tidyrow::Scripts::Upgrades {

// The shop's spot on the plot: a trigger volume that shows the upgrade panel
// while a body stands in it. Nothing is counted: the first body to leave
// hides the panel.
class UpgradeDetection : public engine::Behaviour {
public:
    engine::SceneObject* upgradeView = nullptr;

    static void Describe(engine::Fields<UpgradeDetection>& f) {
        f.Add("upgradeView", &UpgradeDetection::upgradeView)
            .Required()
            .About("the upgrade panel shown while the hero stands on the pad");
    }

protected:
    void OnTriggerEnter(engine::Collider&) override { upgradeView->SetActive(true); }
    void OnTriggerExit(engine::Collider&) override { upgradeView->SetActive(false); }
};

}  // namespace Tidyrow::Scripts::Upgrades
