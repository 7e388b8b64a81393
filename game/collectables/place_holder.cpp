#include "game/collectables/place_holder.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "game/progress/collectables_observer.h"

namespace Tidyrow::Scripts::Environment {

bool HasTriggerVolume(const engine::SceneObject& object) {
    for (const auto& component : object.Components()) {
        const auto* collider = dynamic_cast<const engine::Collider*>(component.get());
        if (collider && collider->IsTrigger() && collider->Enabled()) return true;
    }
    return false;
}

void PlaceHolder::Awake() {
    if (!HasTriggerVolume(Object()))
        GetRuntime().GetLog().Error("placeholder '{}' has no trigger volume: the hero can hand it nothing",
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
    GetRuntime().GetLog().Error("placeholder '{}' belongs to no zone: its deliveries are not counted",
                                Object().Name());
}

}  // namespace Tidyrow::Scripts::Environment
