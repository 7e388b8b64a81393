/*
 * Turns a scene's navigation boxes into a one-tile Detour mesh through Recast, and saves and
 * reloads that mesh together with the input it came from. GatherNavGeometry comes first: it yields
 * the triangles and obstacle footprints that BuildNavMeshData works on, plus a byte record of
 * boxes and settings. BakedNavMeshBytes stores that record beside the mesh. When loading,
 * ReadBakedNavMesh fetches the bytes and OpenBakedNavMesh compares their record with freshly
 * gathered geometry, so a changed scene is told from a damaged file. Mesh bytes from a file reach
 * the caller after a checksum and a check of their structure.
 */
#include "engine/navigation/nav_bake.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include <recastnavigation/DetourAlloc.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>
#include <spdlog/fmt/fmt.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/navigation/nav_static.h"
#include "engine/navigation/navigation.h"

namespace engine {

namespace {

// Bump when the build itself changes (its fixed parameters below, how boxes
// become triangles): every baked file then counts as stale.
constexpr uint32_t kBuildVersion = 1;
// The file: magic, format, the input's hash and size, the mesh's size and
// checksum, then the input and the mesh. Little-endian, as Detour's data is.
constexpr char kMagic[4] = {'T', 'N', 'A', 'V'};
constexpr uint32_t kFileFormat = 1;
// The header is 32 bytes: magic at 0, format at 4, input hash at 8, input size at 16, mesh size at
// 20, checksum at 24. OpenBakedNavMesh reads at these fixed offsets, so BakedNavMeshBytes must
// write the fields in the same order.
constexpr size_t kHeaderBytes = 4 + 4 + 8 + 4 + 4 + 8;
// No scene's mesh comes near this; a larger file is not ours.
constexpr uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
constexpr const char* kExtension = ".navmesh";

// Detour's polygons have room for DT_VERTS_PER_POLYGON vertices, which is 6; dtCreateNavMeshData
// refuses a larger count.
constexpr int kMaxVertsPerPoly = 6;

// Appends the raw bytes of the value with no padding, so T must be trivially copyable. The copy
// goes through memcpy because the end of the vector need not be aligned for T.
template <class T>
void Put(std::vector<unsigned char>& out, T value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// The caller must know that sizeof(T) bytes are there; the address may be unaligned.
template <class T>
T Get(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Active as it will be once the scene goes live (the build runs before that).
bool WillBeActive(const NavStatic& box) {
    if (!box.Enabled()) return false;
    for (const SceneObject* o = &box.Object(); o; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}

// Andrew's monotone chain: sort by x then z, build one side of the hull left to right, then the
// other side coming back. Popping on a cross product of zero also drops duplicates and points
// along an edge, so the eight corners of an upright box, which fall on four spots in plan, give
// four hull points. At least one point is needed, or size() - 1 would wrap.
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
    // The returning pass may not pop the end of the first one, so its floor is one above the count
    // reached there.
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The returning pass ends on the starting point again; the repeat is dropped.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// Adds one box to the three things later steps use: triangles with an area each, a footprint if it
// is an obstacle, and its entry in the source record. That entry takes 97 bytes, one for the kind
// and 96 for eight corners of three floats.
void AddBox(NavGeometry& geometry, const NavStatic& box, float maxSlopeDegrees) {
    const std::array<Vec3, 8> c = box.WorldCorners();
    // Triangle indices count through the vertices of all boxes so far, so this box's corners start
    // at base.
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
    // For an unturned unit box the two differences are (1,0,1) and (0,0,1); their cross product
    // points down at (0,-1,0), and the factor -1 turns it up.
    const Vec3 topNormal = glm::normalize(glm::cross(c[7] - c[2], c[6] - c[2]) * -1.0f);
    // The y of a unit normal is the cosine of its tilt. With a limit of 45 degrees it must reach
    // about 0.707, so a top tilted by 60 degrees, with 0.5, is not walkable.
    const bool topWalkable =
        walkable && std::abs(topNormal.y) >= std::cos(maxSlopeDegrees * kDegToRad);
    for (int f = 0; f < 6; ++f) {
        // Sides, undersides and obstacles still go in as RC_NULL_AREA: they fill the height field
        // and so limit the headroom above walkable ground.
        const unsigned char area = (f == 0 && topWalkable) ? RC_WALKABLE_AREA : RC_NULL_AREA;
        geometry.tris.insert(geometry.tris.end(),
                             {base + kFaces[f][0], base + kFaces[f][1], base + kFaces[f][2],
                              base + kFaces[f][0], base + kFaces[f][2], base + kFaces[f][3]});
        // One area for each of the face's two triangles; BuildNavMeshData takes its triangle count
        // from this list.
        geometry.areas.insert(geometry.areas.end(), {area, area});
    }
    if (topWalkable) geometry.anyWalkable = true;
    if (!walkable) {
        NavGeometry::Footprint footprint;
        // Obstacles are also carved out later as upright prisms: this hull in plan, between the
        // lowest and highest corner.
        footprint.hull = ConvexHullXZ({c.begin(), c.end()});
        footprint.minY = c[0].y;
        footprint.maxY = c[0].y;
        for (const Vec3& p : c) {
            footprint.minY = std::min(footprint.minY, p.y);
            footprint.maxY = std::max(footprint.maxY, p.y);
        }
        geometry.obstacles.push_back(std::move(footprint));
    }
    // The input as the baked file keeps it.
    geometry.source.push_back(walkable ? 1 : 0);
    // World corners take in position, rotation and scale together, so moving a box changes the
    // record and makes the baked file stale.
    for (const Vec3& p : c) {
        Put(geometry.source, p.x);
        Put(geometry.source, p.y);
        Put(geometry.source, p.z);
    }
}

// Recast's messages, kept for whoever logs them (the build may run on the loader thread).
class BuildContext : public rcContext {
public:
    // The messages are held by reference, so the caller's vector must outlive the context. Logging
    // is switched on and the timers off.
    explicit BuildContext(std::vector<std::string>& messages)
        : rcContext(true), _messages(messages) {
        enableTimer(false);
    }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR || category == RC_LOG_WARNING)
            _messages.emplace_back(msg, static_cast<size_t>(len));
    }

private:
    std::vector<std::string>& _messages;
};

// Recast's intermediate results, freed however the build ends.
struct BuildScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polyMesh = nullptr;
    rcPolyMeshDetail* detailMesh = nullptr;
    // Recast's free functions accept null, so a build that stops halfway can leave the later
    // pointers unset.
    ~BuildScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polyMesh);
        rcFreePolyMeshDetail(detailMesh);
    }
};

}  // namespace

