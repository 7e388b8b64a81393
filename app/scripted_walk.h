// A scripted walk: steers the on-screen joystick, as a finger would, so that
// the walker (the hero) follows the navigation mesh to a target object, and
// tells when he has arrived. The joystick is read by the game in the main
// camera's space, so the vector is worked out from the camera's orientation
// every frame. Arrival: a volume of the walker touches one of the target's
// (a trigger contact, as the next physics step would report it), or the
// walker stands within kArrivalMetres of the target (of its colliders'
// surfaces, or of its position when it has none), measured on the ground.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/joystick_steering.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Collider;
class Component;
class Runtime;
class SceneObject;
}  // namespace engine

namespace app {

constexpr float kArrivalMetres = 0.6f;
constexpr double kDefaultWalkTimeoutSeconds = 60.0;

// The registered type name of a component ("" when unregistered); it lives as
// long as the registry.
std::string_view ComponentTypeName(const engine::Component& component);

struct WalkRequest {
    std::string walker;    // object id of the one who walks
    std::string target;    // object id, or a component type name when `nearest`
    bool nearest = false;  // to the nearest live walk target of type `target`
    double timeoutSeconds = kDefaultWalkTimeoutSeconds;
};

class ScriptedWalk {
public:
    enum class State { Walking, Arrived, Failed };

    ScriptedWalk(engine::Runtime& runtime, WalkRequest request, double startTime);

    // One frame, at game time `now`: checks arrival, else steers the joystick.
    // Arrived and Failed leave the joystick at rest. Failed (with Why()) when
    // the timeout has passed, or at once for a type nobody registered.
    State Step(double now);

    // Why the walk failed, in a sentence.
    const std::string& Why() const { return _why; }
    // The walker's position at the last step (valid once he was found).
    engine::Vec3 WalkerPosition() const { return _walkerPosition; }
    bool FoundWalker() const { return _foundWalker; }
    // Id (or, without one, name) of the object walked to; "" while there is none.
    const std::string& TargetName() const { return _targetName; }

private:
    engine::SceneObject* FindObject(const std::string& id) const;
    engine::SceneObject* CurrentTarget(engine::SceneObject& walker);
    engine::SceneObject* NearestOfType(engine::Vec3 from) const;
    bool IsLiveTarget(const engine::Component& component) const;
    bool IsLiveTargetOfType(const engine::SceneObject& object) const;
    bool Touches(engine::SceneObject& walker, engine::SceneObject& target);
    void Steer(engine::SceneObject& walker, engine::SceneObject& target, engine::Vec3 goal);
    State Fail(std::string why);

    engine::Runtime& _runtime;
    WalkRequest _request;
    double _startTime;
    engine::ObjectHandle
        _nearestTarget;  // the choice of a `nearest` walk, kept while it stays a target
    JoystickSteering _steering;
    std::vector<engine::Collider*> _walkerColliders;
    std::vector<engine::Collider*> _targetColliders;
    std::string _targetName;
    std::string _waitingFor;  // what was missing at the last step, for the timeout message
    std::string _why;
    engine::Vec3 _walkerPosition{0.0f};
    bool _foundWalker = false;
    bool _warnedNoPath = false;
};

}  // namespace app
