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

// A corner nearer than this (on the ground) is passed: the walker heads for the next.
constexpr float kCornerReachMetres = 0.1f;
// Only the next few corners matter to a walker re-planning every frame.
constexpr int kCornersLooked = 8;
// Game time is a sum of float frame times: this much short of the timeout counts.
constexpr double kTimeToleranceSeconds = 1e-6;

float GroundLength(Vec3 v) {
    return std::hypot(v.x, v.z);
}

// Nearest point on the ground of an upright round shape of `radius` around `centre`.
float ToRound(Vec3 centre, float radius, Vec3 point, Vec3& nearest) {
    Vec3 away = point - centre;
    away.y = 0.0f;
    const float length = GroundLength(away);
    if (length <= radius) {
        nearest = Vec3(point.x, centre.y, point.z);
        return 0.0f;
    }
    nearest = centre + away * (radius / length);
    return length - radius;
}

float ToCollider(const engine::Collider& collider, Vec3 point, Vec3& nearest) {
    const engine::Transform& t = collider.GetTransform();
    const Vec3 scale = glm::abs(t.LossyScale());
    const Vec3 centre = t.TransformPoint(collider.Center());
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
        // At the box's own height, so the answer is the distance on the ground.
        const Vec3 local = t.InverseTransformPoint(Vec3(point.x, centre.y, point.z));
        const Vec3 half = box->Size() * 0.5f;
        const Vec3 clamped = glm::clamp(local, box->Center() - half, box->Center() + half);
        nearest = t.TransformPoint(clamped);
        return GroundLength(nearest - point);
    }
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider))
        return ToRound(centre, sphere->Radius() * std::max({scale.x, scale.y, scale.z}), point,
                       nearest);
    if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&collider))
        return ToRound(centre, capsule->Radius() * std::max(scale.x, scale.z), point, nearest);
    if (const auto* mover = dynamic_cast<const engine::CharacterMover*>(&collider))
        return ToRound(centre, mover->Radius() * std::max(scale.x, scale.z), point, nearest);
    return ToRound(centre, 0.0f, point, nearest);
}

std::string Describe(Vec3 p) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z);
}

std::string ObjectName(const engine::SceneObject& object) {
    return object.Id().empty() ? object.Name() : object.Id();
}

}  // namespace

// [SECTION] Geometry

Vec2 JoystickToward(Vec3 direction, const engine::Quat& cameraRotation) {
    const Vec2 want(direction.x, direction.z);
    const float wantLength = glm::length(want);
    if (!(wantLength > 1e-6f)) return Vec2(0.0f);
    const Vec2 d = want / wantLength;
    // The game turns the joystick (h, v) into h·right + v·up of the camera, flattened.
    const Vec3 right3 = cameraRotation * Vec3(1, 0, 0);
    const Vec3 up3 = cameraRotation * Vec3(0, 1, 0);
    const Vec2 right(right3.x, right3.z);
    const Vec2 up(up3.x, up3.z);
    const float det = right.x * up.y - right.y * up.x;
    Vec2 stick;
    if (std::abs(det) > 1e-4f) {
        stick = Vec2((d.x * up.y - d.y * up.x) / det, (right.x * d.y - right.y * d.x) / det);
    } else {
        // Right and up lie on one line on the ground: only along it can he go.
        const bool useRight = glm::length(right) >= glm::length(up);
        const Vec2 axis = useRight ? right : up;
        if (!(glm::length(axis) > 1e-6f)) return Vec2(0.0f);
        const float along = glm::dot(d, axis) >= 0.0f ? 1.0f : -1.0f;
        stick = useRight ? Vec2(along, 0.0f) : Vec2(0.0f, along);
    }
    const float length = glm::length(stick);
    return length > 1e-6f ? stick / length : Vec2(0.0f);
}

float GroundDistanceTo(const engine::SceneObject& target, Vec3 point, Vec3& nearest) {
    std::vector<engine::Collider*> scratch;
    return GroundDistanceTo(target, point, nearest, scratch);
}

float GroundDistanceTo(const engine::SceneObject& target, Vec3 point, Vec3& nearest,
                       std::vector<engine::Collider*>& scratch) {
    scratch.clear();
    target.GetComponentsInChildren<engine::Collider>(scratch);
    float best = -1.0f;
    for (const engine::Collider* c : scratch) {
        if (!c->InWorld()) continue;
        Vec3 candidate;
        const float d = ToCollider(*c, point, candidate);
        if (best < 0.0f || d < best) {
            best = d;
            nearest = candidate;
        }
    }
    if (best >= 0.0f) return best;
    nearest = target.GetTransform().Position();
    return GroundLength(nearest - point);
}

