// Navigation: one Recast navigation mesh per active scene, made from its
// NavStatic boxes when the scene becomes active, and the agents that follow
// Detour paths over it. A scene loaded from a file takes the mesh baked beside
// it (nav_bake.h) when that was baked from the same boxes; when the file is
// missing or stale the mesh is rebuilt on the loader thread and arrives a few
// frames later (in reproducible headless runs, before the scene goes live).
// A scene made in code is built at once. A scene without walkable boxes gets
// an empty mesh (no paths). Meant for plots of about 60 × 60 m.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/navigation/nav_bake.h"

class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavAgent;
class Services;
class Scene;
enum class PathStatus;  // engine/navigation/nav_agent.h

// How the mesh in use came to be.
enum class NavMeshSource {
    None,     // no mesh: nothing walkable, or one still being rebuilt
    Built,    // built at once, for a scene made in code
    Baked,    // taken from the scene's baked file
    Rebuilt,  // the baked file was missing or stale: built on the loader thread
};

// How the mesh is voxelised and which agent it is carved for. Agents of every
// size share one mesh: walls keep `agentRadius` of clearance.
struct NavBuildSettings {
    float cellSize = 0.2f;       // metres across one voxel (x and z)
    float cellHeight = 0.1f;     // metres of one voxel (y)
    float agentRadius = 0.5f;    // metres kept clear of walls and obstacles
    float agentHeight = 2.0f;    // metres of headroom a walkable floor needs
    float agentMaxClimb = 0.4f;  // metres of step an agent walks up or down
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
    // Runs a job on the scene loader's worker thread.
    using RunOnLoader = std::function<void(std::function<void()> job)>;

    // `reproducibleLoads`: a rebuild is waited for at once, so a headless run
    // never depends on how fast the worker is (RuntimeOptions).
    Navigation(Services& runtime, RunOnLoader runOnLoader, bool reproducibleLoads);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Replaces the mesh with the one of the scene's active NavStatic boxes
    // (called by the runtime before the scene goes live): from the baked file
    // handed over with UseBakedFile, else built at once. Agents that survive the
    // change (kept-alive objects) lose their paths.
    void Build(Scene& scene);
    // [internal] The scene manager hands over the baked file of the scene it is
    // about to make active (read beforehand, off the main thread when it can);
    // the next Build takes its mesh from it, or rebuilds the mesh on the loader
    // thread when the file is missing or stale.
    void UseBakedFile(BakedNavMeshFile file);
    // Takes in a mesh rebuilt on the loader thread once it is ready, then moves
    // every live agent along its path by `dt` seconds of scaled time.
    void Update(float dt);
    // True while the active scene's mesh is being rebuilt on the loader thread.
    bool IsRebuilding() const { return _rebuild != nullptr; }
    // Waits for a mesh being rebuilt and takes it in (reproducible runs, tools, tests).
    void FinishRebuild();
    NavMeshSource Source() const { return _source; }

    // Used by the next Build.
    NavBuildSettings& Settings() { return _settings; }
    const NavBuildSettings& Settings() const { return _settings; }

    // True when the last Build produced at least one walkable polygon.
    bool HasMesh() const;
    int PolygonCount() const { return _polygonCount; }
    // The nearest point of the mesh within Settings().snapHalfExtents of `point`;
    // false when there is none (or no mesh).
    bool FindNearestPoint(Vec3 point, Vec3& onMesh) const;
    // The same within a box of `halfExtents` metres around `point`.
    bool FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& onMesh) const;
    // Height of the lowest walkable point of the mesh, metres; false without a mesh.
    bool LowestPoint(float& y) const;
    // The corners of the shortest walkable way from `start` to `end` (world,
    // metres; each snapped to the mesh like FindNearestPoint): the snapped start
    // first, the end of the way last, at most `maxCorners` (1..kMaxPathCorners)
    // of them. Complete when the way reaches `end`; Partial when only part of it
    // is walkable (it then ends at the reachable point nearest `end`); Invalid,
    // with no corners, when either point has no mesh near it. Allocates nothing
    // once `corners` has the capacity.
    static constexpr int kMaxPathCorners = 64;
    PathStatus FindPath(Vec3 start, Vec3 end, std::vector<Vec3>& corners,
                        int maxCorners = kMaxPathCorners) const;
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
    struct Rebuild;

    void ClearMesh();
    bool Install(NavMeshData data, NavMeshSource source);
    void StartRebuild(NavGeometry geometry, std::string bakedPath);
    void TakeRebuilt();

    Services& _runtime;
    RunOnLoader _runOnLoader;
    bool _reproducibleLoads;
    NavBuildSettings _settings;
    std::unique_ptr<Mesh> _mesh;
    int _polygonCount = 0;
    float _lowestY = 0.0f;
    NavMeshSource _source = NavMeshSource::None;
    std::optional<BakedNavMeshFile> _bakedFile;  // handed over for the next Build
    std::shared_ptr<Rebuild> _rebuild;           // shared with the loader thread
    static constexpr size_t kReservedAgents = 16;
    std::vector<NavAgent*> _agents;  // nullptr where an agent left; compacted after Update
    size_t _agentCount = 0;
    bool _agentsHaveHoles = false;
};

}  // namespace engine
