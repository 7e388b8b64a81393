/*
 * Turns a marked box's centre and size into world-space corners through the object's transform, so
 * its rotation reaches the corners too.
 */
#include "engine/navigation/nav_static.h"

#include "engine/core/transform.h"

namespace engine {

TIDYROW_COMPONENT(NavStatic);

std::array<Vec3, 8> NavStatic::WorldCorners() const {
    const Transform& t = GetTransform();
    const Vec3 half = size * 0.5f;
    std::array<Vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Index 5 (binary 101) gives +x, -y, +z.
        const Vec3 local = center + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                         (i & 4) ? half.z : -half.z);
        corners[static_cast<size_t>(i)] = t.TransformPoint(local);
    }
    return corners;
}

}  // namespace engine
