/*
 * Reacts to trigger contacts by moving items onto the stack or from it to a placeholder. Touching
 * a collectable offers it to the inventory; touching a placeholder starts SubtractRoutine, which
 * tries one hand-over per interval until it is stopped. _checkRoutine holds the current loop and
 * _waitInterval its pace, so both are replaced when another placeholder is entered.
 */
#include "game/inventory/collectables_detection.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/routines/routines.h"
#include "game/collectables/collectable_props.h"
#include "game/collectables/i_collectable.h"
#include "game/collectables/place_holder.h"
#include "game/inventory/inventory.h"

namespace Tidyrow::Scripts::Inventory {

TIDYROW_COMPONENT(CollectablesDetection);

using Collectables::CollectableProps;
using Environment::PlaceHolder;

void CollectablesDetection::Awake() {
    _waitInterval = engine::WaitSeconds{subtractInterval};
    _onCollectedDecorProps = CollectableProps::OnCollectedDecorProps.Subscribe(
        [this](int itemIndex) { OnCollectedDecorProps(itemIndex); });
}

void CollectablesDetection::OnDestroy() {
    _onCollectedDecorProps.Reset();
}

void CollectablesDetection::OnCollectedDecorProps(int itemIndex) {
    tempDecorItemIndex = itemIndex;
}

void CollectablesDetection::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& body = other.Object();
    if (auto* item = body.GetComponent<ICollectable>()) {
        // AddCollectable does not check the room itself, so it is tested here. It may still
        // refuse, for instance trash on a stack without trash; the collider then stays on and the
        // item can be touched again.
        if (item->IsUsable() && inventory->CheckForFreeSpace()) {
            // Not detected again while it rides on the stack.
            if (inventory->AddCollectable(*item)) other.SetEnabled(false);
        }
    } else if (auto* placeHolder = body.GetComponent<PlaceHolder>()) {
        CheckForSellPlace(*placeHolder);
    }
}

void CollectablesDetection::OnTriggerExit(engine::Collider& other) {
    // Leaving any placeholder ends the service, whichever one is being served.
    if (!other.Object().GetComponent<PlaceHolder>()) return;
    StopRoutine(_checkRoutine);
}

void CollectablesDetection::CheckForSellPlace(PlaceHolder& placeHolder) {
    // Without this stop, entering a second placeholder before leaving the first would run two
    // loops, with a handle to just the newer one.
    StopRoutine(_checkRoutine);
    const float interval =
        placeHolder.Type() == CollectableTypes::Any ? trashBinSubtractInterval : subtractInterval;
    _waitInterval = engine::WaitSeconds{interval};
    _checkRoutine = StartRoutine(SubtractRoutine(&placeHolder));
}

engine::Routine CollectablesDetection::SubtractRoutine(PlaceHolder* placeHolder) {
    // The loop has no end of its own, even with an empty stack; StopRoutine ends it.
    for (;;) {
        switch (placeHolder->Type()) {
            case CollectableTypes::Any:
                // The bin takes the top item and does not consult isPlaceHolderUsable.
                inventory->SubtractLastCollectable(*placeHolder);
                break;
            case CollectableTypes::PropsDecoration:
                // Tested again on each turn, so service begins by itself if the index or the flag
                // changes while the hero stands there.
                if (placeHolder->Index1() == tempDecorItemIndex && placeHolder->isPlaceHolderUsable)
                    inventory->SubtractCollectableByType(*placeHolder);
                break;
            case CollectableTypes::Trash:
            case CollectableTypes::PropsGrass:
            case CollectableTypes::PropsType2:
            case CollectableTypes::PropsType3:
                if (placeHolder->isPlaceHolderUsable)
                    inventory->SubtractCollectableByType(*placeHolder);
                break;
        }
        // Waiting after the hand-over leaves the first item undelayed: at 0.15 s, three items take
        // about 0.3 s.
        co_await _waitInterval;
    }
}

}  // namespace Tidyrow::Scripts::Inventory
