#include "engine/navigation/nav_agent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/transform.h"
#include "engine/navigation/navigation.h"

namespace engine {

TIDYROW_COMPONENT(NavAgent);

static_assert(sizeof(NavAgent::PolyRef) == sizeof(dtPolyRef),
              "Detour was built with 64-bit polygon refs");

namespace {

// Corners looked at each frame: the next one to steer for, and far enough
// ahead to see the end of the path coming for braking.
constexpr int kSteerCorners = 4;
constexpr int kMeasureCorners = 64;
constexpr int kMaxVisited = 16;
// Closer than this to a corner counts as standing on it.
constexpr float kCornerReachedMetres = 0.01f;
// Game code moved the object if its position differs by more than this.
constexpr float kMovedMetres = 1e-3f;
// Turn only while moving at least this fast, so a halted agent keeps its heading.
constexpr float kTurnMinSpeed = 0.05f;

Vec3 ToVec3(const float* p) {
    return Vec3(p[0], p[1], p[2]);
}

}  // namespace

// [SECTION] Requests

void NavAgent::OnEnable() {
    _navigation = &GetServices().Get<Navigation>();
    _navigation->AddAgent(*this);
}

void NavAgent::OnDisable() {
    ResetPath();
    if (_navigation) _navigation->RemoveAgent(*this);
}

bool NavAgent::SetDestination(Vec3 destination) {
    _destination = destination;
    if (_slot < 0 || !_navigation || !_navigation->Query() || !PlanTo(destination)) {
        ResetPath();
        return false;
    }
    return true;
}

void NavAgent::ResetPath() {
    _hasPath = false;
    _pathCount = 0;
    _poly = 0;
    _velocity = Vec3(0.0f);
    _status = PathStatus::Invalid;
}

bool NavAgent::LocateOnMesh() {
    const dtNavMeshQuery* query = _navigation->Query();
    const Vec3 here = GetTransform().Position();
    dtPolyRef ref = 0;
    float nearest[3];
    const dtStatus status = query->findNearestPoly(
        &here.x, &_navigation->Settings().snapHalfExtents.x, &_navigation->Filter(), &ref, nearest);
    if (dtStatusFailed(status) || ref == 0) return false;
    _poly = ref;
    _position = ToVec3(nearest);
    _lastWritten = here;
    return true;
}

bool NavAgent::PlanTo(Vec3 destination) {
    if (!LocateOnMesh()) return false;
    const dtNavMeshQuery* query = _navigation->Query();
    const dtQueryFilter& filter = _navigation->Filter();
    dtPolyRef endRef = 0;
    float end[3];
    dtStatus status = query->findNearestPoly(
        &destination.x, &_navigation->Settings().snapHalfExtents.x, &filter, &endRef, end);
    if (dtStatusFailed(status) || endRef == 0) return false;

    int count = 0;
    status = query->findPath(_poly, endRef, &_position.x, end, &filter, _path.data(), &count,
                             kMaxPathPolygons);
    if (dtStatusFailed(status) || count == 0) return false;
    _pathCount = count;
    const bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) ||
                         _path[static_cast<size_t>(count - 1)] != endRef;
    _target = ToVec3(end);
    if (partial) {
        // The best the mesh allows: the point of the last polygon nearest the goal.
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(_path[static_cast<size_t>(count - 1)], end,
                                                      closest, nullptr)))
            _target = ToVec3(closest);
    }
    _status = partial ? PathStatus::Partial : PathStatus::Complete;
    _hasPath = true;
    return true;
}

float NavAgent::RemainingDistance() const {
    if (!_hasPath || !_navigation || !_navigation->Query()) return 0.0f;
    float corners[kMeasureCorners * 3];
    unsigned char flags[kMeasureCorners];
    int count = 0;
    _navigation->Query()->findStraightPath(&_position.x, &_target.x, _path.data(), _pathCount,
                                           corners, flags, nullptr, &count, kMeasureCorners);
    if (count == 0) return glm::distance(_position, _target);
    float length = 0.0f;
    Vec3 previous = _position;
    for (int i = 0; i < count; ++i) {
        const Vec3 corner = ToVec3(&corners[i * 3]);
        length += glm::distance(previous, corner);
        previous = corner;
    }
    // A very winding path: the rest as the crow flies.
    if (!(flags[count - 1] & DT_STRAIGHTPATH_END)) length += glm::distance(previous, _target);
    return length;
}

// [SECTION] Movement

bool NavAgent::MergeVisited(const PolyRef* visited, int visitedCount) {
    // The furthest polygon of the move that is on the path: the path continues
    // from there, reached back through the polygons walked after it.
    for (int i = visitedCount - 1; i >= 0; --i) {
        for (int j = 0; j < _pathCount; ++j) {
            if (_path[static_cast<size_t>(j)] != visited[i]) continue;
            const int walked = visitedCount - 1 - i;
            const int keep = std::min(_pathCount - j, kMaxPathPolygons - walked);
            std::copy_backward(_path.begin() + j, _path.begin() + j + keep,
                               _path.begin() + walked + keep);
            for (int k = 0; k < walked; ++k)
                _path[static_cast<size_t>(k)] = visited[visitedCount - 1 - k];
            _pathCount = walked + keep;
            return true;
        }
    }
    return false;
}

