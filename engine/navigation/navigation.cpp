#include "engine/navigation/navigation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_static.h"

namespace engine {

static_assert(sizeof(NavAgent::PolyRef) == sizeof(dtPolyRef), "Detour was built with 64-bit polygon refs");

// [SECTION] Mesh ownership

struct Navigation::Mesh {
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;

    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(navMesh);
    }
};

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxVertsPerPoly = 6;
constexpr int kMaxSearchNodes = 2048;

// Recast's messages go to our log; its timers stay off.
class BuildContext : public rcContext {
public:
    explicit BuildContext(Log& log) : rcContext(true), _log(log) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) _log.Error("navigation build: {}", std::string(msg, static_cast<size_t>(len)));
        else if (category == RC_LOG_WARNING) _log.Warn("navigation build: {}", std::string(msg, static_cast<size_t>(len)));
    }

private:
    Log& _log;
};

// Recast's intermediate results, freed however the build ends.
struct BuildScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polyMesh = nullptr;
    rcPolyMeshDetail* detailMesh = nullptr;
    ~BuildScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polyMesh);
        rcFreePolyMeshDetail(detailMesh);
    }
};

// The boxes as one triangle soup for Recast, plus each obstacle's footprint.
struct Geometry {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;     // three vertex indices per triangle
    std::vector<unsigned char> areas;  // one Recast area per triangle
    struct Footprint {
        std::vector<Vec3> hull;  // convex, in the xz plane
        float minY = 0, maxY = 0;
    };
    std::vector<Footprint> obstacles;
    bool anyWalkable = false;
};

