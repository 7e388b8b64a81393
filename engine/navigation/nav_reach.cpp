/*
 * Builds a private navigation mesh from a scene's boxes and answers whether ground near a place
 * can be walked to from a chosen start. Build comes first and forgets the previous mesh and marks.
 * SetStart then floods outward from the polygons around the start and keeps their refs in
 * _reached, which Near compares with the polygons around another place. Both find polygons the
 * same way: Detour picks candidates by bounds, and Inside then checks the actual point on each
 * one.
 */
#include "engine/navigation/nav_reach.h"

#include <array>
#include <cmath>
#include <vector>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/navigation/detour_mesh.h"
#include "engine/navigation/nav_bake.h"
#include "engine/navigation/navigation.h"

namespace engine {

namespace {

// Polygons looked at around one place; a box of a few metres on a plot's mesh holds far fewer.
constexpr int kMaxPolygonsNear = 256;
// Slack for points that lie on the box's faces.
constexpr float kBoxSlackMetres = 1e-3f;

}  // namespace

struct NavReach::Mesh : DetourMesh {};

NavReach::NavReach() = default;
NavReach::~NavReach() = default;

bool NavReach::HasMesh() const {
    return _mesh != nullptr;
}

// Old mesh and marks go first, so a failed build or a scene with nothing walkable leaves HasMesh
// false and no answers about an earlier scene.
bool NavReach::Build(Scene& scene, const NavBuildSettings& settings, std::string& error) {
    _mesh.reset();
    _reached.clear();
    const NavGeometry geometry = GatherNavGeometry(scene, settings);
    if (!geometry.anyWalkable) return true;
    std::vector<std::string> messages;
    NavMeshData data = BuildNavMeshData(geometry, settings, error, messages);
    if (!error.empty()) return false;
    if (!data.data) return true;  // nothing walkable left once obstacles are carved
    auto mesh = std::make_unique<Mesh>();
    switch (mesh->Load(std::move(data))) {
        case DetourMesh::Failure::None:
            break;
        case DetourMesh::Failure::Querying:
            error = "the navigation mesh could not be queried";
            return false;
        default:
            error = "the navigation mesh could not be loaded";
            return false;
    }
    // Stored only once loading has succeeded, so a non-null _mesh can be queried.
    _mesh = std::move(mesh);
    return true;
}

namespace {

bool Inside(const float* point, Vec3 center, Vec3 halfExtents) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::abs(point[axis] - center[axis]) > halfExtents[axis] + kBoxSlackMetres)
            return false;
    return true;
}

}  // namespace

bool NavReach::SetStart(Vec3 start, Vec3 halfExtents) {
    _reached.clear();
    if (!_mesh) return false;
    std::array<dtPolyRef, kMaxPolygonsNear> near{};
    int count = 0;
    _mesh->query->queryPolygons(&start.x, &halfExtents.x, &_mesh->filter, near.data(), &count,
                                kMaxPolygonsNear);
    std::vector<dtPolyRef> open;
    for (int i = 0; i < count; ++i) {
        float closest[3];
        if (dtStatusFailed(_mesh->query->closestPointOnPoly(near[static_cast<size_t>(i)], &start.x,
                                                            closest, nullptr)) ||
            !Inside(closest, start, halfExtents))
            continue;
        // The insert succeeds once per ref, so a polygon enters the open list a single time and
        // the flood ends even where the links form loops.
        if (_reached.insert(near[static_cast<size_t>(i)]).second)
            open.push_back(near[static_cast<size_t>(i)]);
    }
    // Every polygon joined to those, through the links the mesh keeps between neighbours.
    const dtNavMesh& navMesh = *_mesh->navMesh;
    while (!open.empty()) {
        const dtPolyRef ref = open.back();
        open.pop_back();
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        if (dtStatusFailed(navMesh.getTileAndPolyByRef(ref, &tile, &poly))) continue;
        for (unsigned int link = poly->firstLink; link != DT_NULL_LINK;
             link = tile->links[link].next) {
            const dtPolyRef next = tile->links[link].ref;
            const dtMeshTile* nextTile = nullptr;
            const dtPoly* nextPoly = nullptr;
            // A zero ref is a link that leads nowhere. The flag is tested here because following
            // links by hand bypasses the query filter.
            if (!next || dtStatusFailed(navMesh.getTileAndPolyByRef(next, &nextTile, &nextPoly)) ||
                (nextPoly->flags & kNavWalkableFlag) == 0)
                continue;
            if (_reached.insert(next).second) open.push_back(next);
        }
    }
    return !_reached.empty();
}

// One reached polygon settles the answer at once; other ground is only remembered, as a later
// candidate may still be reached. Without a successful SetStart the set is empty, so ground gives
// Unreached.
NavReach::Reach NavReach::Near(Vec3 center, Vec3 halfExtents) const {
    if (!_mesh) return Reach::NoGround;
    std::array<dtPolyRef, kMaxPolygonsNear> near{};
    int count = 0;
    _mesh->query->queryPolygons(&center.x, &halfExtents.x, &_mesh->filter, near.data(), &count,
                                kMaxPolygonsNear);
    bool ground = false;
    for (int i = 0; i < count; ++i) {
        const dtPolyRef ref = near[static_cast<size_t>(i)];
        float closest[3];
        if (dtStatusFailed(_mesh->query->closestPointOnPoly(ref, &center.x, closest, nullptr)) ||
            !Inside(closest, center, halfExtents))
            continue;
        if (_reached.count(ref)) return Reach::Reached;
        ground = true;
    }
    return ground ? Reach::Unreached : Reach::NoGround;
}

}  // namespace engine
