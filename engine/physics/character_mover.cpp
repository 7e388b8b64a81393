#include "engine/physics/character_mover.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/capsule_sweep.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

TIDYROW_COMPONENT(CharacterMover);

// A move runs in three passes, the way a walker climbs a kerb: up by the step
// height (if it stood on the ground and walks), across with collide and slide,
// then down by what it rose plus the fall. When the step-up turns out wrong (it
// landed on a slope too steep to stand on or on the rim of something higher
// than a step, or met a ramp on the way across) the move is made again from the
// start without it. All sweeps use the capsule grown by the skin width, so the
// capsule itself always keeps the skin from what it touches.
//
// The solid colliders within reach of the whole move are gathered once from the
// broadphase. Boxes, spheres and capsules are then met with exact queries of
// our own (capsule_sweep.h), which agree with Bullet's general convex sweep to
// well under a millimetre at a fraction of its cost; any other shape still goes
// through Bullet. The step-up is not swept at all when nothing solid reaches
// above the capsule: nothing can stop it rising.

namespace {

constexpr int kMaxSlideIterations = 4;
constexpr int kMaxRecoverIterations = 4;
// Shorter motions are not swept.
constexpr float kMinMoveMetres = 1e-5f;
// Sweeps start this far behind the capsule: one that starts touching a surface
// may miss it, so each starts from where the capsule came from.
constexpr float kSweepBackOffMetres = 0.02f;
// An approach to a surface shorter than this is not taken, so a capsule that
// rests on the ground stays exactly where it is frame after frame.
constexpr float kRestMetres = 1e-4f;
// A surface whose normal is this close to square with the motion is being slid
// along, not approached (Bullet's normals of touching shapes carry that much noise).
constexpr float kAlongSurfaceDot = 2e-3f;
// Penetration shallower than this is left to the sweeps.
constexpr float kRecoverToleranceMetres = 1e-4f;
// Rim of a step: how far inside it, and from how high above, the ground is looked for.
constexpr float kRimProbeInsetMetres = 0.05f;
constexpr float kRimProbeHeightMetres = 0.25f;
// A surface whose normal points further down than this is a ceiling.
constexpr float kCeilingNormalY = -0.1f;
// Room made for the solids near a mover; a crowded spot grows it once.
constexpr size_t kNearbyReserved = 32;
// Where a caught fall looks for the navigation mesh around the place last
// stood on, and how far above the mesh the mover is set down (the mesh lies
// within a voxel of the real ground; the mover then settles onto it).
constexpr Vec3 kPutBackSearchHalfMetres{8.0f, 8.0f, 8.0f};
constexpr float kPutBackLiftMetres = 0.15f;

// Further from the origin than this, in any axis, is out of every level.
constexpr float kLostMetres = 1e5f;

bool Lost(Vec3 p) {
    // Written so that a NaN is lost too.
    return !(std::abs(p.x) <= kLostMetres && std::abs(p.y) <= kLostMetres &&
             std::abs(p.z) <= kLostMetres);
}

Vec3 Horizontal(Vec3 v) {
    return Vec3(v.x, 0.0f, v.z);
}

}  // namespace

// [SECTION] One move's collision queries

struct CharacterMover::Pass {
    struct Hit {
        float distance = 0.0f;  // along the swept direction, metres
        Vec3 normal{0.0f};      // facing the capsule
        Vec3 point{0.0f};
    };

    CharacterMover& mover;
    PhysicsWorld& world;
    btCollisionWorld& bullet;
    const btConvexShape* skinned;  // the capsule grown by the skin width
    float skinnedRadius;
    float halfSegment;   // half the straight part of the capsule
    float centreToSole;  // from the capsule's centre down to the skinned capsule's lowest point
    const SceneObject* body;
    float skin;
    float walkableCos;  // normals with at least this much y are ground
    bool exact;         // exact queries for boxes, spheres and capsules
    std::vector<NearbySolid>& nearby;
    std::vector<NearbySolid>& before;  // the previous gather's list

