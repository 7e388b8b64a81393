#include "game/collectables/multiple_place_holder.h"

#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(MultiplePlaceHolder);

void MultiplePlaceHolder::Awake() {
    PlaceHolder::Awake();
    placeViewGO->SetActive(false);
}

void MultiplePlaceHolder::Place(ICollectable&) {
    ++_currentResourcesCount;
    if (_currentResourcesCount < resourcesNecessaryNumber) return;
    // An item handed over after completion (by code: the hero can no longer
    // reach the pile) must not play the completion again from a half-grown look.
    if (_completed) return;
    _completed = true;

    engine::Tweens& tweens = GetRuntime().GetTweens();
    isPlaceHolderUsable = false;
    engine::Transform& view = placeViewGO->GetTransform();
    const engine::Vec3 viewScale = view.LocalScale();
    view.SetLocalScale(engine::Vec3(0.0f));
    placeViewGO->SetActive(true);
    tweens.Scale(view, viewScale, animationTime).SetEase(aniamtionType);
    tweens.Scale(observer->GetTransform(), engine::Vec3(0.0f), animationTime);
    _particleSystem->Play();
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::PlaceholderFilled);
    Object().SetActive(false);
}

}  // namespace Tidyrow::Scripts::Environment
