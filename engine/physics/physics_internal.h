// Inside the physics module only: the Bullet side of a collider, conversions
// between our maths and Bullet's, and the few rules colliders, the world and
// the mover share. Nothing outside engine/physics includes this.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Deriving from Bullet's shapes makes GCC compile some of Bullet's inline code
// here, where its optimiser flags a false "may be used uninitialized".
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/math.h"
#include "engine/physics/capsule_sweep.h"
#include "engine/physics/collider.h"

namespace engine {

class SceneObject;

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}

// Shapes whose size can change in place, so a collider whose scale is tweened
// does not reallocate its shape every frame.
class ResizableBox : public btBoxShape {
public:
    explicit ResizableBox(const btVector3& halfExtents) : btBoxShape(halfExtents) {}
    void SetHalfExtents(const btVector3& halfExtents) {
        const btScalar margin = getMargin();
        m_implicitShapeDimensions = halfExtents - btVector3(margin, margin, margin);
        setSafeMargin(halfExtents);  // keeps the margin under a tenth of the thinnest side
    }
};

class ResizableCapsule : public btCapsuleShape {
public:
    ResizableCapsule(btScalar radius, btScalar cylinderHalfHeight)
        : btCapsuleShape(radius, 2 * cylinderHalfHeight) {}
    // Upright along y: the whole radius is Bullet's margin.
    void SetSize(btScalar radius, btScalar cylinderHalfHeight) {
        m_implicitShapeDimensions.setValue(radius, cylinderHalfHeight, radius);
        m_collisionMargin = radius;
    }
};

// A solid collider near a moving character mover, gathered once per move.
struct NearbySolid {
    const btCollisionObject* object = nullptr;
    // What `solid` was worked out for: the solid's pose stamp and the mover's
    // half segment. While both stay, a later move takes it as it is.
    uint64_t poseStamp = 0;
    float halfSegment = 0.0f;
    PreparedSolid
        solid;  // its shape as Bullet models it, ready for the mover's capsule, when `exact`
    bool exact = false;  // false: swept and tested with Bullet's general algorithms
    Vec3 aabbMin{0.0f};  // its bounds in the broadphase
    Vec3 aabbMax{0.0f};
};

// The Bullet object of one collider and its shape, sized for the current world scale.
struct ColliderProxy {
    btCollisionObject object;
    std::unique_ptr<btConvexInternalShape> shape;
    ColliderShape size;
    // The mover's capsule grown by its skin width: what it sweeps with, so the
    // real capsule keeps exactly the skin from whatever it meets, at any angle.
    std::unique_ptr<ResizableCapsule> skinned;
    // Stamped anew (unique in its world) whenever the pose or the size is set,
    // so what is worked out from them can be kept until either changes.
    uint64_t poseStamp = 0;
    // The mover's working list of solids near it, and the one of its previous
    // gather (whose prepared solids are taken again while they stand still);
    // kept so moves do not allocate.
    std::vector<NearbySolid> nearby;
    std::vector<NearbySolid> nearbyBefore;
    // Its kept lists of what lies around it (PhysicsWorld::Near): for its
    // contacts, and for the mover's solids.
    int nearContacts = -1;
    int nearSolids = -1;
    bool warnedOversize = false;

    explicit ColliderProxy(Collider& owner) { object.setUserPointer(&owner); }
    // Its bounds in the broadphase (while in the world).
    Vec3 BoundsMin() const { return FromBt(object.getBroadphaseHandle()->m_aabbMin); }
    Vec3 BoundsMax() const { return FromBt(object.getBroadphaseHandle()->m_aabbMax); }
    // Builds the shape the first time, then resizes it in place when `wanted` differs.
    void Fit(const ColliderShape& wanted);
    btConvexShape* Convex() const { return shape.get(); }
};

// The collider a Bullet object stands for.
inline Collider* ColliderOf(const btCollisionObject* object) {
    return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

// The object carrying a body component (a mover, a navigation agent) that
// `object` moves with: itself or the nearest parent with one; null when none.
SceneObject* FindBody(const SceneObject& object);

// Smallest size a shape is given, so a zero or tiny scale never makes Bullet divide by zero.
constexpr float kMinShapeMetres = 1e-4f;
// Bullet's single-precision sweeps miss contacts with shapes longer than about
// this; a level should split such a collider.
constexpr float kMaxReliableShapeMetres = 400.0f;

}  // namespace engine
