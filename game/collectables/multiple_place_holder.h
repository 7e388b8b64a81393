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

    static void Describe(engine::Fields<MultiplePlaceHolder>& f) {
        DescribePlaceHolder(f, true);
        f.Add("observer", &MultiplePlaceHolder::observer).Required();
        f.Add("placeViewGO", &MultiplePlaceHolder::placeViewGO).Required();
        game::AddNonNegative(f, "animationTime", &MultiplePlaceHolder::animationTime);
        f.Add("aniamtionType", &MultiplePlaceHolder::aniamtionType);
        game::AddNonNegative(f, "resourcesNecessaryNumber", &MultiplePlaceHolder::resourcesNecessaryNumber);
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