// Used both for the input record and for the mesh bytes. With size 0 the pointer is not read and
// the result is the offset basis, so an empty mesh with null data gets the same checksum when
// written and when read.
uint64_t NavFnv1a(const unsigned char* bytes, size_t size) {
    // The standard 64-bit offset basis and prime: a file summed with anything
    // else reads as stale and is baked again.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// [SECTION] Input

NavGeometry GatherNavGeometry(Scene& scene, const NavBuildSettings& s) {
    // The record opens with 36 bytes of versions and settings (4 + 4 + 24 + 4), and 97 bytes
    // follow for each box used; a scene with two boxes gives 230. A new setting that affects the
    // mesh must be added here, or old files would still match.
    NavGeometry geometry;
    Put(geometry.source, kBuildVersion);
    // A Detour with another data version cannot read the old mesh, so its version counts as input
    // too.
    Put(geometry.source, static_cast<uint32_t>(DT_NAVMESH_VERSION));
    for (float value : {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb,
                        s.agentMaxSlopeDegrees})
        Put(geometry.source, value);
    Put(geometry.source, static_cast<int32_t>(s.maxCellsPerSide));
    // Boxes enter the record in the order FindAll gives them; the same boxes in another order read
    // as a change.
    for (NavStatic* box : scene.FindAll<NavStatic>(true)) {
        if (!WillBeActive(*box)) continue;
        // Written as a negated test so that a NaN size is skipped as well. A skipped box leaves no
        // trace in the record, only a warning.
        if (!(box->size.x > 0 && box->size.y > 0 && box->size.z > 0)) {
            geometry.warnings.push_back("NavStatic on '" + box->Object().Name() +
                                        "' has a size that is not positive; skipped");
            continue;
        }
        AddBox(geometry, *box, s.agentMaxSlopeDegrees);
    }
    // The hash covers the whole record, so nothing may be added to the source after this.
    geometry.sourceHash = NavFnv1a(geometry.source.data(), geometry.source.size());
    return geometry;
}

// [SECTION] Building

NavMeshData::NavMeshData(NavMeshData&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)),
      polygons(std::exchange(other.polygons, 0)) {}