// Active as it will be once the scene goes live (Build runs before that).
bool WillBeActive(const NavStatic& box) {
    if (!box.Enabled()) return false;
    for (const SceneObject* o = &box.Object(); o; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}

std::vector<Vec3> ConvexHullXZ(std::vector<Vec3> points) {
    std::sort(points.begin(), points.end(),
              [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    std::vector<Vec3> hull(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

void AddBox(Geometry& geometry, const NavStatic& box, float maxSlopeDegrees) {
    const std::array<Vec3, 8> c = box.WorldCorners();
    const int base = static_cast<int>(geometry.verts.size() / 3);
    for (const Vec3& p : c) geometry.verts.insert(geometry.verts.end(), {p.x, p.y, p.z});
    // Faces by corner bits (bit 0 +x, bit 1 +y, bit 2 +z); the +y face is the top.
    static constexpr int kFaces[6][4] = {
        {2, 3, 7, 6},  // +y (top)
        {0, 4, 5, 1},  // -y
        {1, 5, 7, 3},  // +x
        {0, 2, 6, 4},  // -x
        {4, 6, 7, 5},  // +z
        {0, 1, 3, 2},  // -z
    };
    const bool walkable = box.kind == NavStaticKind::Walkable;
    const Vec3 topNormal = glm::normalize(glm::cross(c[7] - c[2], c[6] - c[2]) * -1.0f);
    const bool topWalkable = walkable && std::abs(topNormal.y) >= std::cos(maxSlopeDegrees * kDegToRad);
    for (int f = 0; f < 6; ++f) {
        const unsigned char area = (f == 0 && topWalkable) ? RC_WALKABLE_AREA : RC_NULL_AREA;
        geometry.tris.insert(geometry.tris.end(), {base + kFaces[f][0], base + kFaces[f][1], base + kFaces[f][2],
                                                   base + kFaces[f][0], base + kFaces[f][2], base + kFaces[f][3]});
        geometry.areas.insert(geometry.areas.end(), {area, area});
    }
    if (topWalkable) geometry.anyWalkable = true;
    if (!walkable) {
        Geometry::Footprint footprint;
        footprint.hull = ConvexHullXZ({c.begin(), c.end()});
        footprint.minY = c[0].y;
        footprint.maxY = c[0].y;
        for (const Vec3& p : c) {
            footprint.minY = std::min(footprint.minY, p.y);
            footprint.maxY = std::max(footprint.maxY, p.y);
        }
        geometry.obstacles.push_back(std::move(footprint));
    }
}

}  // namespace

// [SECTION] Navigation

Navigation::Navigation(Runtime& runtime) : _runtime(runtime) {}

Navigation::~Navigation() = default;

bool Navigation::HasMesh() const { return _mesh != nullptr; }

const dtNavMeshQuery* Navigation::Query() const { return _mesh ? _mesh->query : nullptr; }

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
}

bool Navigation::FindNearestPoint(Vec3 point, Vec3& onMesh) const {
    if (!_mesh) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    const dtStatus status =
        _mesh->query->findNearestPoly(&point.x, &_settings.snapHalfExtents.x, &_mesh->filter, &ref, nearest);
    if (dtStatusFailed(status) || ref == 0) return false;
    onMesh = Vec3(nearest[0], nearest[1], nearest[2]);
    return true;
}

// [SECTION] Building

void Navigation::Build(Scene& scene) {
    ClearMesh();
    Log& log = _runtime.GetLog();

    Geometry geometry;
    for (NavStatic* box : scene.FindAll<NavStatic>(true)) {
        if (!WillBeActive(*box)) continue;
        if (box->size.x <= 0 || box->size.y <= 0 || box->size.z <= 0) {
            log.Warn("navigation: NavStatic on '{}' has a size that is not positive; skipped", box->Object().Name());
            continue;
        }
        AddBox(geometry, *box, _settings.agentMaxSlopeDegrees);
    }
    if (!geometry.anyWalkable) return;  // an empty mesh: no agent finds a path

    const NavBuildSettings& s = _settings;
    const int vertCount = static_cast<int>(geometry.verts.size() / 3);
    const int triCount = static_cast<int>(geometry.areas.size());

    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    rcCalcBounds(geometry.verts.data(), vertCount, cfg.bmin, cfg.bmax);
    cfg.cs = std::max(s.cellSize, 0.01f);
    const float extent = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    if (s.maxCellsPerSide > 0 && extent / cfg.cs > static_cast<float>(s.maxCellsPerSide)) {
        cfg.cs = extent / static_cast<float>(s.maxCellsPerSide);
        log.Info("navigation: scene spans {:.0f} m; cells grown to {:.2f} m", extent, cfg.cs);
    }
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.agentMaxSlopeDegrees;
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    BuildContext ctx(log);
    BuildScratch b;
    auto fail = [&](const char* step) { log.Error("navigation: building the mesh failed at {}; no paths in this scene", step); };

    b.solid = rcAllocHeightfield();
    if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the height field");
    if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), vertCount, geometry.tris.data(), geometry.areas.data(),
                              triCount, *b.solid, cfg.walkableClimb))
        return fail("rasterising");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

    b.compact = rcAllocCompactHeightfield();
    if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact))
        return fail("the compact height field");
    // Carve obstacles before eroding, so agents keep their radius from them too.
    // The floor under an obstacle goes, as does its own top: nobody walks on it.
    const float climb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    for (const Geometry::Footprint& f : geometry.obstacles) {
        std::vector<float> hull;
        for (const Vec3& p : f.hull) hull.insert(hull.end(), {p.x, p.y, p.z});
        rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(f.hull.size()), f.minY - climb, f.maxY + cfg.ch,
                             RC_NULL_AREA, *b.compact);
    }
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact))
        return fail("eroding");
    if (!rcBuildDistanceField(&ctx, *b.compact)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

    b.contours = rcAllocContourSet();
    if (!b.contours || !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
        return fail("contours");
    b.polyMesh = rcAllocPolyMesh();
    if (!b.polyMesh || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polyMesh))
        return fail("polygons");
    b.detailMesh = rcAllocPolyMeshDetail();
    if (!b.detailMesh || !rcBuildPolyMeshDetail(&ctx, *b.polyMesh, *b.compact, cfg.detailSampleDist,
                                                cfg.detailSampleMaxError, *b.detailMesh))
        return fail("the detail mesh");

    rcPolyMesh& pm = *b.polyMesh;
    if (pm.npolys == 0) {
        log.Info("navigation: no walkable area is left once obstacles and clearance are taken out");
        return;
    }
    for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof(params));
    params.verts = pm.verts;
    params.vertCount = pm.nverts;
    params.polys = pm.polys;
    params.polyAreas = pm.areas;
    params.polyFlags = pm.flags;
    params.polyCount = pm.npolys;
    params.nvp = pm.nvp;
    params.detailMeshes = b.detailMesh->meshes;
    params.detailVerts = b.detailMesh->verts;
    params.detailVertsCount = b.detailMesh->nverts;
    params.detailTris = b.detailMesh->tris;
    params.detailTriCount = b.detailMesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = climb;
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("the Detour data");

    auto mesh = std::make_unique<Mesh>();
    mesh->navMesh = dtAllocNavMesh();
    if (!mesh->navMesh) {
        dtFree(data);
        return fail("allocating the mesh");
    }
    // The mesh owns `data` from here, even when init fails.
    if (dtStatusFailed(mesh->navMesh->init(data, dataSize, DT_TILE_FREE_DATA))) return fail("loading the mesh");
    mesh->query = dtAllocNavMeshQuery();
    if (!mesh->query || dtStatusFailed(mesh->query->init(mesh->navMesh, kMaxSearchNodes)))
        return fail("the path query");
    mesh->filter.setIncludeFlags(kWalkableFlag);
    mesh->filter.setExcludeFlags(0);
    _mesh = std::move(mesh);
    _polygonCount = pm.npolys;
}

// [SECTION] Agents

void Navigation::AddAgent(NavAgent& agent) {
    assert(agent._slot < 0 && "Navigation::AddAgent: agent already registered");
    if (agent._slot >= 0) return;
    agent._slot = static_cast<int>(_agents.size());
    _agents.push_back(&agent);
    ++_agentCount;
}

void Navigation::RemoveAgent(NavAgent& agent) {
    if (agent._slot < 0) return;
    _agents[static_cast<size_t>(agent._slot)] = nullptr;
    agent._slot = -1;
    _agentsHaveHoles = true;
    --_agentCount;
}

void Navigation::Update(float dt) {
    if (dt > 0) {
        const size_t count = _agents.size();
        for (size_t i = 0; i < count; ++i)
            if (NavAgent* agent = _agents[i]) agent->Step(dt);
    }
    if (!_agentsHaveHoles) return;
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
