/*
 * Advances a walk one frame at a time. Step() looks the walker and target up afresh, tests for
 * arrival, and otherwise passes the nearest point of the target to the steering as the goal. The
 * helpers that find nothing to do leave a reason in _waitingFor, which Step() clears at its start
 * and quotes if the timeout strikes in that same frame. A missing or inactive object is therefore
 * waited for until the timeout, while an unregistered component type fails at once.
 */
#include "app/scripted_walk.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <spdlog/fmt/fmt.h>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;

// Game time is a sum of float frame times: this much short of the timeout counts.
constexpr double kTimeToleranceSeconds = 1e-6;

// Height is ignored: (3, 10, 4) measures 5, so a target on another floor can count as near.
float GroundLength(Vec3 v) {
    return std::hypot(v.x, v.z);
}

std::string Describe(Vec3 p) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
}

std::string ObjectName(const engine::SceneObject& object) {
    return object.Id().empty() ? object.Name() : object.Id();
}

}  // namespace

// A component's own name wins. Otherwise the registry is asked by typeid, which on a reference to
// a polymorphic object gives its dynamic type.
std::string_view ComponentTypeName(const engine::Component& component) {
    if (!component.TypeName().empty()) return component.TypeName();
    return engine::ComponentRegistry::Global().NameOf(typeid(component));
}

// [SECTION] The walk

ScriptedWalk::ScriptedWalk(engine::Runtime& runtime, WalkRequest request, double startTime)
    : _runtime(runtime), _request(std::move(request)), _startTime(startTime), _steering(runtime) {}

// The active scene is searched first, so it wins when both scenes hold the same id.
engine::SceneObject* ScriptedWalk::FindObject(const std::string& id) const {
    if (engine::SceneObject* o = _runtime.ActiveScene().FindById(id)) return o;
    return _runtime.KeptScene().FindById(id);
}

// The type name must match exactly: a component whose type derives from the requested one does not
// count.
bool ScriptedWalk::IsLiveTarget(const engine::Component& component) const {
    return component.IsActiveAndEnabled() && component.IsWalkTarget() &&
           ComponentTypeName(component) == _request.target;
}

bool ScriptedWalk::IsLiveTargetOfType(const engine::SceneObject& object) const {
    if (!object.ActiveInHierarchy()) return false;
    for (const auto& c : object.Components())
        if (IsLiveTarget(*c)) return true;
    return false;
}

engine::SceneObject* ScriptedWalk::NearestOfType(Vec3 from) const {
    engine::SceneObject* best = nullptr;
    // Means nothing until best is set, which is why the comparison below tests best first.
    float bestDistance = 0.0f;
    for (engine::Scene* scene : {&_runtime.ActiveScene(), &_runtime.KeptScene()}) {
        for (engine::Component* c : scene->FindAll<engine::Component>()) {
            if (!IsLiveTarget(*c)) continue;
            const float d = GroundLength(c->GetTransform().Position() - from);
            // Ties go to the first in scene order.
            if (!best || d < bestDistance) {
                best = &c->Object();
                bestDistance = d;
            }
        }
    }
    return best;
}

// Returns null whenever there is nothing to walk to, and then _waitingFor says why. By id the
// object is looked up on every call, so one that appears or becomes active later is picked up.
engine::SceneObject* ScriptedWalk::CurrentTarget(engine::SceneObject& walker) {
    if (!_request.nearest) {
        engine::SceneObject* target = FindObject(_request.target);
        if (!target) {
            _waitingFor = fmt::format(
                "there is no object with id \"{}\" in the active scene \"{}\" or the "
                "kept-alive scene",
                _request.target, _runtime.ActiveScene().Name());
        } else if (!target->ActiveInHierarchy()) {
            _waitingFor = fmt::format("object \"{}\" is inactive", _request.target);
            return nullptr;
        }
        return target;
    }
    // The choice stands while it stays a target, so the walker does not swing
    // between two items at the same distance.
    if (engine::SceneObject* kept = _runtime.Objects().Resolve(_nearestTarget);
        kept && IsLiveTargetOfType(*kept))
        return kept;
    engine::SceneObject* chosen = NearestOfType(walker.GetTransform().Position());
    // A handle is kept, not a pointer, because the object may be gone by the next frame; it is
    // resolved again before each use. With nothing chosen the handle is reset and the next call
    // searches anew.
    _nearestTarget = chosen ? chosen->Handle() : engine::ObjectHandle{};
    if (!chosen)
        _waitingFor =
            fmt::format("no active object has a {} that is a walk target now", _request.target);
    return chosen;
}