// Frees what this object held before taking over the other's data. The other is left null and
// empty, so the block has one owner; the self-check keeps an object from freeing what it is about
// to keep.
NavMeshData& NavMeshData::operator=(NavMeshData&& other) noexcept {
    if (this != &other) {
        dtFree(data);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        polygons = std::exchange(other.polygons, 0);
    }
    return *this;
}

NavMeshData::~NavMeshData() {
    dtFree(data);
}

// Hands the block over without freeing it: the new owner must release it with dtFree, or give it
// to Detour with DT_TILE_FREE_DATA. The size is lost here, so read it before the call.
unsigned char* NavMeshData::Release() {
    size = 0;
    return std::exchange(data, nullptr);
}

// An empty result has two meanings, told apart by error: if that is set, the named step failed; if
// it is untouched, the scene has no ground to walk on, which is a valid outcome. Recast's warnings
// and errors go to messages in either case.
NavMeshData BuildNavMeshData(const NavGeometry& geometry, const NavBuildSettings& s,
                             std::string& error, std::vector<std::string>& messages) {
    NavMeshData result;
    if (!geometry.anyWalkable) return result;  // an empty mesh: no agent finds a path
    const int vertCount = static_cast<int>(geometry.verts.size() / 3);
    const int triCount = static_cast<int>(geometry.areas.size());

    rcConfig cfg;
    // The tile and border sizes are not set below and stay 0, as suits a mesh built in one piece.
    std::memset(&cfg, 0, sizeof(cfg));
    rcCalcBounds(geometry.verts.data(), vertCount, cfg.bmin, cfg.bmax);
    cfg.cs = std::max(s.cellSize, 0.01f);
    const float extent = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    // Caps the grid by coarsening the cells. For example, 1000 m at 0.25 m would need 4000 cells;
    // with a cap of 2000 the cell grows to 0.5 m. A cap of 0 or less turns this off. It must come
    // before the values below that are counted in cells.
    if (s.maxCellsPerSide > 0 && extent / cfg.cs > static_cast<float>(s.maxCellsPerSide)) {
        cfg.cs = extent / static_cast<float>(s.maxCellsPerSide);
        messages.push_back("the scene spans " + std::to_string(static_cast<int>(extent)) +
                           " m; cells grown to " + std::to_string(cfg.cs) + " m");
    }
    cfg.ch = std::max(s.cellHeight, 0.01f);
    cfg.walkableSlopeAngle = s.agentMaxSlopeDegrees;
    // Metres become whole cells, rounded to the cautious side: height and radius up, climb down.
    // With 0.25 m cells a height of 1.9 m gives 8, a climb of 0.4 m gives 1 and a radius of 0.6 m
    // gives 3. Recast needs a walkable height of at least 3.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs)));
    // Edge length is counted in cells, so 12 m becomes 48 at 0.25 m.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in cells too. At 0.25 m, separate patches below 64 cells (4 square metres)
    // are dropped, and regions below 400 cells (25 square metres) are merged into a neighbour
    // where possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kMaxVertsPerPoly;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    // Needs the final cell size, hence after the cap.
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    BuildContext ctx(messages);
    BuildScratch b;
    // Names the step and returns an empty mesh; the scratch results are freed as the function is
    // left.
    auto fail = [&](const char* step) {
        error = step;
        return NavMeshData();
    };

    b.solid = rcAllocHeightfield();
    if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return fail("the height field");
    if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), vertCount, geometry.tris.data(),
                              geometry.areas.data(), triCount, *b.solid, cfg.walkableClimb))
        return fail("rasterising");
    // The order matters. The first filter makes low steps within the climb walkable; the next two
    // take away ledges and places without headroom. Run last, the first could bring back spans the
    // others had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

    // The compact field keeps only walkable spans, so the filters have to be done by now.
    b.compact = rcAllocCompactHeightfield();
    if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                                 *b.solid, *b.compact))
        return fail("the compact height field");
    // Carve obstacles before eroding, so agents keep their radius from them too.
    // The floor under an obstacle goes, as does its own top: nobody walks on it.
    const float climb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    // Null triangles alone do not keep agents off: the first filter above may have made the top of
    // a low obstacle walkable. Carving the footprint clears it.
    for (const NavGeometry::Footprint& f : geometry.obstacles) {
        std::vector<float> hull;
        for (const Vec3& p : f.hull) hull.insert(hull.end(), {p.x, p.y, p.z});
        // The range reaches one climb below the obstacle, to catch the floor it stands on, and one
        // cell above, because heights are rounded to cells. An obstacle from 0 to 1 m, with both
        // at 0.25 m, clears from -0.25 to 1.25 m.
        rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(f.hull.size()), f.minY - climb,
                             f.maxY + cfg.ch, RC_NULL_AREA, *b.compact);
    }
    // Pulls the walkable area in by the agent's radius, so that a path may run along the mesh's
    // edge with the agent's centre on it.
    if (cfg.walkableRadius > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact))
        return fail("eroding");
    // rcBuildRegions grows its regions from this distance field and fails without it.
    if (!rcBuildDistanceField(&ctx, *b.compact)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions");

    b.contours = rcAllocContourSet();
    if (!b.contours ||
        !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
        return fail("contours");
    b.polyMesh = rcAllocPolyMesh();
    if (!b.polyMesh || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polyMesh))
        return fail("polygons");
    b.detailMesh = rcAllocPolyMeshDetail();
    // Samples heights from the compact field again, so that field has to live until here.
    if (!b.detailMesh || !rcBuildPolyMeshDetail(&ctx, *b.polyMesh, *b.compact, cfg.detailSampleDist,
                                                cfg.detailSampleMaxError, *b.detailMesh))
        return fail("the detail mesh");

    rcPolyMesh& pm = *b.polyMesh;
    // dtCreateNavMeshData fails on zero polygons, so this case leaves earlier, with a message and
    // no error.
    if (pm.npolys == 0) {
        messages.emplace_back(
            "no walkable area is left once obstacles and clearance are taken out");
        return result;
    }
    // The filter set in DetourMesh::Load includes only polygons with kNavWalkableFlag; a polygon
    // with flags 0 is invisible to paths.
    for (int i = 0; i < pm.npolys; ++i)
        pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? kNavWalkableFlag : 0;

    dtNavMeshCreateParams params;
    // Zeroing leaves the off-mesh links empty and the tile at position 0, which CheckDetourData
    // relies on for the links.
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
    // Detour takes these in metres, not in cells. The climb is the rounded one used for the build,
    // so both agree on which steps can be taken.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = climb;
    // The polygon mesh stores its vertices as cell numbers from bmin; with the same bounds and
    // cell sizes Detour turns them back into metres.
    rcVcopy(params.bmin, pm.bmin);
    rcVcopy(params.bmax, pm.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    if (!dtCreateNavMeshData(&params, &result.data, &result.size)) return fail("the Detour data");
    result.polygons = pm.npolys;
    return result;
}

// [SECTION] Checking Detour's data
//
// Detour takes a tile's data as it stands: its counts place the arrays, and
// the indices inside them are followed without a look. A file whose checksum
// is right can still hold wrong counts (a faulty writer, a hand-made file), so
// every count is held to the bytes there are and every index to the array it
// points into before Detour sees the data. Only what this game bakes passes:
// one tile of ground polygons, no off-mesh links.

namespace {

// OtherVersion ends up as a stale file, Inconsistent as a damaged one.
enum class DetourData { Whole, OtherVersion, Inconsistent };

// Rounds up to a multiple of four, as Detour pads each section: 13 becomes 16, 12 stays 12.
int64_t Align4(int64_t bytes) {
    return (bytes + 3) & ~int64_t{3};
}

// Every point of a scene lies within 100 km of its origin (the movers'
// safety net says the same); beyond, Detour's squared distances overflow.
constexpr float kFarthestMetres = 100000.0f;
// Recast places the detail heights within its grid's bounds; a little play for rounding.
constexpr float kBoundsSlackMetres = 1.0f;

// Every point is a number inside [lo - slack, hi + slack] on each axis.
bool AllWithin(const float* points, int64_t count, const float* lo, const float* hi, float slack) {
    for (int64_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const float v = points[i * 3 + a];
            // The negation makes NaN fail, since its comparisons are false.
            if (!(v >= lo[a] - slack && v <= hi[a] + slack)) return false;
        }
    return true;
}

// Each check leans on those before it: the counts fix the size, the size makes the arrays
// readable, and the counts then bound the indices inside them. Keep that order when adding a
// check. The data must be aligned for Detour's structs, and why is filled only for Inconsistent.
DetourData CheckDetourData(const unsigned char* data, size_t size, std::string& why) {
    auto inconsistent = [&](std::string what) {
        why = std::move(what);
        return DetourData::Inconsistent;
    };
    if (size < sizeof(dtMeshHeader)) return inconsistent("its mesh is shorter than a mesh header");
    const auto& h = *reinterpret_cast<const dtMeshHeader*>(data);
    // Comes before the counts, because another version may lay out its header differently.
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return DetourData::OtherVersion;

    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    for (int count : counts)
        if (count < 0) return inconsistent("a negative count in the mesh header");
    // Worked out in 64 bits because a count from the file can be large: 200 million vertices of 12
    // bytes exceed what an int holds.
    const int64_t headerBytes = Align4(sizeof(dtMeshHeader));
    const int64_t vertsBytes = Align4(int64_t{12} * h.vertCount);
    const int64_t polysBytes = Align4(int64_t{sizeof(dtPoly)} * h.polyCount);
    const int64_t linksBytes = Align4(int64_t{sizeof(dtLink)} * h.maxLinkCount);
    const int64_t detailMeshesBytes = Align4(int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount);
    const int64_t detailVertsBytes = Align4(int64_t{12} * h.detailVertCount);
    const int64_t detailTrisBytes = Align4(int64_t{4} * h.detailTriCount);
    const int64_t bvBytes = Align4(int64_t{sizeof(dtBVNode)} * h.bvNodeCount);
    const int64_t needed = headerBytes + vertsBytes + polysBytes + linksBytes + detailMeshesBytes +
                           detailVertsBytes + detailTrisBytes + bvBytes;
    if (needed != static_cast<int64_t>(size))
        return inconsistent(fmt::format(
            "its header counts need {} bytes of mesh, the file holds {}", needed, size));

    // Polygon and vertex numbers are 16 bits inside the polygons.
    if (h.polyCount == 0 || h.polyCount > 0xffff || h.vertCount > 0xffff)
        return inconsistent(fmt::format("{} polygons of {} vertices, outside what one tile holds",
                                        h.polyCount, h.vertCount));
    // With no off-mesh links, the first index reserved for them equals the polygon count.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
        return inconsistent("off-mesh links, which no baked scene has");
    if (h.detailMeshCount != h.polyCount)
        return inconsistent(
            fmt::format("{} detail meshes for {} polygons", h.detailMeshCount, h.polyCount));
    // Detour strings the links into a free list and writes to the last one, so there must be one.
    if (h.maxLinkCount < 1) return inconsistent("no room for the polygons' links");

    const float farLo[3] = {-kFarthestMetres, -kFarthestMetres, -kFarthestMetres};
    const float farHi[3] = {kFarthestMetres, kFarthestMetres, kFarthestMetres};
    // Checked first because the bounds then serve as limits for every vertex. They may be flat in
    // height but not in x or z.
    if (!AllWithin(h.bmin, 1, farLo, farHi, 0.0f) || !AllWithin(h.bmax, 1, farLo, farHi, 0.0f) ||
        !(h.bmax[0] > h.bmin[0]) || !(h.bmax[1] >= h.bmin[1]) || !(h.bmax[2] > h.bmin[2]))
        return inconsistent("its bounds are not a box within 100 km");
    const unsigned char* at = data + headerBytes;
    const auto* verts = reinterpret_cast<const float*>(at);
    const auto* polys = reinterpret_cast<const dtPoly*>(at += vertsBytes);
    // The links are stepped over: Detour fills them in itself when the tile is added.
    const auto* details = reinterpret_cast<const dtPolyDetail*>(at += polysBytes + linksBytes);
    const auto* detailVerts = reinterpret_cast<const float*>(at += detailMeshesBytes);
    const unsigned char* detailTris = at += detailVertsBytes;
    const auto* nodes = reinterpret_cast<const dtBVNode*>(at += detailTrisBytes);
    if (!AllWithin(verts, h.vertCount, h.bmin, h.bmax, kBoundsSlackMetres) ||
        !AllWithin(detailVerts, h.detailVertCount, h.bmin, h.bmax, kBoundsSlackMetres))
        return inconsistent("a vertex outside its bounds");

    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& p = polys[i];
        if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 ||
            p.vertCount > DT_VERTS_PER_POLYGON)
            return inconsistent(fmt::format("polygon {} is not a ground polygon", i));
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount)
                return inconsistent(
                    fmt::format("polygon {} names vertex {} of {}", i, p.verts[j], h.vertCount));
            // Outer edges (DT_EXT_LINK) lead to other tiles, and there are none.
            const unsigned short next = p.neis[j];
            // Neighbours are numbered from 1, with 0 for none: a value of 5 means polygon 4, which
            // a mesh of four polygons does not have.
            if (next != 0 && !(next & DT_EXT_LINK) && next - 1 >= h.polyCount)
                return inconsistent(
                    fmt::format("polygon {} borders polygon {} of {}", i, next - 1, h.polyCount));
        }
        const dtPolyDetail& d = details[i];
        // The bases are unsigned 32-bit numbers; adding in 64 bits keeps a huge base from wrapping
        // round to a small sum.
        if (d.triCount < 1 || int64_t{d.vertBase} + d.vertCount > h.detailVertCount ||
            int64_t{d.triBase} + d.triCount > h.detailTriCount)
            return inconsistent(
                fmt::format("the detail mesh of polygon {} lies outside the data", i));
        // Points off the polygon are put on the nearest edge of its outline,
        // which Detour takes to be there: a mesh without one is not whole.
        bool outlined = false;
        for (int t = 0; t < d.triCount; ++t) {
            // Four bytes per triangle: three vertex numbers, then the edge flags.
            const unsigned char* tri = detailTris + (int64_t{d.triBase} + t) * 4;
            for (int k = 0; k < 3; ++k) {
                // Numbers below p.vertCount mean the polygon's own corners, the rest its extra
                // detail vertices. Five corners and two extra vertices allow 0 to 6.
                if (tri[k] >= p.vertCount + d.vertCount)
                    return inconsistent(fmt::format(
                        "a detail triangle of polygon {} names a vertex it does not have", i));
                outlined |= (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
            }
        }
        if (!outlined)
            return inconsistent(fmt::format("the detail mesh of polygon {} has no outline", i));
    }

    // A tile without this tree is valid; Detour then goes through the polygons one by one.
    if (h.bvNodeCount > 0) {
        // Queries quantise positions inside the bounds to 16 bits with this factor.
        const float q = h.bvQuantFactor;
        if (!std::isfinite(q) || !(q > 0.0f) || q * (h.bmax[0] - h.bmin[0]) > 65534.0f ||
            q * (h.bmax[1] - h.bmin[1]) > 65534.0f || q * (h.bmax[2] - h.bmin[2]) > 65534.0f)
            return inconsistent("its bounding-volume scale does not fit its bounds");
        for (int n = 0; n < h.bvNodeCount; ++n) {
            // A negative value is a jump: node 10 with -5 continues at node 15. Landing exactly on
            // the node count ends the walk. INT_MIN is refused because it cannot be negated in an
            // int.
            const int i = nodes[n].i;
            // A leaf names a polygon; an inner node skips its subtree, forward.
            const bool fits =
                i >= 0 ? i < h.polyCount : i != INT_MIN && int64_t{n} - i <= h.bvNodeCount;
            if (!fits)
                return inconsistent(
                    fmt::format("bounding-volume node {} points outside the tree", n));
        }
    }
    return DetourData::Whole;
}

}  // namespace

