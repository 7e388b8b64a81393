// The procedural primitives every mesh renderer draws, built once on the CPU:
// unit sized as MeshRenderer documents, low-poly, with flat faces and lightly
// smoothed curves. Windowed build only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/mesh_renderer.h"

namespace engine::render {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A run of the index list that one material slot paints.
struct MeshPart {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // part 0's triangles, then part 1's
    std::vector<MeshPart> parts;    // PrimitivePartCount(mesh) of them, together the whole list
    float boundingRadius = 0.0f;    // around the origin, before scaling

    // While building: the part new triangles go to, and each part's triangles.
    int buildingPart = 0;
    std::vector<uint32_t> partIndices[2];
};

MeshData BuildPrimitive(PrimitiveMesh mesh);

}  // namespace engine::render