    // Solid colliders of other bodies whose layers pair with the mover's.
    bool Blocks(const btCollisionObject* object) const {
        const Collider* c = ColliderOf(object);
        if (!c || c == &mover || c->IsTrigger() || !c->InWorld()) return false;
        if (!world.LayersPair(mover.Layer(), c->Layer())) return false;
        return FindBody(c->Object()) != body;
    }

    bool Walkable(Vec3 normal) const { return normal.y >= walkableCos - 1e-5f; }

    UprightCapsule Skinned(Vec3 centre) const { return {centre, halfSegment, skinnedRadius}; }

    // The shape Bullet gives a box, sphere or capsule: a core and its margin.
    static bool ExactShape(const ColliderProxy& proxy, const btTransform& pose,
                           RoundedSolid& solid) {
        solid.center = FromBt(pose.getOrigin());
        for (int i = 0; i < 3; ++i)
            solid.axes[static_cast<size_t>(i)] = FromBt(pose.getBasis().getColumn(i));
        switch (proxy.size.kind) {
            case ColliderShape::Kind::Box: {
                const auto* box = static_cast<const btBoxShape*>(proxy.shape.get());
                solid.core = RoundedSolid::Core::Box;
                solid.halfExtents = FromBt(box->getImplicitShapeDimensions());
                solid.rounding = box->getMargin();
                return true;
            }
            case ColliderShape::Kind::Sphere: {
                const auto* sphere = static_cast<const btSphereShape*>(proxy.shape.get());
                solid.core = RoundedSolid::Core::Point;
                solid.rounding = sphere->getRadius();
                return true;
            }
            case ColliderShape::Kind::Capsule: {
                const auto* capsule = static_cast<const btCapsuleShape*>(proxy.shape.get());
                solid.core = RoundedSolid::Core::Segment;
                solid.halfExtents = Vec3(0.0f, capsule->getHalfHeight(), 0.0f);
                solid.rounding = capsule->getRadius();
                return true;
            }
        }
        return false;
    }

    // The previous gather's entry for `object`, when it was made for the pose
    // and size the solid has now and for this mover's capsule.
    const NearbySolid* Prepared(const btCollisionObject* object, uint64_t poseStamp) const {
        for (const NearbySolid& kept : before)
            if (kept.object == object && kept.poseStamp == poseStamp &&
                kept.halfSegment == halfSegment && kept.exact == exact)
                return &kept;
        return nullptr;
    }

    // Every solid the skinned capsule at `centre` could meet within `reach`
    // metres: the solids whose bounds meet that box, out of what the world
    // keeps around the mover.
    void Gather(Vec3 centre, float reach) const {
        std::swap(nearby, before);
        nearby.clear();
        const Vec3 half =
            Vec3(skinnedRadius, halfSegment + skinnedRadius, skinnedRadius) + Vec3(reach);
        const Vec3 min = centre - half;
        const Vec3 max = centre + half;
        for (Collider* c : world.Near(mover._proxy->nearSolids, min, max)) {
            const btCollisionObject* object = &c->_proxy->object;
            if (!Blocks(object)) continue;
            const ColliderProxy& solid = *c->_proxy;
            const Vec3 solidMin = solid.BoundsMin();
            const Vec3 solidMax = solid.BoundsMax();
            if (solidMin.x > max.x || solidMax.x < min.x || solidMin.y > max.y ||
                solidMax.y < min.y || solidMin.z > max.z || solidMax.z < min.z)
                continue;
            // Copied whole when kept: a fresh entry is cleared first, which costs
            // as much again.
            const NearbySolid* kept = Prepared(object, solid.poseStamp);
            NearbySolid& entry = kept ? nearby.emplace_back(*kept) : nearby.emplace_back();
            if (!kept) {
                entry.object = object;
                entry.poseStamp = solid.poseStamp;
                entry.halfSegment = halfSegment;
                RoundedSolid shape;
                entry.exact = exact && ExactShape(solid, object->getWorldTransform(), shape);
                if (entry.exact) PrepareSolid(shape, halfSegment, entry.solid);
            }
            entry.aabbMin = solidMin;
            entry.aabbMax = solidMax;
        }
    }

    struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
        SweepCallback(const btVector3& from, const btVector3& to, const btVector3& direction)
            : ClosestConvexResultCallback(from, to), direction(direction) {}
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                 bool normalInWorldSpace) override {
            const btVector3 normal =
                normalInWorldSpace ? result.m_hitNormalLocal
                                   : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                         result.m_hitNormalLocal;
            if (normal.dot(direction) > -kAlongSurfaceDot) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        btVector3 direction;
    };

    // Bullet's sweep of the skinned capsule against one solid.
    bool BulletSweep(const btCollisionObject* object, Vec3 origin, Vec3 direction, float swept,
                     Hit& hit) const {
        const btVector3 a = ToBt(origin);
        const btVector3 b = ToBt(origin + direction * swept);
        SweepCallback result(a, b, ToBt(direction));
        const btQuaternion upright(0, 0, 0, 1);
        btCollisionWorld::objectQuerySingle(
            skinned, btTransform(upright, a), btTransform(upright, b),
            const_cast<btCollisionObject*>(object), object->getCollisionShape(),
            object->getWorldTransform(), result, 0);
        if (!result.hasHit()) return false;
        hit.distance = result.m_closestHitFraction * swept;
        hit.normal = glm::normalize(FromBt(result.m_hitNormalWorld));
        hit.point = FromBt(result.m_hitPointWorld);
        return true;
    }

    // First solid met by the skinned capsule swept from `from` along `direction`
    // (unit) for `length` metres. Starting within the skin of a surface and moving
    // towards it is a hit at distance <= 0; moving along or away from it is not.
    // Sweeps start a little behind: one that starts touching a surface may miss it.
    bool Sweep(Vec3 from, Vec3 direction, float length, Hit& hit) const {
        if (length < kMinMoveMetres) return false;
        const float swept = length + kSweepBackOffMetres;
        const Vec3 origin = from - direction * kSweepBackOffMetres;
        bool found = false;
        for (const NearbySolid& solid : nearby) {
            Hit candidate;
            if (solid.exact) {
                CapsuleContact contact;
                if (!SweepCapsule(solid.solid, origin, skinnedRadius, direction, swept, contact))
                    continue;
                candidate.distance = contact.distance;
                candidate.normal = contact.normal;
                // Met no further than the start: the capsule touches the
                // surface already, and what matters is the surface where it
                // is, not where the backed-off sweep first grazed it. On a
                // rounded edge the two differ, and two such normals would make
                // a crease that stops a slide along it.
                Vec3 here(0.0f);
                if (contact.distance < kSweepBackOffMetres + kRestMetres &&
                    CapsuleGap(solid.solid, from, skinnedRadius, here) < kRestMetres)
                    candidate.normal = here;
            } else if (!BulletSweep(solid.object, origin, direction, swept, candidate)) {
                continue;
            }
            // Moving away from (or along) a surface: it is not in the way.
            if (glm::dot(candidate.normal, direction) > -kAlongSurfaceDot) continue;
            if (found && candidate.distance >= hit.distance) continue;
            if (solid.exact)
                candidate.point = CapsuleSupport(Skinned(origin + direction * candidate.distance),
                                                 candidate.normal);
            hit = candidate;
            found = true;
        }
        if (found) hit.distance -= kSweepBackOffMetres;
        return found;
    }

    // Whether a solid near the capsule at `centre` reaches above its straight
    // part, where anything that stops it rising by `height` must be.
    bool AnythingAbove(Vec3 centre, float height) const {
        const float from = centre.y + halfSegment - kSweepBackOffMetres;
        const float to = centre.y + halfSegment + skinnedRadius + height;
        for (const NearbySolid& solid : nearby) {
            if (solid.aabbMax.y <= from || solid.aabbMin.y >= to) continue;
            if (solid.aabbMax.x <= centre.x - skinnedRadius ||
                solid.aabbMin.x >= centre.x + skinnedRadius)
                continue;
            if (solid.aabbMax.z <= centre.z - skinnedRadius ||
                solid.aabbMin.z >= centre.z + skinnedRadius)
                continue;
            return true;
        }
        return false;
    }

    // How far to go towards a hit, at most `limit`.
    static float Approach(const Hit& hit, float limit) {
        const float travel = std::clamp(hit.distance, 0.0f, limit);
        return travel < kRestMetres ? 0.0f : travel;
    }

    struct RimRayCallback : btCollisionWorld::ClosestRayResultCallback {
        RimRayCallback(const Pass& pass, const btVector3& from, const btVector3& to)
            : ClosestRayResultCallback(from, to), pass(pass) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return pass.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        const Pass& pass;
    };

    // Ground to stand on: a walkable surface, or the rim of a step (whose contact
    // normal leans however far the capsule hangs over) with walkable ground just inside.
    bool IsGround(const Hit& hit) const {
        if (Walkable(hit.normal)) return true;
        if (hit.normal.y <= 0) return false;
        Vec3 inward = -Horizontal(hit.normal);
        const float length = glm::length(inward);
        if (length < 1e-4f) return false;
        inward /= length;
        const Vec3 above = hit.point + inward * kRimProbeInsetMetres;
        const btVector3 from = ToBt(above + Vec3(0, kRimProbeHeightMetres, 0));
        const btVector3 to = ToBt(above - Vec3(0, kRimProbeInsetMetres, 0));
        RimRayCallback ray(*this, from, to);
        bullet.rayTest(from, to, ray);
        if (!ray.hasHit()) return false;
        // Only ground at the rim's own height counts, not a higher wall behind it.
        const Vec3 normal = FromBt(ray.m_hitNormalWorld);
        if (SqrMagnitude(normal) < kZeroVectorSqrEpsilon) return false;
        return Walkable(glm::normalize(normal)) &&
               ray.m_hitPointWorld.y() <= hit.point.y + kRimProbeInsetMetres;
    }

    // After a hit: bends the rest of the motion along the surface; false when nothing is left.
    static bool Deflect(Vec3& motion, Vec3 slideNormal, Vec3& previousNormal, bool first,
                        Vec3 wanted) {
        motion -= glm::dot(motion, slideNormal) * slideNormal;
        if (!first && glm::dot(motion, previousNormal) < 0) {
            // Between two surfaces: only along the crease they make.
            Vec3 crease = glm::cross(previousNormal, slideNormal);
            const float length = glm::length(crease);
            if (length < 1e-4f) return false;
            crease /= length;
            motion = crease * glm::dot(motion, crease);
        }
        previousNormal = slideNormal;
        // Never turn back against the move: that is what jitters in corners.
        if (glm::dot(motion, wanted) <= 0 || glm::length(motion) < kMinMoveMetres) return false;
        // Lean a hair away from the surface, so the noise in its normal cannot
        // walk the capsule into it while sliding along.
        motion += slideNormal * (kAlongSurfaceDot * glm::length(motion));
        return true;
    }

    // Straight up by `height`; returns the metres risen.
    float Up(Vec3& pos, float height) const {
        const Vec3 up(0, 1, 0);
        Hit hit;
        if ((exact && !AnythingAbove(pos, height)) || !Sweep(pos, up, height, hit)) {
            pos.y += height;
            return height;
        }
        const float travel = Approach(hit, height);
        pos.y += travel;
        return travel;
    }

    // Across: collide and slide. Walls and steep ground stop the horizontal
    // motion only (slid along with their horizontal normal, so they are never
    // climbed). Walkable ramps are followed up only when `followRamps`: after the
    // step-up lift the capsule already clears what it may climb, and following
    // there would ride up the rim of a step too high to take. `metGround` is set
    // when walkable ground was met.
    void Across(Vec3& pos, Vec3 motion, bool followRamps, CollisionFlags& flags,
                bool& metGround) const {
        const Vec3 wanted = motion;
        Vec3 previousNormal(0.0f);
        for (int i = 0; i < kMaxSlideIterations; ++i) {
            const float length = glm::length(motion);
            if (length < kMinMoveMetres) return;
            const Vec3 direction = motion / length;
            Hit hit;
            if (!Sweep(pos, direction, length, hit)) {
                pos += motion;
                return;
            }
            const float travel = Approach(hit, length);
            pos += direction * travel;
            motion = direction * (length - travel);

            Vec3 slideNormal = hit.normal;
            const bool walkable = Walkable(hit.normal);
            if (walkable) {
                metGround = true;
            } else {
                flags |=
                    hit.normal.y < kCeilingNormalY ? CollisionFlags::Above : CollisionFlags::Sides;
            }
            if (!walkable || !followRamps) {
                const Vec3 flat = Horizontal(hit.normal);
                if (glm::length(flat) > 1e-3f) slideNormal = glm::normalize(flat);
            }
            if (!Deflect(motion, slideNormal, previousNormal, i == 0, wanted)) return;
        }
    }

    // Down by `distance`, probing a little further so that resting on the ground
    // counts as standing on it. Ground stops the fall; steeper surfaces are slid
    // down. `steep` is set when a surface too steep to stand on was landed on.
    void Down(Vec3& pos, float distance, CollisionFlags& flags, bool& steep, Vec3& ground) const {
        const float probe = skin + 1e-3f;
        const Vec3 wanted(0, -1, 0);
        Vec3 motion(0, -distance, 0);
        Vec3 previousNormal(0.0f);
        for (int i = 0; i < kMaxSlideIterations; ++i) {
            const float length = glm::length(motion);
            const Vec3 direction = length >= kMinMoveMetres ? motion / length : wanted;
            Hit hit;
            if (!Sweep(pos, direction, length + probe, hit)) {
                pos += motion;
                return;
            }
            const float travel = Approach(hit, length);
            pos += direction * travel;
            if (IsGround(hit)) {
                flags |= CollisionFlags::Below;
                ground = hit.point;
                return;
            }
            flags |= hit.normal.y < kCeilingNormalY ? CollisionFlags::Above : CollisionFlags::Sides;
            if (hit.normal.y > 0) steep = true;
            motion = direction * std::max(length - travel, 0.0f);
            if (!Deflect(motion, hit.normal, previousNormal, i == 0, wanted)) return;
        }
    }

    struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
        explicit PenetrationCallback(const btCollisionObject* self) : self(self) {}
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* first, int,
                                 int, const btCollisionObjectWrapper*, int, int) override {
            if (point.getDistance() < deepest) {
                deepest = point.getDistance();
                // Bullet's normal points from the second object to the first.
                out = first->getCollisionObject() == self ? point.m_normalWorldOnB
                                                          : -point.m_normalWorldOnB;
            }
            return 0;
        }
        const btCollisionObject* self;
        btScalar deepest = 0;
        btVector3 out{0, 0, 0};
    };

    // How deep the real capsule at `centre` overlaps one solid; false when it does not.
    bool Overlap(const NearbySolid& solid, Vec3 centre, float& depth, Vec3& out) const {
        if (solid.exact)
            return CapsuleOverlap(solid.solid, centre, skinnedRadius - skin, depth, out);
        btCollisionObject& self = mover._proxy->object;
        const btTransform kept = self.getWorldTransform();
        self.setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), ToBt(centre)));
        PenetrationCallback result(&self);
        bullet.contactPairTest(&self, const_cast<btCollisionObject*>(solid.object), result);
        self.setWorldTransform(kept);
        if (result.deepest >= 0) return false;
        depth = static_cast<float>(-result.deepest);
        out = FromBt(result.out);
        return true;
    }

    // Pushes the capsule out of solids it overlaps (something moved into it, or
    // it was placed inside), deepest first. True when it moved.
    bool Recover(Vec3& pos) const {
        const Vec3 before = pos;
        for (int i = 0; i < kMaxRecoverIterations; ++i) {
            float deepest = kRecoverToleranceMetres;
            Vec3 out(0.0f);
            for (const NearbySolid& solid : nearby) {
                float depth = 0.0f;
                Vec3 direction(0.0f);
                if (Overlap(solid, pos, depth, direction) && depth > deepest) {
                    deepest = depth;
                    out = direction;
                }
            }
            if (out == Vec3(0.0f)) break;
            pos += out * deepest;
        }
        return pos != before;
    }

    // Up, across, down. False when a step-up has to be undone: the lifted capsule
    // met walkable ground on its way across (a ramp, taken better from below),
    // landed on ground too steep to stand on (a slope, not a step), or landed on
    // the rim of something higher than a step.
    bool Walk(Vec3& pos, Vec3 across, float rise, float fall, float lift,
              CollisionFlags& flags) const {
        const float sole = pos.y - centreToSole;
        float lifted = 0.0f;
        if (rise + lift > 0.0f) {
            const float risen = Up(pos, rise + lift);
            if (risen + kRestMetres < rise) flags |= CollisionFlags::Above;
            lifted = std::max(risen - rise, 0.0f);
        }
        const bool stepping = lift > 0.0f;
        bool metGround = false;
        Across(pos, across, !stepping, flags, metGround);
        if (stepping && metGround) return false;
        bool steep = false;
        Vec3 ground(0.0f);
        Down(pos, lifted + fall, flags, steep, ground);
        if (!stepping) return true;
        if (HasFlag(flags, CollisionFlags::Below)) return ground.y <= sole + lift + kRestMetres;
        return !steep;
    }
};