// [SECTION] Baked files

std::filesystem::path BakedNavMeshPath(const std::filesystem::path& contentDir,
                                       const std::string& scenePath) {
    std::filesystem::path file = contentDir / scenePath;
    // Swaps the scene's extension, so levels/one.scene gives levels/one.navmesh in the same
    // folder.
    file.replace_extension(kExtension);
    return file;
}

// Only fetches the bytes and notes what went wrong; OpenBakedNavMesh judges them. The path kept in
// the result is relative to the content folder, with forward slashes.
BakedNavMeshFile ReadBakedNavMesh(const std::filesystem::path& contentDir,
                                  const std::string& scenePath) {
    BakedNavMeshFile file;
    file.path = std::filesystem::path(scenePath).replace_extension(kExtension).generic_string();
    const std::filesystem::path path = BakedNavMeshPath(contentDir, scenePath);
    std::error_code ec;
    // Only a regular file of a sane size: a pipe or a device would hang or never end.
    if (!std::filesystem::is_regular_file(path, ec)) return file;
    // Set before the size and the read can fail, so that a file which exists but cannot be read
    // counts as damaged, not missing.
    file.found = true;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) {
        file.problem =
            ec ? "cannot read it: " + ec.message() : "it is larger than any navigation mesh";
        return file;
    }
    std::ifstream in(path, std::ios::binary);
    file.bytes.resize(static_cast<size_t>(size));
    // This also catches a file that could not be opened. A short read clears the buffer, so no
    // half-filled bytes remain.
    if (!in.read(reinterpret_cast<char*>(file.bytes.data()), static_cast<std::streamsize>(size))) {
        file.bytes.clear();
        file.problem = "cannot read it";
    }
    return file;
}

