/*
 * Holds the live scene's navigation mesh, answers point and path queries on it, and steps the
 * agents that walk it. Build uses the baked file handed over beforehand by UseBakedFile; without
 * one it builds on the calling thread, and with one that cannot be used it queues a rebuild
 * through _runOnLoader. Update picks up the finished rebuild, so a scene can run for a while with
 * no mesh, during which queries report failure. Baked, built and rebuilt meshes all go live
 * through Install, and ClearMesh drops the mesh along with the agents' paths.
 */
#include "engine/navigation/navigation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"
#include "engine/navigation/detour_mesh.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_static.h"

namespace engine {

// NavAgent declares its own ref type, so the widths must agree for polygon refs to pass between
// agents and Detour unchanged.
static_assert(sizeof(NavAgent::PolyRef) == sizeof(dtPolyRef),
              "Detour was built with 64-bit polygon refs");

// [SECTION] Mesh ownership

struct Navigation::Mesh : DetourMesh {};

// A rebuild on the loader thread: its input, and its result once `ready`.
struct Navigation::Rebuild {
    NavGeometry geometry;
    NavBuildSettings settings;
    std::string bakedPath;
    // Read once, before the build starts. A build already running carries on, and its result is
    // dropped because _rebuild no longer points to the job.
    std::atomic<bool> cancelled{false};
    // The release store on the loader thread pairs with the acquire loads in Update and
    // FinishRebuild, which makes the plain result fields readable once this is true.
    std::atomic<bool> ready{false};
    // Written by the loader thread before `ready`.
    NavMeshData mesh;
    std::string error;
    std::vector<std::string> messages;
};

// [SECTION] Navigation

Navigation::Navigation(Services& runtime, RunOnLoader runOnLoader, bool reproducibleLoads)
    : _runtime(runtime),
      _runOnLoader(std::move(runOnLoader)),
      _reproducibleLoads(reproducibleLoads) {
    // A level's agents (the guest, the hero's at the level's end) join without
    // growing the list in their frame.
    _agents.reserve(kReservedAgents);
}

Navigation::~Navigation() = default;

bool Navigation::HasMesh() const {
    return _mesh != nullptr;
}

bool Navigation::LowestPoint(float& y) const {
    if (!_mesh) return false;
    y = _lowestY;
    return true;
}

const dtNavMeshQuery* Navigation::Query() const {
    return _mesh ? _mesh->query : nullptr;
}

// Returns a reference, so a static default filter stands in while there is no mesh.
const dtQueryFilter& Navigation::Filter() const {
    static const dtQueryFilter kNoMesh;
    return _mesh ? _mesh->filter : kNoMesh;
}

void Navigation::ClearMesh() {
    // Paths hold polygon refs of the old mesh.
    for (NavAgent* agent : _agents)
        if (agent) agent->ResetPath();
    _mesh.reset();
    _polygonCount = 0;
    _source = NavMeshSource::None;
    // A rebuild still on its way is for the scene that is going.
    if (_rebuild) _rebuild->cancelled.store(true);
    // Drops only this side's share; the queued lambda holds its own, so the job outlives this
    // reset while the loader uses it.
    _rebuild.reset();
}

bool Navigation::FindNearestPoint(Vec3 point, Vec3& onMesh) const {
    return FindNearestPoint(point, _settings.snapHalfExtents, onMesh);
}

bool Navigation::FindNearestPoint(Vec3 point, Vec3 halfExtents, Vec3& onMesh) const {
    if (!_mesh) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    const dtStatus status =
        _mesh->query->findNearestPoly(&point.x, &halfExtents.x, &_mesh->filter, &ref, nearest);
    // Detour reports success with a zero ref when the box holds no polygon, so both are tested.
    // `onMesh` is left as it was on failure.
    if (dtStatusFailed(status) || ref == 0) return false;
    onMesh = Vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a straight
// line through that chain to get the corners. `corners` is emptied first, so an Invalid result
// leaves no old path behind.
PathStatus Navigation::FindPath(Vec3 start, Vec3 end, std::vector<Vec3>& corners,
                                int maxCorners) const {
    corners.clear();
    if (!_mesh) return PathStatus::Invalid;
    const dtNavMeshQuery& query = *_mesh->query;
    const dtQueryFilter& filter = _mesh->filter;
    dtPolyRef startRef = 0, endRef = 0;
    float from[3], to[3];
    if (dtStatusFailed(query.findNearestPoly(&start.x, &_settings.snapHalfExtents.x, &filter,
                                             &startRef, from)) ||
        startRef == 0)
        return PathStatus::Invalid;
    if (dtStatusFailed(
            query.findNearestPoly(&end.x, &_settings.snapHalfExtents.x, &filter, &endRef, to)) ||
        endRef == 0)
        return PathStatus::Invalid;

    std::array<dtPolyRef, NavAgent::kMaxPathPolygons> path;
    int pathCount = 0;
    const dtStatus found = query.findPath(startRef, endRef, from, to, &filter, path.data(),
                                          &pathCount, NavAgent::kMaxPathPolygons);
    if (dtStatusFailed(found) || pathCount == 0) return PathStatus::Invalid;
    const dtPolyRef last = path[static_cast<size_t>(pathCount - 1)];
    // Comparing the last polygon also catches a chain cut short by the path buffer, which ends
    // before the goal's polygon.
    const bool partial = dtStatusDetail(found, DT_PARTIAL_RESULT) || last != endRef;
    // A partial way ends at the point of its last polygon nearest the goal.
    if (partial) {
        float closest[3];
        if (dtStatusFailed(query.closestPointOnPoly(last, to, closest, nullptr)))
            return PathStatus::Invalid;
        std::copy(closest, closest + 3, to);
    }

    std::array<float, kMaxPathCorners * 3> points;
    int count = 0;
    // Keeps the count within the stack buffer: 0 becomes 1, and anything above kMaxPathCorners
    // becomes kMaxPathCorners.
    const int wanted = std::clamp(maxCorners, 1, kMaxPathCorners);
    if (dtStatusFailed(query.findStraightPath(from, to, path.data(), pathCount, points.data(),
                                              nullptr, nullptr, &count, wanted)) ||
        count == 0)
        return PathStatus::Invalid;
    for (int i = 0; i < count; ++i) {
        const float* p = &points[static_cast<size_t>(i) * 3];
        corners.emplace_back(p[0], p[1], p[2]);
    }
    return partial ? PathStatus::Partial : PathStatus::Complete;
}

// [SECTION] Building

void Navigation::UseBakedFile(BakedNavMeshFile file) {
    _bakedFile = std::move(file);
}

void Navigation::Build(Scene& scene) {
    ClearMesh();
    Log& log = _runtime.GetLog();
    NavGeometry geometry = GatherNavGeometry(scene, _settings);
    for (const std::string& warning : geometry.warnings) log.Warn("navigation: {}", warning);
    // Taken out before the early return below, so a file meant for this scene cannot be left over
    // for the next Build.
    std::optional<BakedNavMeshFile> baked = std::exchange(_bakedFile, std::nullopt);
    if (!geometry.anyWalkable) return;  // an empty mesh: no agent finds a path

    if (!baked) {
        std::string error;
        std::vector<std::string> messages;
        NavMeshData data = BuildNavMeshData(geometry, _settings, error, messages);
        for (const std::string& message : messages) log.Warn("navigation build: {}", message);
        if (!error.empty()) {
            log.Error("navigation: building the mesh failed at {}; no paths in this scene", error);
            return;
        }
        if (data.data) Install(std::move(data), NavMeshSource::Built);
        return;
    }

    NavMeshData data;
    std::string whyNot;
    if (OpenBakedNavMesh(*baked, geometry, data, whyNot) == BakedNavMeshResult::Opened) {
        if (!data.data) return;  // baked with nothing walkable left
        if (Install(std::move(data), NavMeshSource::Baked)) {
            log.Info("navigation: {} loaded ({} polygons)", baked->path, _polygonCount);
            return;
        }
        whyNot = "Detour cannot load it";
    }
    log.Info("navigation: {} cannot be used: {}; the mesh is rebuilt on the loader thread",
             baked->path, whyNot);
    StartRebuild(std::move(geometry), baked->path);
    // Waiting here means the mesh is in place, or has failed, when Build returns, instead of
    // appearing at an Update that depends on thread timing.
    if (_reproducibleLoads) FinishRebuild();
}

// The job gets its own geometry and a copy of the settings, so the loader thread reads nothing
// that belongs to this object.
void Navigation::StartRebuild(NavGeometry geometry, std::string bakedPath) {
    auto job = std::make_shared<Rebuild>();
    job->geometry = std::move(geometry);
    job->settings = _settings;
    job->bakedPath = std::move(bakedPath);
    _rebuild = job;
    _runOnLoader([job] {
        if (!job->cancelled.load())
            job->mesh = BuildNavMeshData(job->geometry, job->settings, job->error, job->messages);
        // Set after a cancelled or failed build too, since FinishRebuild waits on this flag alone.
        job->ready.store(true, std::memory_order_release);
    });
}

// Blocks the caller, polling every 200 microseconds. The queued work has to run without this
// thread's help, or the loop never ends.
void Navigation::FinishRebuild() {
    if (!_rebuild) return;
    while (!_rebuild->ready.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    TakeRebuilt();
}

// Call only once `ready` has been seen true. Moving _rebuild out first leaves it null, so a result
// is taken once whatever the outcome.
void Navigation::TakeRebuilt() {
    const std::shared_ptr<Rebuild> job = std::move(_rebuild);
    Log& log = _runtime.GetLog();
    for (const std::string& message : job->messages) log.Warn("navigation build: {}", message);
    if (!job->error.empty()) {
        log.Error("navigation: building the mesh failed at {}; no paths in this scene", job->error);
        return;
    }
    if (!job->mesh.data) return;
    if (Install(std::move(job->mesh), NavMeshSource::Rebuilt))
        log.Info("navigation: the mesh was rebuilt ({} polygons); `tidyrow bake` stores it in {}",
                 _polygonCount, job->bakedPath);
}

bool Navigation::Install(NavMeshData data, NavMeshSource source) {
    Log& log = _runtime.GetLog();
    auto fail = [&](const char* step) {
        log.Error("navigation: {} failed; no paths in this scene", step);
        return false;
    };
    auto mesh = std::make_unique<Mesh>();
    // Read before the data is moved into Load, which takes it over.
    const int polygons = data.polygons;
    switch (mesh->Load(std::move(data))) {
        case DetourMesh::Failure::None:
            break;
        case DetourMesh::Failure::Allocating:
            return fail("allocating the mesh");
        case DetourMesh::Failure::Loading:
            return fail("loading the mesh");
        case DetourMesh::Failure::Querying:
            return fail("the path query");
    }

    // The lowest ground the mesh covers: the floor of the level for the movers' safety net.
    const dtNavMesh& navMesh = *mesh->navMesh;
    float lowest = std::numeric_limits<float>::infinity();
    for (int i = 0; i < navMesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = navMesh.getTile(i);
        // Tile slots not in use have no header.
        if (!tile || !tile->header) continue;
        for (int v = 0; v < tile->header->vertCount; ++v)
            lowest = std::min(lowest, tile->verts[v * 3 + 1]);
        // Detail vertices follow the ground more closely and can lie below the polygon corners.
        // Heights sit at v * 3 + 1, so vertex 2 has its height at index 7.
        for (int v = 0; v < tile->header->detailVertCount; ++v)
            lowest = std::min(lowest, tile->detailVerts[v * 3 + 1]);
    }
    _mesh = std::move(mesh);
    _polygonCount = polygons;
    // With no vertices the minimum stays infinite, and 0 is stored instead.
    _lowestY = std::isfinite(lowest) ? lowest : 0.0f;
    _source = source;
    return true;
}

// [SECTION] Agents

void Navigation::AddAgent(NavAgent& agent) {
    assert(agent._slot < 0 && "Navigation::AddAgent: agent already registered");
    // Repeats the assert's condition for builds where asserts are compiled out; a second entry
    // would step the agent twice per update.
    if (agent._slot >= 0) return;
    agent._slot = static_cast<int>(_agents.size());
    _agents.push_back(&agent);
    ++_agentCount;
}

// Leaves a null in the list instead of erasing, so the other agents' slots stay right and an agent
// can be removed while Update is looping.
void Navigation::RemoveAgent(NavAgent& agent) {
    if (agent._slot < 0) return;
    _agents[static_cast<size_t>(agent._slot)] = nullptr;
    agent._slot = -1;
    _agentsHaveHoles = true;
    --_agentCount;
}

void Navigation::Update(float dt) {
    if (_rebuild && _rebuild->ready.load(std::memory_order_acquire)) TakeRebuilt();
    if (dt > 0) {
        // The count is fixed up front, so agents added during a step wait for the next update.
        // Indexing also stays valid if the list reallocates.
        const size_t count = _agents.size();
        for (size_t i = 0; i < count; ++i)
            if (NavAgent* agent = _agents[i]) agent->Step(dt);
    }
    if (!_agentsHaveHoles) return;
    // Closes the gaps in order and renumbers slots: [A, null, C] becomes [A, C], with C's slot
    // going from 2 to 1. This runs after the stepping loop, when no index is in use, and also when
    // dt is 0.
    size_t j = 0;
    for (NavAgent* agent : _agents) {
        if (!agent) continue;
        agent->_slot = static_cast<int>(j);
        _agents[j++] = agent;
    }
    _agents.resize(j);
    _agentsHaveHoles = false;
}

}  // namespace engine
