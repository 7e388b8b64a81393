#include "app/joystick_steering.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/graphics/camera.h"
#include "engine/input/input.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;

// A corner nearer than this (on the ground) is passed: the walker heads for the next.
constexpr float kCornerReachMetres = 0.1f;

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

float GroundDistance(Vec3 a, Vec3 b) {
    return GroundLength(b - a);
}

// [SECTION] Steering

JoystickSteering::JoystickSteering(engine::Runtime& runtime) : _runtime(runtime) {
    _corners.reserve(kCornersLooked);
}

void JoystickSteering::Set(Vec2 stick) {
    _stick = stick;
    engine::Input& input = _runtime.GetInput();
    input.SetScreenAxis("Horizontal", stick.x);
    input.SetScreenAxis("Vertical", stick.y);
}

void JoystickSteering::Release() {
    Set(Vec2(0.0f));
}

bool JoystickSteering::Push(Vec3 direction) {
    const engine::Camera* camera = engine::Camera::Main(_runtime);
    if (!camera) {
        Release();
        return false;
    }
    Set(JoystickToward(direction, camera->GetTransform().Rotation()));
    return true;
}

engine::PathStatus JoystickSteering::WayDirection(Vec3 from, Vec3 goal, Vec3& direction) {
    // Re-planned every frame from where the walker stands, so a push off the
    // way or a moved target is followed at once.
    Vec3 aim = goal;
    const engine::PathStatus status =
        _runtime.GetNavigation().FindPath(from, goal, _corners, kCornersLooked);
    if (status != engine::PathStatus::Invalid) {
        // Past the last corner the way ends on the mesh, short of the goal
        // (a target's surface): the last steps go straight at it.
        for (const Vec3& corner : _corners) {
            if (GroundLength(corner - from) > kCornerReachMetres) {
                aim = corner;
                break;
            }
        }
    }
    direction = aim - from;
    direction.y = 0.0f;
    const float length = GroundLength(direction);
    direction = length > 1e-6f ? direction / length : Vec3(0.0f);
    return status;
}

bool JoystickSteering::Steer(Vec3 from, Vec3 goal, engine::PathStatus& status, Vec2 push) {
    Vec3 direction;
    status = WayDirection(from, goal, direction);
    // A push bends the way but never holds the walker back: its part against
    // the way turns aside instead (to the side the push leans to), and the bend
    // is at most as long as the way's own, so he keeps going within half a
    // right angle of it.
    Vec3 bend(push.x, 0.0f, push.y);
    const float along = glm::dot(bend, direction);
    if (along < 0.0f) {
        const Vec3 across = bend - direction * along;
        Vec3 side(-direction.z, 0.0f, direction.x);
        if (glm::dot(across, side) < 0.0f) side = -side;
        bend = across + side * -along;
    }
    const float bendLength = GroundLength(bend);
    if (bendLength > 1.0f) bend /= bendLength;
    direction += bend;
    return Push(direction);
}

}  // namespace app
