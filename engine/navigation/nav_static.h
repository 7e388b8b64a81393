// Static navigation geometry a level designer marks in the scene file: a box in
// the object's local space that is either walkable ground (its top face) or an
// obstacle the mesh is carved around. Read once, when the scene's mesh is built.
#pragma once

#include <array>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/scene/fields.h"

namespace engine {

enum class NavStaticKind { Walkable, Obstacle };

template <>
struct EnumNames<NavStaticKind> {
    static constexpr std::array<std::pair<NavStaticKind, const char*>, 2> kNames{{
        {NavStaticKind::Walkable, "Walkable"},
        {NavStaticKind::Obstacle, "Obstacle"},
    }};
};

class NavStatic : public Component {
public:
    NavStaticKind kind = NavStaticKind::Walkable;
    Vec3 center{0.0f};  // metres, local space
    Vec3 size{1.0f};    // metres, local space; each side > 0

    static void Describe(Fields<NavStatic>& f) {
        f.Add("kind", &NavStatic::kind).Add("center", &NavStatic::center).Add("size", &NavStatic::size);
    }

    // The eight corners in world space: bit 0 picks +x, bit 1 +y, bit 2 +z.
    std::array<Vec3, 8> WorldCorners() const;
};

}  // namespace engine
