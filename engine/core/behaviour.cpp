#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/routines/routines.h"
#include "engine/runtime/runtime.h"

namespace engine {

Behaviour::~Behaviour() {
    if (!_routines.empty()) StopAllRoutines();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!Object().ActiveInHierarchy()) {
        GetRuntime().GetLog().Error("StartRoutine on {} whose object '{}' is not active: ignored",
                                    TypeName().empty() ? "a behaviour" : TypeName(),
                                    Object().Name());
        return {};
    }
    return GetRuntime().GetRoutines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle& handle) {
    if (handle) GetRuntime().GetRoutines().Stop(handle);
    handle = {};
}

void Behaviour::StopAllRoutines() {
    // Stop() takes each one off _routines (and a routine's locals may stop
    // others): take the last one until none is left, without a copy.
    Routines& routines = GetRuntime().GetRoutines();
    while (!_routines.empty()) {
        const RoutineHandle h = _routines.back();
        routines.Stop(h);
        _routines.erase(h);  // a stale handle would otherwise stay for good
    }
}

const Time& Behaviour::GetTime() const {
    return GetRuntime().GetTime();
}

}  // namespace engine
