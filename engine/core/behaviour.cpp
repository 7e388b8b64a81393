/*
 * Starts and stops timed routines through the runtime's Routines, using _routines to end those
 * this behaviour owns when it is destroyed.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/routines/routines.h"

namespace engine {

Behaviour::~Behaviour() {
    // With no routines the runtime is not touched, so a behaviour never attached to an object can
    // be destroyed.
    if (!_routines.empty()) StopAllRoutines();
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    // Only the object's state counts: a disabled behaviour on an active object can still start
    // routines.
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
    // Stop() edits _routines (and a routine's locals may stop others): work on a copy.
    const std::vector<RoutineHandle> handles = _routines;
    Routines& routines = GetRuntime().GetRoutines();
    for (RoutineHandle h : handles) routines.Stop(h);
}

const Time& Behaviour::GetTime() const { return GetRuntime().GetTime(); }

}  // namespace engine
