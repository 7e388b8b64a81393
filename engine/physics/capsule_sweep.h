// Exact contact queries between the character mover's upright capsule and the
// shapes colliders have, as Bullet models them: a box turned any way, a sphere,
// or a capsule along any axis, each a core grown by a rounding margin. The mover
// sweeps and frees itself with these; any other shape goes through Bullet's
// general convex sweep. Pure geometry: no Bullet, no scene.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

// The segment centre ± (0, halfSegment, 0), grown by radius.
struct UprightCapsule {
    Vec3 center{0.0f};
    float halfSegment = 0.0f;  // metres, >= 0
    float radius = 0.0f;       // metres, > 0
};

// A convex solid: a core grown by `rounding` metres in every direction.
struct RoundedSolid {
    enum class Core : uint8_t { Box, Point, Segment };
    Core core = Core::Point;
    Vec3 center{0.0f};
    // Boxes: the core's unit local axes in world space. Segments: axes[1] runs along it.
    std::array<Vec3, 3> axes{Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Vec3 halfExtents{0.0f};  // boxes: the core's half extents; segments: y is half its length
    float rounding = 0.0f;   // metres, >= 0
};

// A solid made ready for many queries by capsules of one half segment (a
// mover's, within one move): everything that does not depend on where the
// capsule stands or on its radius is worked out once. Opaque to callers.
struct PreparedSolid {
    enum class Form : uint8_t { Point, Segment, Parallelogram, Box, SweptBox };
    struct Facet {
        glm::dvec3 normal{0.0};  // unit
        double extent = 0.0;
    };
    Form form = Form::Point;
    glm::dvec3 c{0.0};  // centre (relative to the capsule's once placed)
    std::array<glm::dvec3, 4>
        g{};  // half generators: the zonotope is c + sum of s_k g_k, |s_k| <= 1
    int n = 0;
    double radius = 0.0;  // the solid's rounding (plus the capsule's radius once placed)
    std::array<glm::dvec3, 3> axes{};  // box forms: unit axes of the box part
    glm::dvec3 half{0.0};              // box forms: its half extents
    double h = 0.0;                    // swept box: the capsule's half segment, along +y
    std::array<Facet, 6> facets{};     // box forms: one face normal per pair of generators
    int facetCount = 0;
};

void PrepareSolid(const RoundedSolid& solid, float capsuleHalfSegment, PreparedSolid& prepared);

struct CapsuleContact {
    float distance = 0.0f;  // metres along the sweep; 0 when the capsule starts overlapping
    Vec3 normal{0.0f};      // unit, from the solid towards the capsule
};

// Sweeps the capsule along unit `direction` for `length` metres (>= 0). True
// with the first contact; a capsule that starts overlapping the solid touches it
// at distance 0, with the normal that pushes it out.
bool SweepCapsule(const UprightCapsule& capsule, Vec3 direction, float length,
                  const RoundedSolid& solid, CapsuleContact& contact);
// The same for a capsule of `radius` centred at `centre` (its half segment the prepared one).
bool SweepCapsule(const PreparedSolid& solid, Vec3 centre, float radius, Vec3 direction,
                  float length, CapsuleContact& contact);

// True when the capsule overlaps the solid: `depth` (metres, > 0) along unit
// `out` separates them. False when they are apart or only touch.
bool CapsuleOverlap(const UprightCapsule& capsule, const RoundedSolid& solid, float& depth,
                    Vec3& out);
bool CapsuleOverlap(const PreparedSolid& solid, Vec3 centre, float radius, float& depth, Vec3& out);

// The signed gap between the capsule and the solid (negative: the depth they
// overlap by), metres, and the unit normal from the solid towards the capsule
// at their closest (or deepest) points.
float CapsuleGap(const UprightCapsule& capsule, const RoundedSolid& solid, Vec3& normal);
float CapsuleGap(const PreparedSolid& solid, Vec3 centre, float radius, Vec3& normal);

// Where the capsule touches a surface whose normal (unit, towards the capsule)
// is `normal`: its surface point furthest along -normal.
Vec3 CapsuleSupport(const UprightCapsule& capsule, Vec3 normal);

}  // namespace engine
