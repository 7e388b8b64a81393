// A Detour mesh with its path query and the walkable-only filter, owned
// together: the game's navigation and the level checks' reach both hold one.
#pragma once

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "engine/navigation/nav_bake.h"

namespace engine {

struct DetourMesh {
    enum class Failure { None, Allocating, Loading, Querying };

    DetourMesh() = default;
    DetourMesh(const DetourMesh&) = delete;
    DetourMesh& operator=(const DetourMesh&) = delete;
    ~DetourMesh();

    // Takes the baked data in: the mesh owns it from here, even when a step fails.
    Failure Load(NavMeshData data);

    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
};

}  // namespace engine
