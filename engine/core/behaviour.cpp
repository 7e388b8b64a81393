#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"

namespace engine {

Behaviour::~Behaviour() {
    // With no routines the runtime is not touched, so a behaviour never attached to an object can
    // be destroyed.
    if (!_routines.empty()) StopAllRoutines();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!Object().ActiveInHierarchy()) {
        GetServices().GetLog().Error("StartRoutine on {} whose object '{}' is not active: ignored",
                                     TypeName().empty() ? "a behaviour" : TypeName(),
                                     Object().Name());
        return {};
    }
    return GetServices().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    if (handle) GetServices().StopRoutine(handle);
    handle = {};
}

void Behaviour::StopAllRoutines() {
    // Stop() takes each one off _routines (and a routine's locals may stop
    // others): take the last one until none is left, without a copy.
    Services& services = GetServices();
    while (!_routines.empty()) {
        const RoutineHandle h = _routines.back();
        services.StopRoutine(h);
        _routines.erase(h);  // a stale handle would otherwise stay for good
    }
}

const Time& Behaviour::GetTime() const {
    return GetServices().GetTime();
}

}  // namespace engine
