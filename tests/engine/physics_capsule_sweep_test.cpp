// The mover's exact capsule queries against Bullet's general convex sweep and
// contact test, which they replace for boxes, spheres and capsules: the same
// first contact (distance and normal) and the same overlaps, over many random
// poses, sizes and directions.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop

#include "engine/physics/capsule_sweep.h"

namespace {

using engine::CapsuleContact;
using engine::RoundedSolid;
using engine::UprightCapsule;
using engine::Vec3;

btVector3 Bt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

// One solid as both sides see it: Bullet's shape and pose, our rounded core.
struct Solid {
    std::unique_ptr<btConvexShape> shape;
    btTransform pose;
    RoundedSolid exact;
    std::string name;
};

Solid MakeSolid(std::mt19937& rng, int kind) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.05f, 2.5f);
    Solid s;
    // Upright, turned about y only, or turned any way: the three cases the mover meets.
    const int turn = static_cast<int>(rng() % 3);
    btQuaternion q(0, 0, 0, 1);
    if (turn == 1) q = btQuaternion(btVector3(0, 1, 0), unit(rng) * 3.2f);
    if (turn == 2)
        q = btQuaternion(btVector3(unit(rng), unit(rng), unit(rng) + 0.01f).normalized(),
                         unit(rng) * 3.2f);
    s.pose = btTransform(q, btVector3(unit(rng) * 2.0f, unit(rng) * 2.0f, unit(rng) * 2.0f));
    s.exact.center = FromBt(s.pose.getOrigin());
    for (int i = 0; i < 3; ++i)
        s.exact.axes[static_cast<size_t>(i)] = FromBt(s.pose.getBasis().getColumn(i));
    if (kind == 0) {
        const btVector3 half(size(rng), size(rng), size(rng));
        auto box = std::make_unique<btBoxShape>(half);
        s.exact.core = RoundedSolid::Core::Box;
        s.exact.halfExtents = FromBt(box->getImplicitShapeDimensions());
        s.exact.rounding = box->getMargin();
        s.shape = std::move(box);
        s.name = "box";
    } else if (kind == 1) {
        auto sphere = std::make_unique<btSphereShape>(size(rng));
        s.exact.core = RoundedSolid::Core::Point;
        s.exact.rounding = sphere->getRadius();
        s.shape = std::move(sphere);
        s.name = "sphere";
    } else {
        auto capsule = std::make_unique<btCapsuleShape>(size(rng) * 0.5f, size(rng));
        s.exact.core = RoundedSolid::Core::Segment;
        s.exact.halfExtents = Vec3(0.0f, capsule->getHalfHeight(), 0.0f);
        s.exact.rounding = capsule->getRadius();
        s.shape = std::move(capsule);
        s.name = "capsule";
    }
    s.name += turn == 0 ? " upright" : (turn == 1 ? " turned about y" : " turned any way");
    return s;
}

struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
};

// Bullet's sweep of the capsule against the solid, as the mover asked it before.
bool BulletSweep(BulletWorld& w, const UprightCapsule& c, Vec3 direction, float length,
                 Solid& solid, float& distance, Vec3& normal) {
    btCapsuleShape capsule(c.radius, 2.0f * c.halfSegment);
    btCollisionObject object;
    object.setCollisionShape(solid.shape.get());
    object.setWorldTransform(solid.pose);
    const btVector3 from = Bt(c.center), to = Bt(c.center + direction * length);
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    const btQuaternion upright(0, 0, 0, 1);
    btCollisionWorld::objectQuerySingle(&capsule, btTransform(upright, from),
                                        btTransform(upright, to), &object, solid.shape.get(),
                                        solid.pose, result, 0);
    if (!result.hasHit()) return false;
    distance = result.m_closestHitFraction * length;
    normal = glm::normalize(FromBt(result.m_hitNormalWorld));
    return true;
}

// [SECTION] The truth, worked out slowly: the gap between the capsule's segment
// and the solid's core, less both radii, is convex along the capsule's segment
// and along the sweep, so nested ternary searches and a bisection find it.