// [SECTION] Mover

CharacterMover::CharacterMover() {
    _center = Vec3(0.0f, 0.9f, 0.0f);
    _neverTrigger = true;
}

void CharacterMover::SetRadius(float radius) {
    assert(radius > 0 && "CharacterMover::SetRadius: the radius must be > 0");
    _radius = std::max(radius, kMinShapeMetres);
    ShapeChanged();
}

void CharacterMover::SetHeight(float height) {
    assert(height >= 0 && "CharacterMover::SetHeight: the height must be >= 0");
    _height = std::max(height, 0.0f);
    ShapeChanged();
}

ColliderShape CharacterMover::WorldShape(Vec3 absScale) const {
    return CapsuleShape(_radius, _height, absScale);
}

void CharacterMover::OnEnable() {
    Collider::OnEnable();
    if (_proxy && _proxy->nearby.capacity() == 0) {
        _proxy->nearby.reserve(kNearbyReserved);
        _proxy->nearbyBefore.reserve(kNearbyReserved);
    }
    // What it stood on in another life says nothing about this one.
    _hasStood = false;
    // This object is a body now: colliders under it pair differently. Walked
    // in place (no list), as a mover switched on again in play allocates nothing.
    auto touch = [this](auto& self, const SceneObject& o) -> void {
        if (!o.ActiveInHierarchy()) return;
        for (const auto& component : o.Components())
            if (auto* c = dynamic_cast<Collider*>(component.get()); c && c != this) c->Touch();
        for (const Transform* child : o.GetTransform().Children()) self(self, child->Object());
    };
    touch(touch, Object());
}

