// Navigation: one Recast navigation mesh per active scene, built from its
// NavStatic boxes when the scene becomes active, and the agents that follow
// Detour paths over it. Building is synchronous and meant for plots of about
// 60 × 60 m; a scene without walkable boxes gets an empty mesh (no paths).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/math.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavAgent;
class Runtime;
class Scene;

// How the mesh is voxelised and which agent it is carved for. Agents of every
// size share one mesh: walls keep `agentRadius` of clearance.
struct NavBuildSettings {
    float cellSize = 0.2f;             // metres across one voxel (x and z)
    float cellHeight = 0.1f;           // metres of one voxel (y)
    float agentRadius = 0.5f;          // metres kept clear of walls and obstacles
    float agentHeight = 2.0f;          // metres of headroom a walkable floor needs
    float agentMaxClimb = 0.4f;        // metres of step an agent walks up or down
    float agentMaxSlopeDegrees = 45.0f;
    // Half size of the box, in metres, searched for the nearest mesh point when a
    // position is off the mesh (destinations, agents placed beside it).
    Vec3 snapHalfExtents{2.0f, 2.0f, 2.0f};
    // A larger scene grows the cell size so the grid stays within this many cells
    // per side (build time and memory stay bounded).
    int maxCellsPerSide = 1024;
};

class Navigation {
public:
    explicit Navigation(Runtime& runtime);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Replaces the mesh with one built from the scene's active NavStatic boxes
    // (called by the runtime before the scene goes live). Agents that survive the
    // change (kept-alive objects) lose their paths.
    void Build(Scene& scene);
    // Moves every live agent along its path by `dt` seconds of scaled time.
    void Update(float dt);

    // Used by the next Build.
    NavBuildSettings& Settings() { return _settings; }
    const NavBuildSettings& Settings() const { return _settings; }

    // True when the last Build produced at least one walkable polygon.
    bool HasMesh() const;
    int PolygonCount() const { return _polygonCount; }
    // The nearest point of the mesh within Settings().snapHalfExtents of `point`;
    // false when there is none (or no mesh).
    bool FindNearestPoint(Vec3 point, Vec3& onMesh) const;
    // Number of agents currently registered (enabled and active).
    size_t AgentCount() const { return _agentCount; }

    // [internal] agents register while enabled and active.
    void AddAgent(NavAgent& agent);
    void RemoveAgent(NavAgent& agent);
    // [internal] the Detour query agents plan and move with; null without a mesh.
    const dtNavMeshQuery* Query() const;
    const dtQueryFilter& Filter() const;

private:
    struct Mesh;

    void ClearMesh();

    Runtime& _runtime;
    NavBuildSettings _settings;
    std::unique_ptr<Mesh> _mesh;
    int _polygonCount = 0;
    std::vector<NavAgent*> _agents;  // nullptr where an agent left; compacted after Update
    size_t _agentCount = 0;
    bool _agentsHaveHoles = false;
};

}  // namespace engine
