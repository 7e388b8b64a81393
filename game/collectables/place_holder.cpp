/*
 * Gives delivery points their shared setup and counting. Awake reserves child slots for the props
 * to come, then logs an error if the object has no live trigger. Deliveries are counted through
 * the observer that Initialize stores, so Initialize has to run before the first count.
 */
#include "game/collectables/place_holder.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "game/progress/collectables_observer.h"

namespace Tidyrow::Scripts::Environment {

// Looks at the object's own components only: a trigger on a child does not count.
bool HasTriggerVolume(const engine::SceneObject& object) {
    for (const auto& component : object.Components()) {
        const auto* collider = dynamic_cast<const engine::Collider*>(component.get());
        if (collider && collider->IsTrigger() && collider->Enabled()) return true;
    }
    return false;
}

// Must agree with HasTriggerVolume, which applies the same rule to live components. A missing
// "isTrigger" reads as false and a missing "enabled" as true, so {"isTrigger": true} passes, while
// adding "enabled": false fails.
bool PlaceHolder::IsTriggerVolumeEntry(const engine::Component& sibling,
                                       const engine::Json& entry) {
    if (!dynamic_cast<const engine::Collider*>(&sibling)) return false;
    const auto trigger = entry.find("isTrigger");
    const auto enabled = entry.find("enabled");
    const bool isTrigger = trigger != entry.end() && trigger->is_boolean() && trigger->get<bool>();
    const bool switchedOff =
        enabled != entry.end() && enabled->is_boolean() && !enabled->get<bool>();
    return isTrigger && !switchedOff;
}

void PlaceHolder::MakeRoomForDeliveries() {
    // Delivered props are parented here in their hand-over frame; the bin (Any)
    // keeps some room for props sold into it.
    constexpr int kBinRoom = 16;
    constexpr int kMostRoom = 4096;
    // The clamp below keeps the cast to size_t from wrapping: -1 reserves nothing extra, and 5000
    // reserves 4096.
    const int taken = type == CollectableTypes::Any ? kBinRoom : DeliveriesTaken();
    GetTransform().ReserveChildren(GetTransform().ChildCount() +
                                   static_cast<size_t>(std::clamp(taken, 0, kMostRoom)));
}

void PlaceHolder::Awake() {
    MakeRoomForDeliveries();
    if (!HasTriggerVolume(Object()))
        GetRuntime().GetLog().Error(
            "placeholder '{}' has no trigger volume: the hero can hand it nothing",
            Object().Name());
}

void PlaceHolder::Initialize(Observer::CollectablesObserver* collectablesObserver) {
    _collectablesObserver = collectablesObserver;
}

void PlaceHolder::AddCollectableToObserver(CollectableTypes itemType) {
    if (_collectablesObserver) {
        _collectablesObserver->AddCollectableByType(itemType);
        return;
    }
    if (_noObserverLogged) return;
    _noObserverLogged = true;
    GetRuntime().GetLog().Error(
        "placeholder '{}' belongs to no zone: its deliveries are not counted", Object().Name());
}

}  // namespace Tidyrow::Scripts::Environment
