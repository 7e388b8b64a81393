// Collision volumes: boxes, spheres and upright capsules that follow their
// object's world pose and scale. A collider is in the physics world while it is
// enabled and its object is active in the tree; a trigger volume reports
// contacts, a solid one also stops the character mover.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine {

class PhysicsWorld;
struct ColliderProxy;

// A collider's shape in world units, after scale (internal to the physics module).
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Sphere;
    Vec3 halfExtents{0.0f};           // boxes
    float radius = 0.0f;              // spheres and capsules
    float cylinderHalfHeight = 0.0f;  // capsules: half the straight part between the caps
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component, private TransformWatcher {
public:
    static constexpr int kLayerCount = 32;

    ~Collider() override;

    // A trigger reports contacts and never blocks the character mover.
    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);
    // Offset of the shape's centre from the object's origin, in the object's local space.
    Vec3 Center() const { return _center; }
    void SetCenter(Vec3 localOffset);
    // 0..31; which layers touch is set with PhysicsWorld::SetLayersPair.
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    // The object carrying the body this collider moves with: its own object or the
    // nearest parent with a body component (a mover or a navigation agent, switched
    // on or not); null when none.
    SceneObject* AttachedBody() const;
    // True while the collider is in the physics world (enabled, object active).
    bool InWorld() const { return _world != nullptr; }
    // World centre of the shape as the world last saw it, metres.
    Vec3 WorldCenter() const;

    // [internal] The shape in world units for the given (absolute) world scale.
    virtual ColliderShape WorldShape(Vec3 absScale) const = 0;

protected:
    Collider();

    void OnEnable() override;
    void OnDisable() override;

    // Subclasses call this when their own size fields change.
    void ShapeChanged();
    // The world rotation of the shape (the mover keeps its capsule upright).
    virtual Quat WorldRotation() const;

    // The fields every collider shares: isTrigger, center, layer.
    template <class T>
    static void DescribeCollider(Fields<T>& f, bool withTrigger = true) {
        if (withTrigger)
            f.AddCustom("isTrigger", "bool",
                        [](T& c, const Json& v, LoadContext& ctx) { ReadIsTrigger(c, v, ctx); })
                .Writes(&T::IsTrigger)
                .About(
                    "a trigger only reports what enters it (pickups, zones); off, it is solid "
                    "and stops the hero");
        f.AddCustom("center", "[x, y, z]",
                    [](T& c, const Json& v, LoadContext& ctx) { ReadCenter(c, v, ctx); })
            .Writes(&T::Center)
            .About("offset of the shape's centre from the object's origin, in its local space");
        f.AddCustom("layer", "integer 0..31",
                    [](T& c, const Json& v, LoadContext& ctx) { ReadLayer(c, v, ctx); })
            .Writes(&T::Layer)
            .About("collision layer 0 to 31; the game sets which layers touch");
    }
    // Scene-file readers for sizes: a number > 0, or three numbers > 0.
    static bool ReadPositive(float& out, const Json& v, LoadContext& ctx, const char* what);
    static bool ReadPositive(Vec3& out, const Json& v, LoadContext& ctx, const char* what);

    bool _neverTrigger = false;  // the character mover's capsule is always solid

private:
    friend class PhysicsWorld;
    friend class CharacterMover;

    static void ReadIsTrigger(Collider& c, const Json& v, LoadContext& ctx);
    static void ReadCenter(Collider& c, const Json& v, LoadContext& ctx);
    static void ReadLayer(Collider& c, const Json& v, LoadContext& ctx);

    void OnTransformChanged() override;
    // The world must look at this collider again (moved, resized, re-flagged).
    void Touch();

    bool _isTrigger = false;
    Vec3 _center{0.0f};
    int _layer = 0;

    // Run-time state, kept by the world.
    std::unique_ptr<ColliderProxy> _proxy;
    PhysicsWorld* _world = nullptr;    // set while in the world
    std::vector<Collider*> _contacts;  // colliders this one is in contact with now
    uint64_t _serial = 0;              // order of first joining: reports are sorted by it
    int _movedSlot = -1;               // index in the world's list of moved colliders
    int _joinedSlot = -1;              // index in the world's list of colliders
    uint32_t _checkedInStep = 0;       // the step that last settled this collider's contacts
    bool _poseSynced = false;          // the Bullet object is at the transform's pose
};

// A box of `size` (full extents, local units) around the centre, turned with the object.
class BoxCollider : public Collider {
public:
    Vec3 Size() const { return _size; }
    // Full extents in local units, each > 0.
    void SetSize(Vec3 size);

    ColliderShape WorldShape(Vec3 absScale) const override;
    static void Describe(Fields<BoxCollider>& f);

private:
    Vec3 _size{1.0f, 1.0f, 1.0f};
};

// A sphere; its radius is scaled by the largest axis of the object's world scale.
class SphereCollider : public Collider {
public:
    float Radius() const { return _radius; }
    // Local units, > 0.
    void SetRadius(float radius);

    ColliderShape WorldShape(Vec3 absScale) const override;
    static void Describe(Fields<SphereCollider>& f);

protected:
    // A sphere is the same turned any way: its pose needs no rotation worked
    // out up its parents.
    Quat WorldRotation() const override { return Quat(1, 0, 0, 0); }

private:
    float _radius = 0.5f;
};

// A capsule upright along the object's local y: `height` is the whole length,
// caps included (never less than the diameter). The radius is scaled by the
// larger of the x and z scales, the height by the y scale.
class CapsuleCollider : public Collider {
public:
    float Radius() const { return _radius; }
    // Local units, > 0.
    void SetRadius(float radius);
    float Height() const { return _height; }
    // Local units, >= 0 (shorter than the diameter makes a sphere).
    void SetHeight(float height);

    ColliderShape WorldShape(Vec3 absScale) const override;
    static void Describe(Fields<CapsuleCollider>& f);

private:
    float _radius = 0.5f;
    float _height = 2.0f;
};

// The capsule dimensions shared by the capsule collider and the character mover.
ColliderShape CapsuleShape(float radius, float height, Vec3 absScale);

}  // namespace engine
