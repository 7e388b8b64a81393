/*
 * Takes a prop or a decoration box from pick-up to its spot. Collect gives a plain prop its
 * carried scale, or draws a random entry from the box's list, makes the decoration under the box
 * and starts the opening tweens. Use then moves the prop or the decoration onto the placeholder
 * and counts it, before the placeholder and the base class get their turn. Collect has to run
 * first, because Place reads the myDecoration and _tempScale that it fills in.
 */
#include "game/collectables/collectable_props.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/collectables/collectable_on_hand_scale.h"
#include "game/collectables/decor_props_list.h"
#include "game/collectables/place_holder.h"
#include "game/foundation/trace_names.h"
#include "game/progress/collectables_observer.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::Collectables {

TIDYROW_COMPONENT(CollectableProps);

using Environment::DecorPropsList;
using Environment::PlaceHolder;
using Observer::LevelProgress;

namespace {
// Compares the squared length with an epsilon, so a vector that is only nearly zero also counts as
// "no scale given".
bool IsZero(engine::Vec3 v) {
    return engine::SqrMagnitude(v) < engine::kZeroVectorSqrEpsilon;
}
}  // namespace

void CollectableProps::Collect() {
    Collectable::Collect();
    // Tested before the draw below, which overwrites index with the drawn entry's own.
    if (index == 0) {
        auto* onHand = Object().GetComponent<CollectableOnHandScale>();
        if (onHand && !IsZero(onHand->OnHandScale()))
            GetTransform().SetLocalScale(onHand->OnHandScale());
        // Read after the carried scale is applied, because Place falls back on it when the spot
        // gives no scale: a prop carried at 0.5 is then set down at 0.5.
        _tempScale = GetTransform().LocalScale();
        return;
    }

    DecorPropsList* list = PropsList();
    if (!list || list->decorObjectsList.empty()) {
        // Nothing to open into: it stays a closed box, which no spot takes.
        GetRuntime().GetLog().Error(
            "decoration box '{}' was picked up with {}; it stays a closed box", Object().Name(),
            list ? "its decoration list empty" : "no decoration list");
        return;
    }
    auto& entries = list->decorObjectsList;
    // r indexes the vector directly, so with three entries it has to be 0, 1 or 2; the check above
    // has ruled out an empty list.
    const int r = GetRuntime().GetRandom().Range(0, static_cast<int>(entries.size()));
    // Moved out before the erase, which destroys the slot. Once erased, the entry can't be drawn
    // by another box that shares the list.
    DecorPropsList::DecorObjectsWithIndex entry = std::move(entries[r]);
    entries.erase(entries.begin() + r);
    index = entry.index;
    if (entry.decorObj) {
        myDecoration = &list->MakeDecoration(entry, GetTransform());
        engine::Transform& decoration = myDecoration->GetTransform();
        if (auto* onHand = myDecoration->GetComponent<CollectableOnHandScale>()) {
            if (!IsZero(onHand->OnHandScale())) decoration.SetLocalScale(onHand->OnHandScale());
            // Hidden until the callback in OpenBox switches it on, so it doesn't show while the
            // closed box is still shrinking.
            myDecoration->SetActive(false);
            decoration.SetLocalPosition(onHand->OnHandPosition());
        } else {
            myDecoration->SetActive(false);
            GetRuntime().GetLog().Error(
                "decoration '{}' has no CollectableOnHandScale; it rides in its box as made",
                myDecoration->Name());
        }
        // Reached only when the entry names a decoration; otherwise the box keeps its closed look,
        // though its index has still changed.
        OpenBox();
    }
    // Moved, not copied: the entry is off the list, and a copy of its path allocates.
    changeModel = std::move(entry.decorObj);
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("decoration_opened", {{"item", game::TraceName(Object())}, {"index", index}});
    // Raised at pick-up, while the opening tweens are still running, so listeners can't assume the
    // decoration is visible yet.
    OnCollectedDecorProps.Raise(index);
}