void CharacterMover::OnDisable() {
    Collider::OnDisable();
    _velocity = Vec3(0.0f);
}

CollisionFlags CharacterMover::Move(Vec3 step) {
    if (!IsActiveAndEnabled() || !_world) return CollisionFlags::None;
    // A step that is no number (a division by a zero frame time) moves nothing.
    if (!(std::isfinite(step.x) && std::isfinite(step.y) && std::isfinite(step.z)))
        step = Vec3(0.0f);
    PhysicsWorld& world = *_world;
    // Sweep against where everything stands now, this capsule included.
    world.SyncPoses();

    const float skin = std::max(skinWidth, 0.0f);
    ColliderProxy& proxy = *_proxy;
    const float radius = proxy.size.radius + skin;
    if (!proxy.skinned) {
        proxy.skinned = std::make_unique<ResizableCapsule>(radius, proxy.size.cylinderHalfHeight);
    } else {
        proxy.skinned->SetSize(radius, proxy.size.cylinderHalfHeight);
    }
    const float slope = std::clamp(slopeLimit, 0.0f, 90.0f);
    const Pass pass{*this,
                    world,
                    world.CollisionWorld(),
                    proxy.skinned.get(),
                    radius,
                    proxy.size.cylinderHalfHeight,
                    proxy.size.cylinderHalfHeight + radius,
                    &Object(),
                    skin,
                    std::cos(slope * kDegToRad),
                    world.ExactMoverQueries(),
                    proxy.nearby,
                    proxy.nearbyBefore};

    const Vec3 across(step.x, 0.0f, step.z);
    const float rise = std::max(step.y, 0.0f);
    const float fall = std::max(-step.y, 0.0f);
    // Steps are climbed only walking from the ground, never in the air.
    const bool climb =
        _grounded && stepOffset > 0.0f && SqrMagnitude(across) > kMinMoveMetres * kMinMoveMetres;
    const float lift = climb ? stepOffset : 0.0f;
    // Every sweep of this move stays within this of the start: up, across
    // (slides only shorten it), down, each from a little behind.
    const float reach = (glm::length(across) + rise + 2.0f * lift + fall) * 1.01f + skin +
                        2.0f * kSweepBackOffMetres + 0.01f;

    Transform& transform = GetTransform();
    const Vec3 start = transform.TransformPoint(_center);
    Vec3 pos = start;
    CollisionFlags flags = CollisionFlags::None;
    // Set somewhere no level reaches (or to no number at all): nothing to walk from.
    const bool lost = Lost(start);
    if (!lost) {
        pass.Gather(pos, reach);
        if (pass.Recover(pos)) pass.Gather(pos, reach);

        const Vec3 recovered = pos;
        if (!pass.Walk(pos, across, rise, fall, lift, flags)) {
            pos = recovered;
            flags = CollisionFlags::None;
            pass.Walk(pos, across, rise, fall, 0.0f, flags);
        } else if (lift > 0.0f && HasFlag(flags, CollisionFlags::Sides | CollisionFlags::Above)) {
            // The lift itself may be what met the wall: an overhang less than
            // a step above the head. Walked without it too, the farther wins.
            Vec3 flat = recovered;
            CollisionFlags flatFlags = CollisionFlags::None;
            pass.Walk(flat, across, rise, fall, 0.0f, flatFlags);
            if (glm::length(Horizontal(flat - recovered)) >
                glm::length(Horizontal(pos - recovered)) + kRestMetres) {
                pos = flat;
                flags = flatFlags;
            }
        }
    }

    const float centreToRealSole = pass.centreToSole - skin;
    bool caught = false;
    if (lost ||
        (!HasFlag(flags, CollisionFlags::Below) && FellOutOfTheLevel(pos.y - centreToRealSole))) {
        // Set down just above the ground nearest the place it last stood, and
        // settled onto it in this same move.
        const Vec3 from = pos;
        pos = WhereToPutBack() + Vec3(0.0f, pass.centreToSole + kPutBackLiftMetres, 0.0f);
        pass.Gather(pos, 2.0f * kPutBackLiftMetres + reach);
        pass.Recover(pos);
        flags = CollisionFlags::None;
        bool steep = false;
        Vec3 ground(0.0f);
        pass.Down(pos, 2.0f * kPutBackLiftMetres, flags, steep, ground);
        caught = true;
        GetServices().GetLog().Warn(
            "'{}' fell out of the level at ({:.1f}, {:.1f}, {:.1f}); put back at ({:.1f}, {:.1f}, "
            "{:.1f})",
            Object().Name(), from.x, from.y - centreToRealSole, from.z, pos.x,
            pos.y - centreToRealSole, pos.z);
    }

    const Vec3 displacement = pos - start;
    if (lost) {
        // The capsule's centre sits this far from the object's origin, however it stands.
        transform.SetPosition(pos - transform.TransformDirection(_center * transform.LossyScale()));
    } else if (displacement != Vec3(0.0f)) {
        transform.SetPosition(transform.Position() + displacement);
    }
    const float dt = GetServices().GetTime().DeltaTime();
    // Being put back is not a walk: nothing should run or turn with it.
    _velocity = dt > 0.0f && !caught ? displacement / dt : Vec3(0.0f);
    _grounded = HasFlag(flags, CollisionFlags::Below);
    _flags = flags;
    if (_grounded) {
        const float sole = pos.y - centreToRealSole;
        _lowestSole = _hasStood ? std::min(_lowestSole, sole) : sole;
        _lastStood = Vec3(pos.x, sole, pos.z);
        _hasStood = true;
    }
    return flags;
}