double Ternary(double a, double b, const std::function<double(double)>& f) {
    for (int i = 0; i < 36; ++i) {
        const double m1 = a + (b - a) / 3.0, m2 = b - (b - a) / 3.0;
        if (f(m1) < f(m2))
            b = m2;
        else
            a = m1;
    }
    return 0.5 * (a + b);
}

using D3 = glm::dvec3;

double PointToCore(const D3& p, const RoundedSolid& s) {
    const D3 v = p - D3(s.center);
    switch (s.core) {
        case RoundedSolid::Core::Point:
            return glm::length(v);
        case RoundedSolid::Core::Segment: {
            const D3 axis = glm::normalize(D3(s.axes[1]));
            const double t =
                std::clamp(glm::dot(v, axis), -double(s.halfExtents.y), double(s.halfExtents.y));
            return glm::length(v - axis * t);
        }
        case RoundedSolid::Core::Box: {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double u = glm::dot(v, glm::normalize(D3(s.axes[static_cast<size_t>(i)])));
                const double over = std::max(std::abs(u) - double(s.halfExtents[i]), 0.0);
                sum += over * over;
            }
            return std::sqrt(sum);
        }
    }
    return 0.0;
}

double Gap(const D3& centre, const UprightCapsule& c, const RoundedSolid& s) {
    const auto along = [&](double y) { return PointToCore(centre + D3(0, y, 0), s); };
    const double y = Ternary(-c.halfSegment, c.halfSegment, along);
    return std::min({along(y), along(-c.halfSegment), along(c.halfSegment)}) - c.radius -
           s.rounding;
}

// The first distance along the sweep at which the gap closes; false when it never does.
bool TrueSweep(const UprightCapsule& c, Vec3 direction, float length, const RoundedSolid& s,
               double& distance) {
    const D3 o(c.center), d(direction);
    const auto gap = [&](double t) { return Gap(o + d * t, c, s); };
    const double closest = Ternary(0.0, length, gap);
    if (gap(closest) > 0.0) return false;
    double a = 0.0, b = closest;
    for (int i = 0; i < 36; ++i) {
        const double m = 0.5 * (a + b);
        (gap(m) > 0.0 ? a : b) = m;
    }
    distance = 0.5 * (a + b);
    return true;
}

TEST(CapsuleSweep, MeetsBoxesSpheresAndCapsulesWhereTheyAreAndWhereBulletDoes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    BulletWorld w;
    int hits = 0, compared = 0;
    for (int i = 0; i < 1500; ++i) {
        Solid solid = MakeSolid(rng, i % 3);
        UprightCapsule capsule;
        capsule.radius = 0.1f + 0.5f * (unit(rng) + 1.0f);
        capsule.halfSegment = 0.6f * (unit(rng) + 1.0f);
        // Sweeps as long as a frame's move can be, aimed roughly at the solid (or past it).
        Vec3 direction = glm::normalize(
            Vec3(unit(rng), unit(rng) * (i % 2 ? 1.0f : 0.05f), unit(rng)) + Vec3(0, 0, 1e-3f));
        const Vec3 aim = solid.exact.center + Vec3(unit(rng), unit(rng), unit(rng)) * 2.0f;
        capsule.center = aim - direction * 2.0f;
        const float length = 2.5f;
        float bulletDistance = 0.0f;
        Vec3 bulletNormal(0.0f);
        CapsuleContact contact;
        float depth;
        Vec3 out;
        if (engine::CapsuleOverlap(capsule, solid.exact, depth, out))
            continue;  // Bullet reports nothing useful
        const bool bullet =
            BulletSweep(w, capsule, direction, length, solid, bulletDistance, bulletNormal);
        const bool exact = engine::SweepCapsule(capsule, direction, length, solid.exact, contact);
        double truth = 0.0;
        const bool touches = TrueSweep(capsule, direction, length, solid.exact, truth);
        ++compared;
        // Against the truth: a tenth of a millimetre, grazes of that much aside.
        if (exact) {
            ASSERT_TRUE(
                touches ||
                engine::SweepCapsule({capsule.center, capsule.halfSegment, capsule.radius - 1e-4f},
                                     direction, length, solid.exact, contact) == false)
                << solid.name << " case " << i << " met at " << contact.distance
                << ", but nothing is there";
            engine::SweepCapsule(capsule, direction, length, solid.exact, contact);
        }
        if (touches) {
            ASSERT_TRUE(exact ||
                        !TrueSweep({capsule.center, capsule.halfSegment, capsule.radius - 1e-4f},
                                   direction, length, solid.exact, truth))
                << solid.name << " case " << i << " missed a contact at " << truth;
        }
        if (touches && exact) {
            ASSERT_NEAR(contact.distance, truth, 1e-4) << solid.name << " case " << i;
        }
        // Bullet misses grazes by up to its tolerance; the exact sweep misses nothing Bullet meets.
        if (bullet) {
            ASSERT_TRUE(exact) << solid.name << " case " << i << " bullet at " << bulletDistance;
        }
        if (!bullet || !exact) continue;
        ++hits;
        // Bullet's convex cast stops within a few per cent of the distance
        // (its own tolerance), never further: the old mover moved as far.
        EXPECT_NEAR(contact.distance, bulletDistance, 2e-3f + 0.03f * contact.distance)
            << solid.name << " case " << i;
        // Normals of edges and corners are where Bullet is least sure; the
        // point the capsule reaches is what must agree.
        EXPECT_GT(glm::dot(contact.normal, bulletNormal), 0.99f) << solid.name << " case " << i;
    }
    EXPECT_GT(hits, compared / 3);
}