void NavAgent::TurnToward(Vec3 direction, float dt) {
    direction.y = 0.0f;
    if (SqrMagnitude(direction) < kZeroVectorSqrEpsilon) return;
    Transform& t = GetTransform();
    const Vec3 forward = t.Forward();
    const float targetYaw = std::atan2(direction.x, direction.z) * kRadToDeg;
    float yaw = targetYaw;
    if (forward.x * forward.x + forward.z * forward.z > 1e-8f) {
        yaw = std::atan2(forward.x, forward.z) * kRadToDeg;
        float delta = std::remainder(targetYaw - yaw, 360.0f);
        const float maxTurn = std::max(angularSpeed, 0.0f) * dt;
        yaw += std::clamp(delta, -maxTurn, maxTurn);
    }
    t.SetRotation(EulerDegrees(Vec3(0.0f, yaw, 0.0f)));
}

void NavAgent::Step(float dt) {
    if (!_hasPath) return;  // the transform leads: nothing to do
    const dtNavMeshQuery* query = _navigation ? _navigation->Query() : nullptr;
    if (!query) return ResetPath();
    Transform& transform = GetTransform();

    // Game code placed the object elsewhere: carry on from there.
    if (glm::distance(transform.Position(), _lastWritten) > kMovedMetres && !PlanTo(_destination))
        return ResetPath();

    float corners[kSteerCorners * 3];
    unsigned char flags[kSteerCorners];
    int count = 0;
    query->findStraightPath(&_position.x, &_target.x, _path.data(), _pathCount, corners, flags,
                            nullptr, &count, kSteerCorners);
    Vec3 next = _target;
    bool nextFound = false;
    bool endInSight = false;
    bool nextIsEnd = false;
    float toEnd = std::numeric_limits<float>::max();
    float along = 0.0f;
    Vec3 previous = _position;
    for (int i = 0; i < count; ++i) {
        const Vec3 corner = ToVec3(&corners[i * 3]);
        along += glm::distance(previous, corner);
        previous = corner;
        const bool isEnd = (flags[i] & DT_STRAIGHTPATH_END) != 0;
        if (!nextFound && along > kCornerReachedMetres) {
            next = corner;
            nextFound = true;
            nextIsEnd = isEnd;
        }
        if (isEnd) {
            endInSight = true;
            toEnd = along;
        }
    }
    if (count == 0) {  // no corners: head straight for the end
        toEnd = glm::distance(_position, _target);
        endInSight = nextIsEnd = nextFound = true;
    }

    const float brakeDistance = toEnd - std::max(stoppingDistance, 0.0f);
    const bool arrived = endInSight && brakeDistance <= kCornerReachedMetres;
    if (arrived && !_stopped) {
        _velocity = Vec3(0.0f);
        return;
    }

    // Steer for the next corner at top speed, slowing so as to halt at the end.
    Vec3 desired(0.0f);
    if (!_stopped && nextFound) {
        float wanted = std::max(speed, 0.0f);
        if (endInSight)
            wanted =
                std::min(wanted, acceleration > 0 ? std::sqrt(2.0f * acceleration * brakeDistance)
                                                  : brakeDistance / dt);
        const Vec3 toNext = next - _position;
        if (SqrMagnitude(toNext) > kZeroVectorSqrEpsilon) desired = glm::normalize(toNext) * wanted;
    }
    Vec3 change = desired - _velocity;
    const float maxChange =
        acceleration > 0 ? acceleration * dt : std::numeric_limits<float>::max();
    const float changeLength = glm::length(change);
    if (changeLength > maxChange) change *= maxChange / changeLength;
    _velocity += change;

    Vec3 step = _velocity * dt;
    bool landing = false;
    if (!_stopped && nextIsEnd && glm::length(step) >= brakeDistance &&
        SqrMagnitude(next - _position) > kZeroVectorSqrEpsilon) {
        // The last bit: land on the stopping point instead of overshooting it.
        step = glm::normalize(next - _position) * std::max(brakeDistance, 0.0f);
        landing = true;
    }
    if (SqrMagnitude(step) < kZeroVectorSqrEpsilon) {
        _velocity = Vec3(0.0f);
        return;
    }

    const Vec3 wantedPosition = _position + step;
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const dtStatus status =
        query->moveAlongSurface(_poly, &_position.x, &wantedPosition.x, &_navigation->Filter(),
                                result, visited, &visitedCount, kMaxVisited);
    if (dtStatusFailed(status) || visitedCount == 0) return ResetPath();
    Vec3 moved = ToVec3(result);
    _poly = visited[visitedCount - 1];
    float height = 0.0f;
    if (dtStatusSucceed(query->getPolyHeight(_poly, result, &height))) moved.y = height;

    // Sliding along a wall loses speed, as it should.
    _velocity = landing ? Vec3(0.0f) : (moved - _position) / dt;
    const Vec3 travelled = moved - _position;
    _position = moved;
    transform.SetPosition(_position);
    _lastWritten = transform.Position();
    // Swinging wide can leave the corridor: plan again from where the agent stands.
    if (!MergeVisited(visited, visitedCount) && !PlanTo(_destination)) return ResetPath();
    if (glm::length(travelled) / dt > kTurnMinSpeed) TurnToward(travelled, dt);
}

}  // namespace engine
