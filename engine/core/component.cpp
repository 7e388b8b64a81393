#include "engine/core/component.h"

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"

namespace engine {

Transform& Component::GetTransform() const {
    return _object->GetTransform();
}

Services& Component::GetServices() const {
    return _object->GetServices();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled || _refused) return;
    _enabled = enabled;
    if (!_object || !_object->ActiveInHierarchy()) return;
    Services::ActivationScope scope(GetServices());
    if (enabled) {
        // The object's activation may not have reached this component yet (an
        // earlier component's Awake switched it): creation still comes first.
        ObjectActivated();
    } else {
        GoDead();
    }
}

void Component::ObjectActivated() {
    if (_destroyed || _refused) return;
    if (!_awoken) {
        // A designer reference left out would be read by the first Update: the
        // component stays off instead, and the rest of the scene goes on.
        if (std::string unset = ComponentRegistry::Global().UnsetRequiredReferences(*this);
            !unset.empty()) {
            _refused = true;
            _enabled = false;
            const std::string_view type = ComponentRegistry::Global().NameOf(typeid(*this));
            GetServices().GetLog().Error(
                "{} on '{}': required reference {} is not set; the {} stays off", type,
                _object->Name(), unset, type);
            return;
        }
        _awoken = true;
        Awake();
    }
    if (_enabled && _object->ActiveInHierarchy()) GoLive();
}

void Component::ObjectDeactivated() {
    GoDead();
    // Leaving the active tree ends routines; switching the behaviour off does not.
    if (Behaviour* b = AsBehaviour()) b->StopAllRoutines();
}

void Component::GoLive() {
    if (_live || _destroyed || _refused) return;
    _live = true;
    if (Behaviour* b = AsBehaviour()) GetServices().BehaviourLive(*b);
    OnEnable();
}

void Component::GoDead() {
    if (!_live) return;
    _live = false;
    if (Behaviour* b = AsBehaviour()) GetServices().BehaviourDead(*b);
    OnDisable();
}

}  // namespace engine