TEST(CapsuleSweep, FindsTheOverlapsBulletFinds) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    BulletWorld w;
    int overlaps = 0;
    for (int i = 0; i < 3000; ++i) {
        Solid solid = MakeSolid(rng, i % 3);
        UprightCapsule capsule;
        capsule.radius = 0.1f + 0.5f * (unit(rng) + 1.0f);
        capsule.halfSegment = 0.6f * (unit(rng) + 1.0f);
        capsule.center = solid.exact.center + Vec3(unit(rng), unit(rng), unit(rng)) * 2.5f;

        btCapsuleShape shape(capsule.radius, 2.0f * capsule.halfSegment);
        btCollisionObject self, other;
        self.setCollisionShape(&shape);
        self.setWorldTransform(btTransform(btQuaternion(0, 0, 0, 1), Bt(capsule.center)));
        other.setCollisionShape(solid.shape.get());
        other.setWorldTransform(solid.pose);
        struct Deepest : btCollisionWorld::ContactResultCallback {
            btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                deepest = std::min(deepest, p.getDistance());
                return 0;
            }
            btScalar deepest = 0;
        } result;
        w.world.contactPairTest(&self, &other, result);

        float depth = 0.0f;
        Vec3 out;
        const bool exact = engine::CapsuleOverlap(capsule, solid.exact, depth, out);
        const float bulletDepth = -result.deepest;
        // Contacts shallower than a millimetre may fall either way.
        if (bulletDepth > 1e-3f) {
            ASSERT_TRUE(exact) << solid.name << " case " << i << " bullet depth " << bulletDepth;
            EXPECT_NEAR(depth, bulletDepth, 2e-3f) << solid.name << " case " << i;
            ++overlaps;
        } else if (exact) {
            EXPECT_LT(depth, 2e-3f) << solid.name << " case " << i;
        }
        if (exact) {
            // Pushed out by the depth along `out`, the capsule no longer overlaps.
            UprightCapsule freed = capsule;
            freed.center += out * (depth + 1e-4f);
            float again;
            Vec3 ignored;
            EXPECT_FALSE(engine::CapsuleOverlap(freed, solid.exact, again, ignored) &&
                         again > 1e-4f)
                << solid.name << " case " << i;
        }
    }
    EXPECT_GT(overlaps, 300);
}

}  // namespace
