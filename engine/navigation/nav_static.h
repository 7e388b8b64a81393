// Static navigation geometry a level designer marks in the scene file: a box in
// the object's local space that is either walkable ground (its top face) or an
// obstacle the mesh is carved around. Read once, when the scene's mesh is built.
#pragma once

#include <array>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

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
        f.Add("kind", &NavStatic::kind)
            .About(
                "Walkable: the box's top is ground agents walk on; Obstacle: the walkable ground "
                "is cut around it")
            .Add("center", &NavStatic::center)
            .About("the box's centre in metres, in the object's local space")
            .Add("size", &NavStatic::size)
            .About(
                "the box's full size in metres, in the object's local space; each side "
                "above 0");
    }

    // The eight corners in world space: bit 0 picks +x, bit 1 +y, bit 2 +z.
    std::array<Vec3, 8> WorldCorners() const;
};

}  // namespace engine
