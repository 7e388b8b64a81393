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

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    float boundingRadius = 0.0f;  // around the origin, before scaling
};

MeshData BuildPrimitive(PrimitiveMesh mesh);

}  // namespace engine::render
