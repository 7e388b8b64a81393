/*
 * Ends a hand-over according to the placeholder's kind: a trash drop plays its burst, the bin
 * hides the item, and a prop spot closes once it has a child. The prop therefore has to be
 * parented here before Place runs.
 */
#include "game/collectables/single_place_holder.h"

#include "engine/core/scene_object.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/physics/collider.h"
#include "game/collectables/i_collectable.h"
#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(SinglePlaceHolder);

void SinglePlaceHolder::Place(ICollectable& collectable) {
    switch (type) {
        case CollectableTypes::Trash:
            // Describe leaves the particle effect optional for this class, hence the null test.
            if (_particleSystem) _particleSystem->Play();
            break;
        case CollectableTypes::Any:
            collectable.Transform().Object().SetActive(false);
            // The bin's hand-overs never ask, so it goes on taking items.
            isPlaceHolderUsable = false;
            break;
        case CollectableTypes::PropsDecoration:
        case CollectableTypes::PropsGrass:
        case CollectableTypes::PropsType2:
        case CollectableTypes::PropsType3:
            isPlaceHolderUsable = false;
            // Filled for good once the delivered prop sits under this node.
            if (GetTransform().ChildCount() > 0) {
                // With its box off, the filled spot no longer has that trigger volume for the hero
                // to enter; the marker goes with it.
                if (auto* box = Object().GetComponent<engine::BoxCollider>())
                    box->SetEnabled(false);
                if (auto* marker = Object().GetComponent<engine::MeshRenderer>())
                    marker->SetEnabled(false);
                game::PlayFeedback(GetRuntime(), game::FeedbackMoment::SpotFilled);
            } else {
                // Nothing was parented here, so the spot stays open for another delivery.
                isPlaceHolderUsable = true;
            }
            break;
    }
}

}  // namespace Tidyrow::Scripts::Environment
