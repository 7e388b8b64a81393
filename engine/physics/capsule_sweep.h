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

struct CapsuleContact {
    float distance = 0.0f;  // metres along the sweep; 0 when the capsule starts overlapping
    Vec3 normal{0.0f};      // unit, from the solid towards the capsule
};

// Sweeps the capsule along unit `direction` for `length` metres (>= 0). True
// with the first contact; a capsule that starts overlapping the solid touches it
// at distance 0, with the normal that pushes it out.
bool SweepCapsule(const UprightCapsule& capsule, Vec3 direction, float length, const RoundedSolid& solid,
                  CapsuleContact& contact);

// True when the capsule overlaps the solid: `depth` (metres, > 0) along unit
// `out` separates them. False when they are apart or only touch.
bool CapsuleOverlap(const UprightCapsule& capsule, const RoundedSolid& solid, float& depth, Vec3& out);

// The signed gap between the capsule and the solid (negative: the depth they
// overlap by), metres, and the unit normal from the solid towards the capsule
// at their closest (or deepest) points.
float CapsuleGap(const UprightCapsule& capsule, const RoundedSolid& solid, Vec3& normal);

// Where the capsule touches a surface whose normal (unit, towards the capsule)
// is `normal`: its surface point furthest along -normal.
Vec3 CapsuleSupport(const UprightCapsule& capsule, Vec3 normal);

}  // namespace engine
