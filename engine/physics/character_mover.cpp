#include "engine/physics/character_mover.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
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
    float centreToSole;  // from the capsule's centre down to the skinned capsule's lowest point
    const SceneObject* body;
    float skin;
    float walkableCos;  // normals with at least this much y are ground

    // Solid colliders of other bodies whose layers pair with the mover's.
    bool Blocks(const btCollisionObject* object) const {
        const Collider* c = ColliderOf(object);
        if (!c || c == &mover || c->IsTrigger() || !c->InWorld()) return false;
        if (!world.LayersPair(mover.Layer(), c->Layer())) return false;
        return FindBody(c->Object()) != body;
    }

    bool Walkable(Vec3 normal) const { return normal.y >= walkableCos - 1e-5f; }

    struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
        SweepCallback(const Pass& pass, const btVector3& from, const btVector3& to,
                      const btVector3& direction)
            : ClosestConvexResultCallback(from, to), pass(pass), direction(direction) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return pass.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                 bool normalInWorldSpace) override {
            const btVector3 normal =
                normalInWorldSpace ? result.m_hitNormalLocal
                                   : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                         result.m_hitNormalLocal;
            // Moving away from (or along) a surface: it is not in the way.
            if (normal.dot(direction) > -kAlongSurfaceDot) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        const Pass& pass;
        btVector3 direction;
    };

    // First solid met by the skinned capsule swept from `from` along `direction`
    // (unit) for `length` metres. Starting within the skin of a surface and moving
    // towards it is a hit at distance <= 0; moving along or away from it is not.
    bool Sweep(Vec3 from, Vec3 direction, float length, Hit& hit) const {
        if (length < kMinMoveMetres) return false;
        const float swept = length + kSweepBackOffMetres;
        const btVector3 a = ToBt(from - direction * kSweepBackOffMetres);
        const btVector3 b = ToBt(from + direction * length);
        SweepCallback result(*this, a, b, ToBt(direction));
        const btQuaternion upright(0, 0, 0, 1);
        bullet.convexSweepTest(skinned, btTransform(upright, a), btTransform(upright, b), result);
        if (!result.hasHit()) return false;
        hit.distance = result.m_closestHitFraction * swept - kSweepBackOffMetres;
        hit.normal = glm::normalize(FromBt(result.m_hitNormalWorld));
        hit.point = FromBt(result.m_hitPointWorld);
        return true;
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
        if (!Sweep(pos, up, height, hit)) {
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
        PenetrationCallback(const Pass& pass, const btCollisionObject* self)
            : pass(pass), self(self) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return pass.Blocks(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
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
        const Pass& pass;
        const btCollisionObject* self;
        btScalar deepest = 0;
        btVector3 out{0, 0, 0};
    };

    // Pushes the capsule out of solids it overlaps (something moved into it, or
    // it was placed inside), deepest first.
    void Recover(Vec3& pos) const {
        btCollisionObject& self = mover._proxy->object;
        const btTransform kept = self.getWorldTransform();
        for (int i = 0; i < kMaxRecoverIterations; ++i) {
            self.setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), ToBt(pos)));
            PenetrationCallback result(*this, &self);
            bullet.contactTest(&self, result);
            if (result.deepest > -kRecoverToleranceMetres) break;
            pos += FromBt(result.out) * static_cast<float>(-result.deepest);
        }
        self.setWorldTransform(kept);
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
    // This object is a body now: colliders under it pair differently.
    std::vector<Collider*> below;
    Object().GetComponentsInChildren<Collider>(below);
    for (Collider* c : below)
        if (c != this) c->Touch();
}

void CharacterMover::OnDisable() {
    Collider::OnDisable();
    _velocity = Vec3(0.0f);
}

CollisionFlags CharacterMover::Move(Vec3 step) {
    if (!IsActiveAndEnabled() || !_world) return CollisionFlags::None;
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
                    proxy.size.cylinderHalfHeight + radius,
                    &Object(),
                    skin,
                    std::cos(slope * kDegToRad)};

    Transform& transform = GetTransform();
    const Vec3 start = transform.TransformPoint(_center);
    Vec3 pos = start;
    pass.Recover(pos);

    const Vec3 across(step.x, 0.0f, step.z);
    const float rise = std::max(step.y, 0.0f);
    const float fall = std::max(-step.y, 0.0f);
    // Steps are climbed only walking from the ground, never in the air.
    const bool climb =
        _grounded && stepOffset > 0.0f && SqrMagnitude(across) > kMinMoveMetres * kMinMoveMetres;

    const Vec3 recovered = pos;
    CollisionFlags flags = CollisionFlags::None;
    if (!pass.Walk(pos, across, rise, fall, climb ? stepOffset : 0.0f, flags)) {
        pos = recovered;
        flags = CollisionFlags::None;
        pass.Walk(pos, across, rise, fall, 0.0f, flags);
    }

    const Vec3 displacement = pos - start;
    if (displacement != Vec3(0.0f)) transform.SetPosition(transform.Position() + displacement);
    const float dt = GetRuntime().GetTime().DeltaTime();
    _velocity = dt > 0.0f ? displacement / dt : Vec3(0.0f);
    _grounded = HasFlag(flags, CollisionFlags::Below);
    _flags = flags;
    return flags;
}

// [SECTION] Scene file

void CharacterMover::Describe(Fields<CharacterMover>& f) {
    DescribeCollider(f, /*withTrigger=*/false);
    f.AddCustom("radius", "number > 0", [](CharacterMover& m, const Json& v, LoadContext& ctx) {
        float radius;
        if (ReadPositive(radius, v, ctx, "radius")) m.SetRadius(radius);
    });
    f.AddCustom("height", "number >= 0", [](CharacterMover& m, const Json& v, LoadContext& ctx) {
        if (!v.is_number()) return ctx.Error("expected a number (height)");
        const float height = v.get<float>();
        if (!(height >= 0.0f)) return ctx.Error("height must not be negative");
        m.SetHeight(height);
    });
    f.AddCustom("stepOffset", "metres >= 0",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (stepOffset)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f)) return ctx.Error("stepOffset must not be negative");
                    m.stepOffset = value;
                });
    f.AddCustom("slopeLimit", "degrees 0..90",
                [](CharacterMover& m, const Json& v, LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number (slopeLimit)");
                    const float value = v.get<float>();
                    if (!(value >= 0.0f && value <= 90.0f))
                        return ctx.Error("slopeLimit must be 0..90 degrees");
                    m.slopeLimit = value;
                });
    f.AddCustom("skinWidth", "metres >= 0", [](CharacterMover& m, const Json& v, LoadContext& ctx) {
        if (!v.is_number()) return ctx.Error("expected a number (skinWidth)");
        const float value = v.get<float>();
        if (!(value >= 0.0f)) return ctx.Error("skinWidth must not be negative");
        m.skinWidth = value;
    });
}

}  // namespace engine