// Mesh is written only on Opened, and whyNot only on the other results. Stale means the file was
// baked from other input or for another format; Damaged means its bytes cannot be used.
BakedNavMeshResult OpenBakedNavMesh(const BakedNavMeshFile& file, const NavGeometry& geometry,
                                    NavMeshData& mesh, std::string& whyNot) {
    auto refuse = [&](BakedNavMeshResult result, std::string why) {
        whyNot = std::move(why);
        return result;
    };
    using Result = BakedNavMeshResult;
    if (!file.found) return refuse(Result::Missing, "there is none");
    if (!file.problem.empty()) return refuse(Result::Damaged, file.problem);
    const std::vector<unsigned char>& bytes = file.bytes;
    // The length is tested first, so the compare and the fixed offsets below stay inside the
    // bytes.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return refuse(Result::Damaged, "it is not a baked navigation mesh");
    if (Get<uint32_t>(&bytes[4]) != kFileFormat)
        return refuse(Result::Stale, "it was baked in another format");
    const uint64_t hash = Get<uint64_t>(&bytes[8]);
    const uint32_t sourceSize = Get<uint32_t>(&bytes[16]);
    const uint32_t meshSize = Get<uint32_t>(&bytes[20]);
    const uint64_t checksum = Get<uint64_t>(&bytes[24]);
    // The sizes must add up exactly, which keeps both the source and mesh pointers below within
    // the file.
    if (bytes.size() != kHeaderBytes + static_cast<size_t>(sourceSize) + meshSize)
        return refuse(Result::Damaged, "it is cut short or has bytes beyond its end");
    const unsigned char* source = bytes.data() + kHeaderBytes;
    // The hash rejects most changes quickly; comparing the full record means that two inputs with
    // the same hash are not confused. The sizes are compared before memcmp, which would otherwise
    // read past the shorter record.
    if (hash != geometry.sourceHash || sourceSize != geometry.source.size() ||
        std::memcmp(source, geometry.source.data(), sourceSize) != 0)
        return refuse(Result::Stale,
                      "it is stale (the scene's navigation boxes or the build settings changed "
                      "since it was baked)");
    const unsigned char* data = source + sourceSize;
    if (NavFnv1a(data, meshSize) != checksum) return refuse(Result::Damaged, "it is damaged");
    NavMeshData out;
    // A mesh size of 0 is a scene without walkable ground: it opens as an empty mesh.
    if (meshSize > 0) {
        // Detour reads the data in place: a copy of its own allocator's, aligned as it expects.
        out.data = static_cast<unsigned char*>(dtAlloc(meshSize, DT_ALLOC_PERM));
        if (!out.data) return refuse(Result::Damaged, "there is no memory for it");
        std::memcpy(out.data, data, meshSize);
        out.size = static_cast<int>(meshSize);
        std::string why;
        // Refusing from here frees the copy, since out still owns it.
        switch (CheckDetourData(out.data, meshSize, why)) {
            case DetourData::Whole:
                break;
            case DetourData::OtherVersion:
                return refuse(Result::Stale, "its mesh is not one this build of Detour reads");
            case DetourData::Inconsistent:
                return refuse(Result::Damaged, "it is damaged (" + why + ")");
        }
        out.polygons = reinterpret_cast<const dtMeshHeader*>(out.data)->polyCount;
    }
    mesh = std::move(out);
    return Result::Opened;
}