void CollectableProps::OpenBox() {
    // Kept on the box, so that the callback holds only `this` and fits a
    // std::function without a heap block.
    _closedScale = GetTransform().LocalScale();
    engine::Tweens& tweens = GetRuntime().GetTweens();
    // The swap happens in the callback, when the box has shrunk to nothing and the change of look
    // can't be seen. Shrinking and growing take 0.5 seconds each, one second in all.
    tweens.Scale(GetTransform(), engine::Vec3(0.0f), kOpenHalfSeconds).OnComplete([this] {
        if (auto* mesh = Object().GetComponent<engine::MeshRenderer>()) mesh->SetEnabled(false);
        if (engine::ParticleBurst* particles = CollectParticles()) {
            engine::Transform& p = particles->Object().GetTransform();
            // The box is at scale zero here and would squash a burst parented to it, so the burst
            // is detached and its scale put back to 1 before it plays.
            p.SetParent(nullptr, true);
            p.SetLocalScale(engine::Vec3(1.0f));
            particles->Play();
        }
        if (myDecoration) myDecoration->SetActive(true);
        // The decoration is a child of the box, so growing the box back also grows the decoration.
        GetRuntime().GetTweens().Scale(GetTransform(), _closedScale, kOpenHalfSeconds);
    });
}

void CollectableProps::Use(PlaceHolder& placeHolder) {
    // The base Use at the end clears this flag, so a second call neither moves nor counts the item
    // again, though it still reaches the placeholder.
    if (IsUsable()) {
        Place(placeHolder);
        if (placeHolder.Type() != CollectableTypes::Any) {
            // A spot outside every zone logs that and counts nothing.
            placeHolder.AddCollectableToObserver(placeHolder.Type());
            LevelProgress::OnIncreaseItemUseAmount.Raise(collectableType);
        }
    }
    placeHolder.Place(*this);
    Collectable::Use(placeHolder);
}

void CollectableProps::Place(PlaceHolder& placeHolder) {
    engine::Tweens& tweens = GetRuntime().GetTweens();
    const float seconds = DropAnimTime();
    engine::Transform& spot = placeHolder.GetTransform();
    switch (placeHolder.Type()) {
        case CollectableTypes::PropsDecoration:
            if (myDecoration) {
                engine::Transform& decoration = myDecoration->GetTransform();
                decoration.SetParent(&spot, true);
                // The decoration has just become a child, so a count of 2 means something stood
                // here before it; that first child is hidden. On a bare spot the count is 1 and
                // nothing is.
                if (spot.ChildCount() >= 2) spot.Child(0).Object().SetActive(false);
                tweens.LocalRotate(decoration, placeHolder.Rotation(), seconds);
                tweens.LocalMove(decoration, placeHolder.Position(), seconds);
                tweens.Scale(decoration, placeHolder.Scale(), seconds);
                // The emptied box goes off the stack as a sold piece does: what
                // stays under the stack switched on is what the hero carries.
                Object().SetActive(false);
                break;
            }
            // A box that never opened goes down as it is.
            [[fallthrough]];
        case CollectableTypes::PropsGrass:
        case CollectableTypes::PropsType2:
        case CollectableTypes::PropsType3: {
            engine::Transform& prop = GetTransform();
            prop.SetParent(&spot, true);
            tweens.LocalRotate(prop, placeHolder.Rotation(), seconds);
            tweens.LocalMove(prop, placeHolder.Position(), seconds);
            tweens.Scale(prop, IsZero(placeHolder.Scale()) ? _tempScale : placeHolder.Scale(),
                         seconds);
            break;
        }
        case CollectableTypes::Any:
        case CollectableTypes::Trash: {
            PlaceHolder* target = &placeHolder;
            // The callback keeps a plain pointer to the placeholder, which therefore has to
            // outlive the flight.
            tweens.Move(GetTransform(), spot.Position(), seconds).OnComplete([this, target] {
                DisableCollectable(*target);
            });
            break;
        }
    }
}

void CollectableProps::DisableCollectable(PlaceHolder& placeHolder) {
    Object().SetActive(false);
    GetTransform().SetParent(&placeHolder.GetTransform(), true);
}

}  // namespace Tidyrow::Scripts::Collectables