// Tests every pair of colliders in the two subtrees. The member vectors are only scratch space,
// refilled on each call to reuse their storage.
bool ScriptedWalk::Touches(engine::SceneObject& walker, engine::SceneObject& target) {
    _walkerColliders.clear();
    walker.GetComponentsInChildren<engine::Collider>(_walkerColliders);
    if (_walkerColliders.empty()) return false;
    _targetColliders.clear();
    target.GetComponentsInChildren<engine::Collider>(_targetColliders);
    engine::PhysicsWorld& physics = _runtime.Physics();
    for (engine::Collider* a : _walkerColliders)
        for (engine::Collider* b : _targetColliders)
            if (physics.Touching(*a, *b)) return true;
    return false;
}

// A non-empty _why also marks the walk as failed for later steps, so the reason passed in must not
// be empty.
ScriptedWalk::State ScriptedWalk::Fail(std::string why) {
    _steering.Release();
    _why = std::move(why);
    return State::Failed;
}

void ScriptedWalk::Steer(engine::SceneObject& walker, engine::SceneObject& target, Vec3 goal) {
    const Vec3 from = walker.GetTransform().Position();
    engine::PathStatus status;
    if (!_steering.Steer(from, goal, status)) {
        _waitingFor = "there is no main camera to steer by";
        return;
    }
    // Warned once per walk, as the path may stay invalid for many frames.
    if (status == engine::PathStatus::Invalid && !_warnedNoPath) {
        _warnedNoPath = true;
        _runtime.GetLog().Warn(
            "input script: walk to \"{}\": no way over the navigation mesh from {}; heading "
            "straight for it",
            ObjectName(target), Describe(from));
    }
}

ScriptedWalk::State ScriptedWalk::Step(double now) {
    // Failure is final: later steps return it without touching the joystick. Arrival is not
    // remembered, so another Step() would test it again.
    if (!_why.empty()) return State::Failed;
    _waitingFor.clear();
    float distance = -1.0f;
    engine::SceneObject* walker = FindObject(_request.walker);
    if (walker) {
        _foundWalker = true;
        _walkerPosition = walker->GetTransform().Position();
    }
    // Checked after the walker lookup, so his position is recorded even when this fails.
    if (_request.nearest && !engine::ComponentRegistry::Global().Find(_request.target))
        return Fail(fmt::format("no component type \"{}\" is registered (tidyrow types lists them)",
                                _request.target));

    if (!walker || !walker->ActiveInHierarchy()) {
        _waitingFor =
            walker ? fmt::format("the walker \"{}\" is inactive", _request.walker)
                   : fmt::format(
                         "there is no walker: no object with id \"{}\" in the active scene \"{}\"",
                         _request.walker, _runtime.ActiveScene().Name());
        // Without this the stick would stay pushed as the last steered frame left it.
        _steering.Release();
    } else {
        engine::SceneObject* target = CurrentTarget(*walker);
        if (!target) {
            _targetName.clear();
            _steering.Release();
        } else {
            _targetName = ObjectName(*target);
            Vec3 nearest;
            // Fills in nearest, the goal steered for below; the collider vector is lent as scratch
            // space, and Touches() refills it.
            distance = GroundDistanceTo(*target, _walkerPosition, nearest, _targetColliders);
            if (distance <= kArrivalMetres || Touches(*walker, *target)) {
                _steering.Release();
                return State::Arrived;
            }
            Steer(*walker, *target, nearest);
        }
    }

    // Reached only when this frame did not arrive, so arriving on the deadline frame still
    // succeeds. With a start of 10 and a timeout of 60, a now of 69.9999995 already counts as 60
    // seconds.
    if (now - _startTime + kTimeToleranceSeconds >= _request.timeoutSeconds) {
        std::string where;
        // An empty _waitingFor means that walker and target were both found this frame, so
        // distance holds a measured value and not its initial -1.
        if (!_waitingFor.empty()) {
            where = _waitingFor;
        } else {
            where = fmt::format("\"{}\" stands at {}, {:.2f} m from \"{}\"", _request.walker,
                                Describe(_walkerPosition), distance, _targetName);
        }
        return Fail(fmt::format("did not arrive within {} s: {}", _request.timeoutSeconds, where));
    }
    return State::Walking;
}

}  // namespace app
