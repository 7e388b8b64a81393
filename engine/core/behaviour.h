// Game code attached to scene objects. Beyond the component moments a
// behaviour gets a before-first-frame step, per-frame and after-frame steps,
// trigger contact reports, and owns the timed routines it starts.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;
class Time;

class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Runs the routine's first step now, up to its first wait. The routine ends
    // when this behaviour's object leaves the active tree or is destroyed.
    RoutineHandle StartRoutine(Routine routine);
    // Ends the routine if it still runs; the handle becomes empty. Safe on an
    // empty or finished handle.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // The runtime's clock (scaled and unscaled frame time, frame count).
    const Time& GetTime() const;

    bool Started() const { return _started; }

protected:
    friend class Runtime;
    friend class PhysicsWorld;
    friend class Routines;

    // Once, in the first frame in which the behaviour is enabled and active,
    // before its first Update.
    virtual void Start() {}
    // Every frame, while enabled and active. The base steps do nothing: their
    // first call marks the behaviour as having none, and the runtime leaves it
    // out of that step's list from then on (an override never calls them).
    virtual void Update() { _hasNoUpdate = true; }
    virtual void LateUpdate() { _hasNoLateUpdate = true; }
    // A contact with `other` began or ended (one of the two is a trigger).
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}

    Behaviour* AsBehaviour() final { return this; }

private:
    friend class Component;
    bool _started = false;
    bool _queuedForStart = false;
    bool _hasNoUpdate = false;
    bool _hasNoLateUpdate = false;
    int _updateSlot = -1;         // index in the runtime's update list
    int _lateUpdateSlot = -1;     // index in the runtime's after-frame list
    RoutineHandleList _routines;  // routines this behaviour started
};

}  // namespace engine
