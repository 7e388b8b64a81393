/*
 * Sets up and tears down a Detour mesh, its path query and its filter; a failed step returns its
 * own code and leaves the freeing to the destructor.
 */
#include "engine/navigation/detour_mesh.h"

namespace engine {

namespace {

// Nodes one path search may open.
constexpr int kMaxSearchNodes = 2048;

}  // namespace

DetourMesh::~DetourMesh() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(navMesh);
}

DetourMesh::Failure DetourMesh::Load(NavMeshData data) {
    navMesh = dtAllocNavMesh();
    if (!navMesh) return Failure::Allocating;
    // Release() zeroes data.size, so the size is taken first.
    const int size = data.size;
    if (dtStatusFailed(navMesh->init(data.Release(), size, DT_TILE_FREE_DATA)))
        return Failure::Loading;
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(navMesh, kMaxSearchNodes))) return Failure::Querying;
    filter.setIncludeFlags(kNavWalkableFlag);
    filter.setExcludeFlags(0);
    return Failure::None;
}

}  // namespace engine