bool CharacterMover::FellOutOfTheLevel(float sole) const {
    if (!(safetyNetDepth > 0.0f)) return false;
    float lowest = 0.0f;
    bool known = GetServices().Get<Navigation>().LowestPoint(lowest);
    if (_hasStood) {
        lowest = known ? std::min(lowest, _lowestSole) : _lowestSole;
        known = true;
    }
    return known && sole < lowest - safetyNetDepth;
}

Vec3 CharacterMover::WhereToPutBack() const {
    Vec3 onMesh;
    if (GetServices().Get<Navigation>().FindNearestPoint(_lastStood, kPutBackSearchHalfMetres,
                                                         onMesh))
        return onMesh;
    // No mesh near: where it stood is ground too.
    return _lastStood;
}

// [SECTION] Scene file

void CharacterMover::Describe(Fields<CharacterMover>& f) {
    DescribeCollider(f, /*withTrigger=*/false);
    f.AddCustom("radius", "number > 0",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    float radius;
                    if (ReadPositive(radius, v, ctx, "radius")) m.SetRadius(radius);
                })
        .Writes(&CharacterMover::Radius)
        .About("metres from the capsule's axis to its side");
    f.AddCustom("height", "number >= 0",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (height)");
                    const float height = v.get<float>();
                    if (!(height >= 0.0f)) return ctx.Error("height must not be negative");
                    m.SetHeight(height);
                })
        .Writes(&CharacterMover::Height)
        .About(
            "the capsule's whole height in metres, caps included (never less than the diameter)");
    f.AddCustom("stepOffset", "metres >= 0",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (stepOffset)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f)) return ctx.Error("stepOffset must not be negative");
                    m.stepOffset = value;
                })
        .Writes(&CharacterMover::stepOffset)
        .About("the highest step, in metres, the mover walks up; 0 climbs none");
    f.AddCustom("slopeLimit", "degrees 0..90",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (slopeLimit)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f && value <= 90.0f))
                        return ctx.Error("slopeLimit must be 0..90 degrees");
                    m.slopeLimit = value;
                })
        .Writes(&CharacterMover::slopeLimit)
        .About("the steepest slope, in degrees, the mover walks up; steeper is a wall");
    f.AddCustom("skinWidth", "metres >= 0",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (skinWidth)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f)) return ctx.Error("skinWidth must not be negative");
                    m.skinWidth = value;
                })
        .Writes(&CharacterMover::skinWidth)
        .About("metres kept between the capsule and what it rests on; 0 keeps none");
    f.AddCustom("safetyNetDepth", "metres >= 0 (0: off)",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (safetyNetDepth)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f)) return ctx.Error("safetyNetDepth must not be negative");
                    m.safetyNetDepth = value;
                })
        .Writes(&CharacterMover::safetyNetDepth)
        .About(
            "metres below its lowest ground at which a fallen mover is put back on the "
            "navigation mesh where it last stood; 0 turns the net off");
}

}  // namespace engine
