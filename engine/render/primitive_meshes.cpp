#include "engine/render/primitive_meshes.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRoundSegments = 20;  // around cylinders, cones, spheres and capsules
constexpr float kRoundedBoxRadius = 0.1f;

// Winding: the world is left-handed and GL treats counter-clockwise on screen as
// the front. With no mirror between camera space and the screen, a triangle
// (a, b, c) faces the viewer when cross(b - a, c - a) points away from its
// outward normal, so triangles are put in that order from their normals.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vec3& pa = m.vertices[a].position;
    const Vec3 faceCross = glm::cross(m.vertices[b].position - pa, m.vertices[c].position - pa);
    const Vec3 normal = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(faceCross, normal) > 0.0f) std::swap(b, c);
    auto& list = m.partIndices[m.buildingPart];
    list.insert(list.end(), {a, b, c});
}

void AddQuad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

uint32_t AddVertex(MeshData& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The six faces of the unit cube: normal, and the two axes spanning the face.
struct CubeFace {
    Vec3 normal, u, v;
};
constexpr CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

// Box parts: the top is part 1, the sides and the bottom part 0.
int CubeFacePart(const CubeFace& f) {
    return f.normal.y > 0.5f ? 1 : 0;
}

void BuildBox(MeshData& m) {
    for (const CubeFace& f : kCubeFaces) {
        m.buildingPart = CubeFacePart(f);
        const Vec3 c = f.normal * 0.5f;
        const uint32_t a = AddVertex(m, c - f.u * 0.5f - f.v * 0.5f, f.normal, {0, 0});
        const uint32_t b = AddVertex(m, c + f.u * 0.5f - f.v * 0.5f, f.normal, {1, 0});
        const uint32_t d = AddVertex(m, c + f.u * 0.5f + f.v * 0.5f, f.normal, {1, 1});
        const uint32_t e = AddVertex(m, c - f.u * 0.5f + f.v * 0.5f, f.normal, {0, 1});
        AddQuad(m, a, b, d, e);
    }
}

// A cube whose edges bend round: each face is a grid whose outer rows wrap
// over the edge; every grid point is pushed out from the inner box by the radius.
void BuildRoundedBox(MeshData& m) {
    constexpr int kBend = 3;  // grid steps round each edge
    const float r = kRoundedBoxRadius;
    std::vector<float> coords;
    for (int i = 0; i <= kBend; ++i)
        coords.push_back(-0.5f + r * (1.0f - std::cos(0.5f * kPi * i / kBend)));
    for (int i = 0; i <= kBend; ++i)
        coords.push_back(0.5f - r + r * std::sin(0.5f * kPi * i / kBend));
    const int n = static_cast<int>(coords.size());
    const float inner = 0.5f - r;
    for (const CubeFace& f : kCubeFaces) {
        m.buildingPart = CubeFacePart(f);
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const Vec3 p = f.normal * 0.5f + f.u * coords[static_cast<size_t>(i)] +
                               f.v * coords[static_cast<size_t>(j)];
                const Vec3 core = glm::clamp(p, Vec3(-inner), Vec3(inner));
                Vec3 dir = p - core;
                dir = SqrMagnitude(dir) > 1e-12f ? glm::normalize(dir) : f.normal;
                AddVertex(
                    m, core + dir * r, dir,
                    {coords[static_cast<size_t>(i)] + 0.5f, coords[static_cast<size_t>(j)] + 0.5f});
            }
        }
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                const uint32_t a = base + static_cast<uint32_t>(j * n + i);
                AddQuad(m, a, a + 1, a + 1 + static_cast<uint32_t>(n),
                        a + static_cast<uint32_t>(n));
            }
    }
}

// A flat disc of radius 0.5 at height y facing `up` (+1 or -1).
void AddCap(MeshData& m, float y, float up) {
    const Vec3 normal(0, up, 0);
    const uint32_t centre = AddVertex(m, {0, y, 0}, normal, {0.5f, 0.5f});
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= kRoundSegments; ++i) {
        const float a = 2.0f * kPi * i / kRoundSegments;
        AddVertex(m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, normal,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (uint32_t i = 0; i < kRoundSegments; ++i) AddTriangle(m, centre, first + i, first + i + 1);
}

void BuildCylinder(MeshData& m) {
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (int i = 0; i <= kRoundSegments; ++i) {
        const float a = 2.0f * kPi * i / kRoundSegments;
        const Vec3 n(std::cos(a), 0, std::sin(a));
        const float u = static_cast<float>(i) / kRoundSegments;
        AddVertex(m, n * 0.5f + Vec3(0, -1, 0), n, {u, 0});
        AddVertex(m, n * 0.5f + Vec3(0, 1, 0), n, {u, 1});
    }
    for (uint32_t i = 0; i < kRoundSegments; ++i) {
        const uint32_t a = base + 2 * i;
        AddQuad(m, a, a + 2, a + 3, a + 1);
    }
    m.buildingPart = 1;
    AddCap(m, 1.0f, 1.0f);
    AddCap(m, -1.0f, -1.0f);
}

void BuildCone(MeshData& m) {
    // Height 1, radius 0.5: the side leans out by 0.5 per unit of height.
    for (int i = 0; i < kRoundSegments; ++i) {
        const float a0 = 2.0f * kPi * i / kRoundSegments;
        const float a1 = 2.0f * kPi * (i + 1) / kRoundSegments;
        const float am = 0.5f * (a0 + a1);
        auto slope = [](float a) { return glm::normalize(Vec3(std::cos(a), 0.5f, std::sin(a))); };
        const uint32_t p0 =
            AddVertex(m, {0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)}, slope(a0), {0, 0});
        const uint32_t p1 =
            AddVertex(m, {0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)}, slope(a1), {1, 0});
        const uint32_t tip = AddVertex(m, {0, 0.5f, 0}, slope(am), {0.5f, 1});
        AddTriangle(m, p0, p1, tip);
    }
    m.buildingPart = 1;
    AddCap(m, -0.5f, -1.0f);
}

