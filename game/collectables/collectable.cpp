/*
 * Marks an item as carried or handed over and plays the matching feedback; the per-kind classes
 * build on both methods.
 */
#include "game/collectables/collectable.h"

#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::Collectables {

void Collectable::Collect() {
    _collected = true;
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::PickUp);
}

void Collectable::Use(Environment::PlaceHolder&) {
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::HandOver);
    _isUsable = false;
}

}  // namespace Tidyrow::Scripts::Collectables