// Writes the header fields in the order of kHeaderBytes, then the source record, then the mesh. An
// empty mesh gives a file that ends after the record.
std::vector<unsigned char> BakedNavMeshBytes(const NavGeometry& geometry, const NavMeshData& mesh) {
    std::vector<unsigned char> bytes;
    bytes.reserve(kHeaderBytes + geometry.source.size() + static_cast<size_t>(mesh.size));
    for (char c : kMagic) bytes.push_back(static_cast<unsigned char>(c));
    Put(bytes, kFileFormat);
    Put(bytes, geometry.sourceHash);
    Put(bytes, static_cast<uint32_t>(geometry.source.size()));
    Put(bytes, static_cast<uint32_t>(mesh.size));
    Put(bytes, NavFnv1a(mesh.data, static_cast<size_t>(mesh.size)));
    bytes.insert(bytes.end(), geometry.source.begin(), geometry.source.end());
    if (mesh.size > 0) bytes.insert(bytes.end(), mesh.data, mesh.data + mesh.size);
    return bytes;
}

// Writes a temporary file next to the target and renames it over the target, so a failed write
// leaves the earlier file in place. Being in the same folder keeps the rename on one file system.
bool WriteBakedNavMesh(const std::filesystem::path& file, const NavGeometry& geometry,
                       const NavMeshData& mesh, std::string& error) {
    const std::vector<unsigned char> bytes = BakedNavMeshBytes(geometry, mesh);

    std::filesystem::path temporary = file;
    // Two builds may bake the same scene at once: each writes a file of its own.
    const size_t unique =
        std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
        static_cast<size_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    temporary += ".tmp" + std::to_string(unique);
    {
        // The block closes the stream before the rename, as Windows may refuse to move an open
        // file. Flushing is part of the test because a full disk may show only then.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size())) ||
            !out.flush()) {
            error = "cannot write " + temporary.string();
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // The message is put together first, because the remove below overwrites ec.
        error = "cannot replace " + file.string() + ": " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace engine