// Rings of a sphere of radius 0.5; `split` > 0 pulls the two halves apart by
// that much each way (a capsule), with a straight band between them.
void BuildRoundBody(MeshData& m, float split) {
    constexpr int kStacks = 14;  // even, so the equator is a ring of its own
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    int rings = 0;
    for (int s = 0; s <= kStacks; ++s) {
        const float phi = kPi * s / kStacks;  // 0 at the top
        const int copies = (split > 0.0f && s == kStacks / 2) ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            const float offset =
                split > 0.0f ? ((s < kStacks / 2 || (s == kStacks / 2 && c == 0)) ? split : -split)
                             : 0.0f;
            for (int i = 0; i <= kRoundSegments; ++i) {
                const float theta = 2.0f * kPi * i / kRoundSegments;
                const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                             std::sin(phi) * std::sin(theta));
                const float v = 1.0f - static_cast<float>(s) / kStacks;
                AddVertex(m, n * 0.5f + Vec3(0, offset, 0), n,
                          {static_cast<float>(i) / kRoundSegments, v});
            }
            ++rings;
        }
    }
    const uint32_t row = kRoundSegments + 1;
    for (int r = 0; r + 1 < rings; ++r)
        for (uint32_t i = 0; i < kRoundSegments; ++i) {
            const uint32_t a = base + static_cast<uint32_t>(r) * row + i;
            const uint32_t b = a + row;
            // Skip the slivers at the poles, where a ring collapses to a point.
            if (r == 0) {
                AddTriangle(m, a, b, b + 1);
            } else if (r + 2 == rings) {
                AddTriangle(m, a, b, a + 1);
            } else {
                AddQuad(m, a, b, b + 1, a + 1);
            }
        }
}

void BuildPlane(MeshData& m) {
    const Vec3 up(0, 1, 0);
    const uint32_t a = AddVertex(m, {-0.5f, 0, -0.5f}, up, {0, 0});
    const uint32_t b = AddVertex(m, {0.5f, 0, -0.5f}, up, {1, 0});
    const uint32_t c = AddVertex(m, {0.5f, 0, 0.5f}, up, {1, 1});
    const uint32_t d = AddVertex(m, {-0.5f, 0, 0.5f}, up, {0, 1});
    AddQuad(m, a, b, c, d);
}

}  // namespace

MeshData BuildPrimitive(PrimitiveMesh mesh) {
    MeshData m;
    switch (mesh) {
        case PrimitiveMesh::Box:
            BuildBox(m);
            break;
        case PrimitiveMesh::RoundedBox:
            BuildRoundedBox(m);
            break;
        case PrimitiveMesh::Cylinder:
            BuildCylinder(m);
            break;
        case PrimitiveMesh::Cone:
            BuildCone(m);
            break;
        case PrimitiveMesh::Sphere:
            BuildRoundBody(m, 0.0f);
            break;
        case PrimitiveMesh::Capsule:
            BuildRoundBody(m, 0.5f);
            break;
        case PrimitiveMesh::Plane:
            BuildPlane(m);
            break;
    }
    const int parts = PrimitivePartCount(mesh);
    for (int p = 0; p < parts; ++p) {
        MeshPart part;
        part.firstIndex = static_cast<uint32_t>(m.indices.size());
        part.indexCount = static_cast<uint32_t>(m.partIndices[p].size());
        m.indices.insert(m.indices.end(), m.partIndices[p].begin(), m.partIndices[p].end());
        m.parts.push_back(part);
        m.partIndices[p].clear();
    }
    for (const MeshVertex& v : m.vertices)
        m.boundingRadius = std::max(m.boundingRadius, glm::length(v.position));
    return m;
}

}  // namespace engine::render
