// A navigation agent: walks its object over the scene's navigation mesh to a
// destination along a Detour path, accelerating, turning and braking as set
// below. Without a destination it leaves the transform alone and takes the
// object's position as its own (game code may place it anywhere).
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

class Navigation;

// What a path request gave: the whole way, the way to the closest reachable
// point, or nothing.
enum class PathStatus { Complete, Partial, Invalid };

class NavAgent : public Component {
public:
    float speed = 3.5f;           // top speed, m/s
    float acceleration = 8.0f;    // m/s², also used to brake
    float angularSpeed = 120.0f;  // turn speed, degrees/s
    float radius = 0.5f;  // metres (the mesh is carved for Navigation::Settings().agentRadius)
    float height = 2.0f;  // metres
    float stoppingDistance = 0.0f;  // metres short of the destination where the agent halts

    static void Describe(Fields<NavAgent>& f) {
        f.Add("speed", &NavAgent::speed)
            .About("top walking speed in metres per second")
            .Add("acceleration", &NavAgent::acceleration)
            .About("metres per second per second to speed up, and to brake")
            .Add("angularSpeed", &NavAgent::angularSpeed)
            .About("turning speed in degrees per second")
            .Add("radius", &NavAgent::radius)
            .About(
                "metres the agent keeps from walls (the mesh is carved for the game's agent "
                "radius)")
            .Add("height", &NavAgent::height)
            .About("the agent's height in metres")
            .Add("stoppingDistance", &NavAgent::stoppingDistance)
            .About("metres short of the destination where it halts; 0 walks right to it");
    }

    bool IsBody() const override { return true; }

    // Plans a path from the object's position to `destination` (world, metres).
    // A destination off the mesh is snapped to the nearest mesh point within the
    // navigation's snap box. False when no path can be had (no mesh, agent or
    // destination too far from it, agent not active): the agent then has no path
    // and stops. True with Status() Partial when only part of the way is walkable.
    // An agent standing beside the mesh steps onto its nearest point as it starts.
    bool SetDestination(Vec3 destination);
    // Where the current path ends (the snapped, possibly partial, destination).
    Vec3 Destination() const { return _target; }
    // Metres left along the path; 0 without a path.
    float RemainingDistance() const;
    bool HasPath() const { return _hasPath; }
    // Complete or Partial while there is a path; Invalid without one.
    PathStatus Status() const { return _hasPath ? _status : PathStatus::Invalid; }
    // World velocity of the last move, m/s.
    Vec3 Velocity() const { return _velocity; }
    // A stopped agent keeps its path but brakes to a halt until started again.
    bool IsStopped() const { return _stopped; }
    void SetStopped(bool stopped) { _stopped = stopped; }
    // Drops the path; the agent halts where it stands. Disabling the agent does too.
    void ResetPath();

    // Polygon references of the mesh (Detour's, 32-bit).
    using PolyRef = unsigned int;
    static constexpr int kMaxPathPolygons = 256;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Navigation;

    // One frame of movement (called by Navigation::Update).
    void Step(float dt);
    // Finds the polygon under the object's current position; false when off the mesh.
    bool LocateOnMesh();
    bool PlanTo(Vec3 destination);
    // Drops the polygons the agent has walked past; false when it left the corridor.
    bool MergeVisited(const PolyRef* visited, int visitedCount);
    void TurnToward(Vec3 direction, float dt);

    Navigation* _navigation = nullptr;
    int _slot = -1;  // index in the navigation's agent list

    std::array<PolyRef, kMaxPathPolygons> _path{};
    int _pathCount = 0;
    PolyRef _poly = 0;        // the polygon under the agent
    Vec3 _position{0.0f};     // the agent's point on the mesh
    Vec3 _lastWritten{0.0f};  // the object's position as the agent last left it
    Vec3 _destination{0.0f};  // as asked, before snapping
    Vec3 _target{0.0f};       // the end of the path on the mesh
    Vec3 _velocity{0.0f};
    PathStatus _status = PathStatus::Invalid;
    bool _hasPath = false;
    bool _stopped = false;
};

}  // namespace engine