std::string_view ComponentTypeName(const engine::Component& component) {
    if (!component.TypeName().empty()) return component.TypeName();
    return engine::ComponentRegistry::Global().NameOf(typeid(component));
}

// [SECTION] The walk

ScriptedWalk::ScriptedWalk(engine::Runtime& runtime, WalkRequest request, double startTime)
    : _runtime(runtime), _request(std::move(request)), _startTime(startTime) {
    _corners.reserve(kCornersLooked);
}

engine::SceneObject* ScriptedWalk::FindObject(const std::string& id) const {
    if (engine::SceneObject* o = _runtime.ActiveScene().FindById(id)) return o;
    return _runtime.KeptScene().FindById(id);
}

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
    _nearestTarget = chosen ? chosen->Handle() : engine::ObjectHandle{};
    if (!chosen)
        _waitingFor =
            fmt::format("no active object has a {} that is a walk target now", _request.target);
    return chosen;
}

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

void ScriptedWalk::Release() {
    engine::Input& input = _runtime.GetInput();
    input.SetScreenAxis("Horizontal", 0.0f);
    input.SetScreenAxis("Vertical", 0.0f);
}

ScriptedWalk::State ScriptedWalk::Fail(std::string why) {
    Release();
    _why = std::move(why);
    return State::Failed;
}

void ScriptedWalk::Steer(engine::SceneObject& walker, engine::SceneObject& target, Vec3 goal) {
    const engine::Camera* camera = engine::Camera::Main(_runtime);
    if (!camera) {
        _waitingFor = "there is no main camera to steer by";
        return Release();
    }
    const Vec3 from = walker.GetTransform().Position();

    // Re-planned every frame from where the walker stands, so a push off the
    // way or a moved target is followed at once.
    Vec3 aim = goal;
    const engine::PathStatus status =
        _runtime.GetNavigation().FindPath(from, goal, _corners, kCornersLooked);
    if (status != engine::PathStatus::Invalid) {
        // Past the last corner the way ends on the mesh, short of the target's
        // surface: the last steps go straight at it.
        for (const Vec3& corner : _corners) {
            if (GroundLength(corner - from) > kCornerReachMetres) {
                aim = corner;
                break;
            }
        }
    } else if (!_warnedNoPath) {
        _warnedNoPath = true;
        _runtime.GetLog().Warn(
            "input script: walk to \"{}\": no way over the navigation mesh from {}; heading "
            "straight for it",
            ObjectName(target), Describe(from));
    }
    const Vec2 stick = JoystickToward(aim - from, camera->GetTransform().Rotation());
    engine::Input& input = _runtime.GetInput();
    input.SetScreenAxis("Horizontal", stick.x);
    input.SetScreenAxis("Vertical", stick.y);
}

ScriptedWalk::State ScriptedWalk::Step(double now) {
    if (!_why.empty()) return State::Failed;
    _waitingFor.clear();
    float distance = -1.0f;
    engine::SceneObject* walker = FindObject(_request.walker);
    if (walker) {
        _foundWalker = true;
        _walkerPosition = walker->GetTransform().Position();
    }
    if (_request.nearest && !engine::ComponentRegistry::Global().Find(_request.target))
        return Fail(fmt::format("no component type \"{}\" is registered (tidyrow types lists them)",
                                _request.target));

    if (!walker || !walker->ActiveInHierarchy()) {
        _waitingFor =
            walker ? fmt::format("the walker \"{}\" is inactive", _request.walker)
                   : fmt::format(
                         "there is no walker: no object with id \"{}\" in the active scene \"{}\"",
                         _request.walker, _runtime.ActiveScene().Name());
        Release();
    } else {
        engine::SceneObject* target = CurrentTarget(*walker);
        if (!target) {
            _targetName.clear();
            Release();
        } else {
            _targetName = ObjectName(*target);
            Vec3 nearest;
            distance = GroundDistanceTo(*target, _walkerPosition, nearest, _targetColliders);
            if (distance <= kArrivalMetres || Touches(*walker, *target)) {
                Release();
                return State::Arrived;
            }
            Steer(*walker, *target, nearest);
        }
    }

    if (now - _startTime + kTimeToleranceSeconds >= _request.timeoutSeconds) {
        std::string where;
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
