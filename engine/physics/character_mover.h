// The character mover: an upright capsule moved by Move(step) that slides along
// solid colliders, stands on walkable ground, climbs steps up to stepOffset and
// treats ground steeper than slopeLimit as a wall. It never passes through a
// solid collider, however fast it goes. It makes its object a body, and its
// capsule is a solid collider of that body that takes part in trigger contacts.
// A mover that falls out of the level (safetyNetDepth below its lowest ground)
// is put back on the navigation mesh beside the place it last stood.
#pragma once

#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

// What the capsule touched during a move.
enum class CollisionFlags : uint8_t {
    None = 0,
    Sides = 1 << 0,  // a wall or ground too steep to stand on
    Above = 1 << 1,  // a ceiling
    Below = 1 << 2,  // walkable ground
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
    return a = a | b;
}
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag) {
    return (flags & flag) != CollisionFlags::None;
}

class CharacterMover : public Collider {
public:
    float stepOffset = 0.3f;   // metres: the highest step climbed, >= 0
    float slopeLimit = 45.0f;  // degrees from flat, 0..90: steeper ground is a wall
    float skinWidth = 0.02f;   // metres kept between the capsule and what it rests on, >= 0
    // Metres below the level's lowest ground (the lowest of its navigation mesh
    // and of what this mover stood on) at which a fall is caught; 0 never catches.
    float safetyNetDepth = 5.0f;

    CharacterMover();

    float Radius() const { return _radius; }
    // Metres in local units, > 0.
    void SetRadius(float radius);
    float Height() const { return _height; }
    // The whole capsule, caps included, in local units; never less than the diameter.
    void SetHeight(float height);

    // Moves the object by `step` (world metres), colliding with and sliding along
    // solid colliders whose layers pair with this one. Returns what the capsule
    // touched. A disabled mover (or one on an inactive object) ignores it.
    CollisionFlags Move(Vec3 step);
    // Displacement of the last move divided by that frame's scaled time, m/s;
    // zero while the mover is switched off.
    Vec3 Velocity() const { return _velocity; }
    // The last move ended on walkable ground.
    bool IsGrounded() const { return _grounded; }
    CollisionFlags Flags() const { return _flags; }

    bool IsBody() const override { return true; }
    ColliderShape WorldShape(Vec3 absScale) const override;
    static void Describe(Fields<CharacterMover>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    // The capsule stays upright whichever way the object turns.
    Quat WorldRotation() const override { return Quat(1, 0, 0, 0); }

private:
    struct Pass;

    // Below the net: back on the ground nearest the place it last stood.
    bool FellOutOfTheLevel(float sole) const;
    Vec3 WhereToPutBack() const;

    float _radius = 0.4f;
    float _height = 1.8f;
    Vec3 _velocity{0.0f};
    bool _grounded = false;
    CollisionFlags _flags = CollisionFlags::None;
    bool _hasStood = false;
    Vec3 _lastStood{0.0f};     // where the object stood after its last move on the ground
    float _lowestSole = 0.0f;  // the lowest its capsule stood since it was switched on
};

}  // namespace engine
