/*
 * Carries collider settings over to Bullet shapes. The setters and transform changes leave the
 * Bullet object alone: they store the value and end in Touch, which tells the world to look at the
 * collider again. WorldShape gives a collider's size in world units, the form that
 * ColliderProxy::Fit takes to build the Bullet shape once and resize it in place after that.
 * OnEnable joins the world and starts watching the transform, and OnDisable or the destructor
 * undoes both. Values from scene files are checked by the readers and then go through the same
 * setters as calls from code.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

TIDYROW_COMPONENT(BoxCollider);
TIDYROW_COMPONENT(SphereCollider);
TIDYROW_COMPONENT(CapsuleCollider);

// [SECTION] Bullet side

void ColliderProxy::Fit(const ColliderShape& wanted) {
    // Compares with the size last asked for, not the clamped one, so a repeated request below the
    // minimum also returns here.
    if (shape && wanted == size) return;
    // Later calls cast the existing shape by wanted.kind, so a proxy must keep the kind it was
    // first fitted with.
    const bool created = !shape;
    switch (wanted.kind) {
        case ColliderShape::Kind::Box: {
            // Clamped per axis, so an object scaled to zero on one axis still gets a box with some
            // thickness.
            const btVector3 half = ToBt(glm::max(wanted.halfExtents, Vec3(kMinShapeMetres)));
            if (created) {
                shape = std::make_unique<ResizableBox>(half);
            } else {
                static_cast<ResizableBox*>(shape.get())->SetHalfExtents(half);
            }
            break;
        }
        case ColliderShape::Kind::Sphere: {
            const btScalar radius = std::max(wanted.radius, kMinShapeMetres);
            if (created) {
                shape = std::make_unique<btSphereShape>(radius);
            } else {
                static_cast<btSphereShape*>(shape.get())->setUnscaledRadius(radius);
            }
            break;
        }
        case ColliderShape::Kind::Capsule: {
            const btScalar radius = std::max(wanted.radius, kMinShapeMetres);
            // Zero is allowed here, unlike the radius: the two caps then meet and the capsule is a
            // sphere.
            const btScalar half = std::max(wanted.cylinderHalfHeight, 0.0f);
            if (created) {
                shape = std::make_unique<ResizableCapsule>(radius, half);
            } else {
                static_cast<ResizableCapsule*>(shape.get())->SetSize(radius, half);
            }
            break;
        }
    }
    // Needed only once, because resizing keeps the shape at the same address.
    if (created) object.setCollisionShape(shape.get());
    // Stores the unclamped request, which the test at the top relies on.
    size = wanted;
}

// Starts at the object itself, so a body component there wins over one on a parent.
SceneObject* FindBody(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& component : o->Components())
            if (component->IsBody()) return const_cast<SceneObject*>(o);
    return nullptr;
}

// Expects absolute scales. Radius 0.5 and height 2 at scale (1, 2, 3) give radius 1.5, length 4
// and a straight half of 0.5. At scale (1, 1, 3) the length 2 is raised to the diameter 3 and the
// straight half is 0.
ColliderShape CapsuleShape(float radius, float height, Vec3 absScale) {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.radius = radius * std::max(absScale.x, absScale.z);
    const float length = std::max(height * absScale.y, 2.0f * s.radius);
    s.cylinderHalfHeight = 0.5f * length - s.radius;
    return s;
}

// [SECTION] Collider

Collider::Collider() = default;

// The derived part is already destroyed here, so Leave must not call WorldShape on this collider:
// it is pure virtual at this level.
Collider::~Collider() {
    // Normally gone already (OnDisable); this covers a component destroyed while live.
    if (_world) {
        GetTransform().RemoveWatcher(this);
        _world->Leave(*this);
    }
}

void Collider::SetIsTrigger(bool trigger) {
    // Only turning the flag on is refused. With asserts compiled out, the error is logged when the
    // collider is in the world; otherwise the call is dropped silently.
    if (trigger && _neverTrigger) {
        assert(!"SetIsTrigger: a character mover's capsule is always solid");
        if (_world)
            GetServices().GetLog().Error(
                "SetIsTrigger: a character mover's capsule is always solid");
        return;
    }
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    Touch();
}

void Collider::SetCenter(Vec3 localOffset) {
    _center = localOffset;
    Touch();
}

void Collider::SetLayer(int layer) {
    // A bad layer such as -1 or 32 leaves the old one in place.
    if (layer < 0 || layer >= kLayerCount) {
        assert(!"SetLayer: layers are 0..31");
        if (_world)
            GetServices().GetLog().Error("SetLayer: layer {} is outside 0..31; kept {}", layer,
                                         _layer);
        return;
    }
    if (_layer == layer) return;
    _layer = layer;
    Touch();
}

SceneObject* Collider::AttachedBody() const {
    return FindBody(Object());
}

Vec3 Collider::WorldCenter() const {
    // Without a proxy the centre is worked out from the transform. With one it is the Bullet
    // object's origin, so a transform change shows here only after that object has been given the
    // new pose.
    if (!_proxy) return GetTransform().TransformPoint(_center);
    return FromBt(_proxy->object.getWorldTransform().getOrigin());
}

Quat Collider::WorldRotation() const {
    return GetTransform().Rotation();
}

void Collider::OnEnable() {
    GetServices().Get<PhysicsWorld>().Join(*this);
    GetTransform().AddWatcher(this);
}

void Collider::OnDisable() {
    // Makes a call on a collider that is not in the world harmless.
    if (!_world) return;
    GetTransform().RemoveWatcher(this);
    _world->Leave(*this);
}

void Collider::ShapeChanged() {
    Touch();
}

void Collider::OnTransformChanged() {
    Touch();
}

void Collider::Touch() {
    // Cleared outside the world too, so a change made while switched off is not taken for a synced
    // pose later.
    _poseSynced = false;
    if (_world) _world->MarkMoved(*this);
}

// [SECTION] Scene-file readers

void Collider::ReadIsTrigger(Collider& c, const Json& v, LoadContext& ctx) {
    if (!v.is_boolean()) return ctx.Error("expected a bool");
    c.SetIsTrigger(v.get<bool>());
}

void Collider::ReadCenter(Collider& c, const Json& v, LoadContext& ctx) {
    Vec3 center = c._center;
    if (detail::ReadFloats<3>(&center.x, v, ctx)) c.SetCenter(center);
}

void Collider::ReadLayer(Collider& c, const Json& v, LoadContext& ctx) {
    if (!v.is_number_integer()) return ctx.Error("expected an integer layer 0..31");
    // Read as 64 bits so the range test sees the real number: 4294967297 narrowed to a 32-bit int
    // first would pass as layer 1.
    const auto layer = v.get<int64_t>();
    if (layer < 0 || layer >= kLayerCount)
        return ctx.Error("layer must be 0..31, not " + std::to_string(layer));
    c.SetLayer(static_cast<int>(layer));
}

bool Collider::ReadPositive(float& out, const Json& v, LoadContext& ctx, const char* what) {
    if (!v.is_number()) {
        ctx.Error(std::string("expected a number (") + what + ")");
        return false;
    }
    const float value = v.get<float>();
    // Tested after conversion to float, so 1e-50 becomes 0 and is refused. Written as a negated
    // test, it refuses NaN too. On failure `out` is left as it was.
    if (!(value > 0.0f)) {
        ctx.Error(std::string(what) + " must be greater than 0");
        return false;
    }
    out = value;
    return true;
}

bool Collider::ReadPositive(Vec3& out, const Json& v, LoadContext& ctx, const char* what) {
    Vec3 value;
    if (!detail::ReadFloats<3>(&value.x, v, ctx)) return false;
    // One bad axis refuses the whole vector: [1, 0, 2] changes nothing.
    if (!(value.x > 0.0f && value.y > 0.0f && value.z > 0.0f)) {
        ctx.Error(std::string(what) + " must be greater than 0 on every axis");
        return false;
    }
    out = value;
    return true;
}

// [SECTION] Box, sphere, capsule

void BoxCollider::SetSize(Vec3 size) {
    assert(size.x > 0 && size.y > 0 && size.z > 0 && "BoxCollider::SetSize: sizes must be > 0");
    // This minimum is for full extents in local units; Fit applies its own to the half extents
    // after scaling.
    _size = glm::max(size, Vec3(kMinShapeMetres));
    ShapeChanged();
}

ColliderShape BoxCollider::WorldShape(Vec3 absScale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // Multiplied axis by axis: size (2, 4, 6) at scale (1, 2, 1) gives half extents (1, 4, 3).
    s.halfExtents = 0.5f * _size * absScale;
    return s;
}

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    DescribeCollider(f);
    f.AddCustom("size", "[x, y, z], each > 0",
                [](BoxCollider& c, const Json& v, LoadContext& ctx) {
                    Vec3 size;
                    if (ReadPositive(size, v, ctx, "size")) c.SetSize(size);
                })
        .Writes(&BoxCollider::Size)
        .About("the box's full width, height and depth in the object's local units, each above 0");
}

void SphereCollider::SetRadius(float radius) {
    assert(radius > 0 && "SphereCollider::SetRadius: the radius must be > 0");
    _radius = std::max(radius, kMinShapeMetres);
    ShapeChanged();
}

ColliderShape SphereCollider::WorldShape(Vec3 absScale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    s.radius = _radius * std::max({absScale.x, absScale.y, absScale.z});
    return s;
}

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    DescribeCollider(f);
    f.AddCustom("radius", "number > 0",
                [](SphereCollider& c, const Json& v, LoadContext& ctx) {
                    float radius;
                    if (ReadPositive(radius, v, ctx, "radius")) c.SetRadius(radius);
                })
        .Writes([](const auto& c) { return c.Radius(); })
        .About("the sphere's radius in local units, scaled by the object's largest scale");
}

void CapsuleCollider::SetRadius(float radius) {
    assert(radius > 0 && "CapsuleCollider::SetRadius: the radius must be > 0");
    _radius = std::max(radius, kMinShapeMetres);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    assert(height >= 0 && "CapsuleCollider::SetHeight: the height must be >= 0");
    // A height below the diameter is stored as given, and CapsuleShape raises it when the shape is
    // worked out. Radius 0.5 with height 0.2 acts as a sphere, yet reducing the radius to 0.05
    // later brings back a capsule 0.2 long.
    _height = std::max(height, 0.0f);
    ShapeChanged();
}

ColliderShape CapsuleCollider::WorldShape(Vec3 absScale) const {
    return CapsuleShape(_radius, _height, absScale);
}

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    DescribeCollider(f);
    f.AddCustom("radius", "number > 0",
                [](CapsuleCollider& c, const Json& v, LoadContext& ctx) {
                    float radius;
                    if (ReadPositive(radius, v, ctx, "radius")) c.SetRadius(radius);
                })
        .Writes([](const auto& c) { return c.Radius(); })
        .About("the capsule's radius in local units, scaled by the larger of the x and z scales");
    f.AddCustom("height", "number >= 0",
                [](CapsuleCollider& c, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (height)");
                    const float height = v.get<float>();
                    // ReadPositive is not used for the height because it would refuse 0, which is
                    // valid here.
                    if (!(height >= 0.0f)) return ctx.Error("height must not be negative");
                    c.SetHeight(height);
                })
        .Writes(&CapsuleCollider::Height)
        .About(
            "the capsule's whole length along local y, caps included; less than the diameter "
            "makes a sphere");
}

}  // namespace engine
