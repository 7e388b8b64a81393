#pragma once

#include "engine/core/scene_object.h"
#include "engine/tween/ease.h"
#include "game/checked_fields.h"
#include "game/collectables/place_holder.h"

namespace Tidyrow::Scripts::Environment {

// A pile that needs several deliveries; the last one swaps in its finished
// look, shrinks its counter away and switches the pile itself off.
class MultiplePlaceHolder : public PlaceHolder {
public:
    engine::SceneObject* observer = nullptr;     // the counter display above the pile
    engine::SceneObject* placeViewGO = nullptr;  // the finished look (outside this node)
    float animationTime = 1.0f;                  // seconds of the completion tweens
    engine::Ease aniamtionType = engine::Ease::InOutBounce;
    int resourcesNecessaryNumber = 0;

    int ResourcesNecessaryNumber() const { return resourcesNecessaryNumber; }
    int DeliveriesTaken() const override { return resourcesNecessaryNumber; }

    static void Describe(engine::Fields<MultiplePlaceHolder>& f) {
        DescribePlaceHolder(f, true);
        f.Add("observer", &MultiplePlaceHolder::observer)
            .Required()
            .About("the pile's counter display, shrunk away when the pile is complete");
        f.Add("placeViewGO", &MultiplePlaceHolder::placeViewGO)
            .Required()
            .About("the finished look shown, growing, when the pile is complete");
        game::AddNonNegative(f, "animationTime", &MultiplePlaceHolder::animationTime);
        f.About("seconds of the completion tweens");
        f.Add("aniamtionType", &MultiplePlaceHolder::aniamtionType)
            .About("easing of the finished look's growth");
        game::AddNonNegative(f, "resourcesNecessaryNumber",
                             &MultiplePlaceHolder::resourcesNecessaryNumber);
        f.About("deliveries the pile needs to be complete");
        f.Required();  // a pile without a count would finish at its first delivery
    }

    MultiplePlaceHolder() { isMultiple = true; }

    void Place(ICollectable& collectable) override;

protected:
    void Awake() override;

private:
    int _currentResourcesCount = 0;
    bool _completed = false;
};

}  // namespace Tidyrow::Scripts::Environment
