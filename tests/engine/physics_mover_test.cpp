// The character mover as the hero uses it: every frame
// Move((direction + gravity) * speed * dt), on a plot with walls, steps and slopes.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "support/test_runtime.h"

namespace {

using engine::BoxCollider;
using engine::CharacterMover;
using engine::CollisionFlags;
using engine::SceneObject;
using engine::Vec3;

// Drives a CharacterMover over a wide flat ground and checks where its feet end up, what velocity
// it reports and which collision flags its moves return. The Mover fixture builds the ground and a
// hero that also carries a Walker; Walk sets the Walker's direction and runs frames, and the
// Walker's Update turns a frame into one Move. A test usually lets the hero settle with a zero
// direction first, then walks it and compares its feet with limits computed from the mover's own
// radius and skin. The last two tests switch the Walker off and call Move themselves.
constexpr float kSpeed = 5.0f;

// Walks like the hero's game code: a constant downward push of speed × |g|.
class Walker : public engine::Behaviour {
public:
    // Set by the fixture before the first frame; Update dereferences it without a check.
    CharacterMover* mover = nullptr;
    Vec3 direction{0.0f};
    // In m/s, but it scales gravity as well: a wall case at 300 m/s also pushes down 60 times as
    // hard as one at 5.
    float speed = kSpeed;
    // Overwritten on each Update, so after a walk it tells what the last frame touched.
    CollisionFlags lastFlags = CollisionFlags::None;

protected:
    void Update() override {
        const Vec3 gravity = GetRuntime().Physics().Gravity();
        // The push is a steady velocity and does not build up like a real fall. With |g| = 9.8 and
        // 60 frames a second it asks for 5 * 9.8 / 60 = 0.82 m down in a frame, which the ground
        // has to stop.
        lastFlags = mover->Move((direction + gravity) * speed * GetTime().DeltaTime());
    }
};

// The world is built in the constructor, so the parameterised fixtures derived from this one find
// ground and hero ready. No frame has run by then: a test that needs the hero standing has to walk
// it with a zero direction first.
class Mover : public ::testing::Test {
protected:
    Mover() {
        // The top lies at -0.5 + 1 / 2 = 0, so the height of the feet reads directly as height
        // above the ground. The longest slide below, 60 m/s for one second, ends well within the
        // 150 m to the edge.
        Box("Ground", Vec3(0, -0.5f, 0), Vec3(300, 1, 300));
        hero = &rt.Scene().CreateObject("Hero");
        mover = &hero->AddComponent<CharacterMover>();
        walker = &hero->AddComponent<Walker>();
        walker->mover = mover;
    }

    // `center` is the middle of the box, not its base, and `size` holds full edge lengths. The
    // returned reference lets a test move or reconfigure the box later.
    BoxCollider& Box(const std::string& name, Vec3 center, Vec3 size, Vec3 eulerDegrees = Vec3(0)) {
        SceneObject& o = rt.Scene().CreateObject(name);
        o.GetTransform().SetPosition(center);
        o.GetTransform().SetEulerAngles(eulerDegrees);
        auto& box = o.AddComponent<BoxCollider>();
        box.SetSize(size);
        return box;
    }
    Vec3 Feet() const { return hero->GetTransform().Position(); }
    // Sets the transform directly, with no sweep on the way, so the place should be clear of
    // solids.
    void Place(Vec3 feet) { hero->GetTransform().SetPosition(feet); }
    // Walks in `direction` (flat, unit) for `frames`, checking `each` after every frame.
    template <class Check>
    void Walk(Vec3 direction, int frames, Check each) {
        // The direction stays set after the last frame: a later call to rt.Frames goes on walking
        // until another Walk changes it.
        walker->direction = direction;
        for (int i = 0; i < frames; ++i) {
            rt.Frames(1);
            // An ASSERT inside `each` leaves only the lambda, so the remaining frames still run
            // and may report the same failure again.
            each();
        }
    }
    void Walk(Vec3 direction, int frames) {
        Walk(direction, frames, [] {});
    }

    // The pointers below refer to objects made in this runtime's scene; the fixture does not own
    // them.
    testing_support::TestRuntime rt;
    SceneObject* hero = nullptr;
    CharacterMover* mover = nullptr;
    Walker* walker = nullptr;
};

// 0 degrees is +x and 90 is +z. Against a wall facing -x, the cosine is the part pushed into it
// and the sine the part along it: 80 degrees gives (0.17, 0, 0.98).
Vec3 Heading(float degreesFromX) {
    const float a = degreesFromX * engine::kDegToRad;
    return Vec3(std::cos(a), 0, std::sin(a));
}

// [SECTION] Standing

TEST_F(Mover, StandsOnTheGroundUnderTheGravityPushWithoutSinkingOrJitter) {
    Place(Vec3(1, 1, 2));  // dropped from a metre up
    Walk(Vec3(0), 30);
    ASSERT_TRUE(mover->IsGrounded());
    const Vec3 rest = Feet();
    // At rest the sole hovers about one skin above the ground; it does not touch y = 0.
    EXPECT_NEAR(rest.y, mover->skinWidth, 0.005f);
    EXPECT_FLOAT_EQ(rest.x, 1.0f);
    EXPECT_FLOAT_EQ(rest.z, 2.0f);

    // Ten seconds compared exactly with the rest position, without a tolerance, so that even a
    // drift of one rounding step shows.
    Walk(Vec3(0), 600, [&] {
        ASSERT_TRUE(mover->IsGrounded());
        ASSERT_EQ(Feet(), rest) << "sank, jittered or crept";
        ASSERT_EQ(mover->Velocity(), Vec3(0));
        ASSERT_TRUE(engine::HasFlag(walker->lastFlags, CollisionFlags::Below));
    });
}

TEST_F(Mover, WalksOnFlatGroundAtItsSpeed) {
    // Lands first, so that the drop onto the skin does not mix with the walk measured below.
    Walk(Vec3(0), 5);
    Walk(Vec3(1, 0, 0), 60);
    EXPECT_NEAR(mover->Velocity().x, kSpeed, 1e-3f);
    EXPECT_NEAR(mover->Velocity().y, 0.0f, 1e-3f);
    EXPECT_NEAR(Feet().x, kSpeed * 1.0f, 0.01f);
    EXPECT_NEAR(Feet().y, mover->skinWidth, 0.005f);
    EXPECT_TRUE(mover->IsGrounded());
}

// [SECTION] Walls

struct WallCase {
    const char* name;
    float headingDegrees;  // 0 walks straight at the wall
    float speed;           // m/s
};

class MoverWall : public Mover, public ::testing::WithParamInterface<WallCase> {};

TEST_P(MoverWall, SlidesAlongAndNeverPassesThrough) {
    // The wall's face is the plane x = 2.5; the capsule starts 0.1 m from it.
    Box("Wall", Vec3(3, 1.5f, 0), Vec3(1, 3, 200));
    const WallCase& c = GetParam();
    // The largest x the capsule's axis may reach: the near face at 3 - 1 / 2 = 2.5, less the
    // radius.
    const float faceLimit = 2.5f - mover->Radius();
    // At 88 degrees only 5 * cos 88 = 0.17 m/s goes towards the wall. From much farther away, the
    // grazing case would not touch it within its 60 frames.
    Place(Vec3(faceLimit - 0.1f, 0, 0));
    Walk(Vec3(0), 5);
    // Changed only once the hero has settled at the normal speed. At 300 m/s one frame asks for 5
    // m, five times the wall's thickness, so a move that tested only its end point would land
    // behind the wall.
    walker->speed = c.speed;
    float lastZ = Feet().z;
    Walk(Heading(c.headingDegrees), 60, [&] {
        ASSERT_LE(Feet().x, faceLimit + 1e-4f) << "went into the wall";
        ASSERT_GE(Feet().z, lastZ - 1e-5f) << "slid backwards";
        lastZ = Feet().z;
    });
    // It ends at the wall, about the skin away, having kept its motion along the wall.
    EXPECT_NEAR(Feet().x, faceLimit - mover->skinWidth, 3e-3f);
    // What one second of sliding should cover: 5 * sin 80 = 4.92 m for the shallow case, 0 head
    // on. Up to 5 % may be lost to the contact, but nothing gained beyond the tolerance.
    const float along = c.speed * std::sin(c.headingDegrees * engine::kDegToRad) * 1.0f;
    EXPECT_GT(Feet().z, 0.95f * along - 0.01f);
    EXPECT_LE(Feet().z, along + 0.01f);
    EXPECT_TRUE(engine::HasFlag(walker->lastFlags, CollisionFlags::Sides));
    EXPECT_TRUE(mover->IsGrounded());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoverWall,
    ::testing::Values(WallCase{"HeadOn", 0.0f, kSpeed}, WallCase{"Angled", 45.0f, kSpeed},
                      WallCase{"Shallow", 80.0f, kSpeed}, WallCase{"Grazing", 88.0f, kSpeed},
                      WallCase{"HeadOnFast", 0.0f, 300.0f}, WallCase{"ShallowFast", 80.0f, 60.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mover, PushingIntoACornerStaysPutAndOutOfBothWalls) {
    // Both walls run on past the corner and overlap there, so no gap is left between them.
    Box("WallX", Vec3(3, 1.5f, 0), Vec3(1, 3, 20));
    Box("WallZ", Vec3(0, 1.5f, 3), Vec3(20, 3, 1));
    Walk(Vec3(0), 5);
    // Two seconds at 3.5 m/s along each axis would cover 7 m, more than enough to reach both faces
    // at 2.5 before the settled position is taken.
    Walk(glm::normalize(Vec3(1, 0, 1)), 120);
    const Vec3 settled = Feet();
    Walk(glm::normalize(Vec3(1, 0, 1)), 60, [&] {
        ASSERT_LE(Feet().x, 2.5f - mover->Radius());
        ASSERT_LE(Feet().z, 2.5f - mover->Radius());
        ASSERT_LT(glm::length(Feet() - settled), 1e-3f) << "jitters in the corner";
    });
}

TEST_F(Mover, UnderALowCeilingTheStepUpMeetsItAndTheWalkGoesOn) {
    // A slab whose underside is less than a step above the head: the step-up
    // must be swept there, not taken blindly, and must not stop the walk.
    Box("Ceiling", Vec3(4, 2.05f, 0), Vec3(6, 0.2f, 6));
    Walk(Vec3(0), 5);
    const float headroom = 1.95f;
    Walk(Vec3(1, 0, 0), 150, [&] {
        ASSERT_LE(Feet().y + mover->Height(), headroom + 1e-3f)
            << "rose into the ceiling at x = " << Feet().x;
    });
    // Under it and out the other side, standing.
    EXPECT_GT(Feet().x, 8.0f);
    EXPECT_TRUE(mover->IsGrounded());
}

TEST_F(Mover, IsPushedOutOfAWallThatMovesIntoIt) {
    BoxCollider& wall = Box("Wall", Vec3(3, 1.5f, 0), Vec3(1, 3, 20));
    Walk(Vec3(0), 5);
    wall.GetTransform().SetPosition(
        Vec3(0.7f, 1.5f, 0));  // its face now cuts 0.2 m into the capsule
    // The hero asks for no sideways motion here, so any shift in x comes from the mover resolving
    // the overlap during its gravity move.
    Walk(Vec3(0), 2);
    EXPECT_LE(Feet().x, 0.2f - mover->Radius() + 1e-3f);
    EXPECT_TRUE(mover->IsGrounded());
}

// The mover keeps the solids around it between moves: a wall that comes into
// its way while it walks, from afar or by being made there, still stops it.
class MoverNewWall : public Mover, public ::testing::WithParamInterface<bool> {};

TEST_P(MoverNewWall, StopsAWalkThatWasUnderWay) {
    const bool madeThere = GetParam();
    // Slowly, so that it walks on within the room its solids were gathered with.
    walker->speed = 1.0f;
    Walk(Vec3(0), 5);
    Walk(Vec3(1, 0, 0), 20);
    const float face = Feet().x + mover->Radius() + 0.05f;
    const Vec3 centre(face + 0.5f, 1.5f, 0);
    if (madeThere) {
        Box("Wall", centre, Vec3(1, 3, 20));
    } else {
        Box("Wall", Vec3(100, 1.5f, 0), Vec3(1, 3, 20)).GetTransform().SetPosition(centre);
    }
    Walk(Vec3(1, 0, 0), 60,
         [&] { ASSERT_LE(Feet().x, face - mover->Radius() + 1e-4f) << "went into the wall"; });
    EXPECT_NEAR(Feet().x, face - mover->Radius() - mover->skinWidth, 3e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoverNewWall, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MadeThere" : "MovedThere"; });

// [SECTION] What does not block it

struct PassCase {
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. It runs before the first frame.
    void (*setUp)(BoxCollider& box, SceneObject& hero, engine::PhysicsWorld& world);
};

class MoverPasses : public Mover, public ::testing::WithParamInterface<PassCase> {};

TEST_P(MoverPasses, ThroughWhatItDoesNotCollideWith) {
    BoxCollider& box = Box("Box", Vec3(3, 1.5f, 0), Vec3(1, 3, 20));
    GetParam().setUp(box, *hero, rt->Physics());
    Walk(Vec3(0), 5);
    Walk(Vec3(1, 0, 0), 90);
    // The box fills x = 2.5 to 3.5 and the walk asks for 7.5 m; a blocked hero would stop short of
    // 2.5.
    EXPECT_GT(Feet().x, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoverPasses,
    ::testing::Values(PassCase{"Trigger", [](BoxCollider& box, SceneObject&,
                                             engine::PhysicsWorld&) { box.SetIsTrigger(true); }},
                      PassCase{"LayerThatDoesNotPair",
                               [](BoxCollider& box, SceneObject&, engine::PhysicsWorld& world) {
                                   // Only the pair of layers 0 and 5 is switched off; the hero
                                   // keeps the layer it was created with.
                                   box.SetLayer(5);
                                   world.SetLayersPair(0, 5, false);
                               }},
                      PassCase{"SwitchedOff", [](BoxCollider& box, SceneObject&,
                                                 engine::PhysicsWorld&) { box.SetEnabled(false); }},
                      PassCase{"CarriedByTheHero",
                               [](BoxCollider& box, SceneObject& hero, engine::PhysicsWorld&) {
                                   // A solid thing on the hero's own body (a carried prop).
                                   box.GetTransform().SetParent(&hero.GetTransform());
                                   // Set after the parent, because it is relative to the hero. The
                                   // prop spans 0.25 to 0.75 m ahead of the hero's axis, in the
                                   // way of each step forward, and moves along with it.
                                   box.GetTransform().SetLocalPosition(Vec3(0.5f, 1.5f, 0));
                                   box.SetSize(Vec3(0.5f, 0.5f, 0.5f));
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Steps and slopes

struct ClimbCase {
    const char* name;
    float height;  // step height (m) or slope (degrees)
    bool climbs;
};

class MoverStep : public Mover, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(MoverStep, ClimbsStepsUpToStepOffset) {
    const ClimbCase& c = GetParam();
    Box("Step", Vec3(4, c.height / 2, 0), Vec3(4, c.height, 4));  // from x = 2 to 6
    Walk(Vec3(0), 5);
    Walk(Vec3(1, 0, 0), 60);  // 5 m: up onto it, or against it
    if (c.climbs) {
        EXPECT_GT(Feet().x, 4.0f);
        EXPECT_NEAR(Feet().y, c.height + mover->skinWidth, 0.01f);
        EXPECT_TRUE(mover->IsGrounded());
    } else {
        // Stops one skin short of the step's face at x = 2.
        EXPECT_NEAR(Feet().x, 2.0f - mover->Radius() - mover->skinWidth, 0.01f);
        EXPECT_NEAR(Feet().y, mover->skinWidth, 0.005f);
    }
}

// The cases bracket the mover's default step offset: it has to lie between 0.25 and 0.35 m for
// them to hold.
INSTANTIATE_TEST_SUITE_P(Cases, MoverStep,
                         ::testing::Values(ClimbCase{"Kerb", 0.1f, true},
                                           ClimbCase{"Stair", 0.25f, true},
                                           ClimbCase{"JustTooHigh", 0.35f, false},
                                           ClimbCase{"Crate", 0.6f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class MoverSlope : public Mover, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(MoverSlope, WalksUpSlopesWithinTheLimitOnly) {
    const ClimbCase& c = GetParam();
    // A ramp whose top face rises from the ground at x = 2 towards +x.
    const engine::Quat turn = engine::EulerDegrees(Vec3(0, 0, c.height));
    const Vec3 size(12, 1, 6);
    // Puts the box's upper left edge, (-6, 0.5) in its own frame, exactly at (2, 0, 0). At 20
    // degrees the centre comes to about (7.81, 1.58, 0).
    const Vec3 center = Vec3(2, 0, 0) + turn * Vec3(size.x / 2, -size.y / 2, 0);
    Box("Ramp", center, size, Vec3(0, 0, c.height));
    ASSERT_GT((turn * Vec3(1, 0, 0)).y, 0.0f) << "the ramp must rise towards +x";

    Walk(Vec3(0), 5);
    float highest = 0;
    // The peak is kept because a hero that climbs and then slides back would look right at the
    // end.
    Walk(Vec3(1, 0, 0), 120, [&] { highest = std::max(highest, Feet().y); });
    if (c.climbs) {
        // Resting on a slope, the capsule's sole stands (r + skin) / cos - r above
        // the surface under its centre.
        const float a = c.height * engine::kDegToRad;
        // Height of the ramp under the hero's axis: at 20 degrees and x = 7 it is 5 * tan 20 =
        // 1.82 m.
        const float surface = (Feet().x - 2.0f) * std::tan(a);
        const float r = mover->Radius();
        EXPECT_GT(Feet().x, 6.0f);
        EXPECT_NEAR(Feet().y, surface + (r + mover->skinWidth) / std::cos(a) - r, 0.01f);
        EXPECT_TRUE(mover->IsGrounded());
    } else {
        EXPECT_LT(highest, mover->stepOffset) << "walked up a slope steeper than the limit";
        EXPECT_LT(Feet().x, 2.0f);
    }
}

// The slope limit has to lie between 40 and 55 degrees for these cases to hold.
INSTANTIATE_TEST_SUITE_P(Cases, MoverSlope,
                         ::testing::Values(ClimbCase{"Gentle", 20.0f, true},
                                           ClimbCase{"NearTheLimit", 40.0f, true},
                                           ClimbCase{"PastTheLimit", 55.0f, false},
                                           ClimbCase{"Steep", 70.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Velocity and switching off

TEST_F(Mover, VelocityIsTheLastDisplacementOverThatFramesTime) {
    Walk(Vec3(0), 5);
    // With the Walker off, the frames below only advance time, and the explicit Move is the only
    // displacement.
    walker->SetEnabled(false);
    const Vec3 before = Feet();
    // This frame's length is the divisor: 0.1 m and 0.2 m over 0.05 s give 2 and 4 m/s.
    rt.Frames(1, 0.05f);
    mover->Move(Vec3(0.1f, 0, 0.2f));  // in the air of nothing: a free move
    EXPECT_NEAR(mover->Velocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(mover->Velocity().z, 4.0f, 1e-4f);
    EXPECT_NEAR(Feet().x - before.x, 0.1f, 1e-5f);

    // Against a wall only what it really moved counts.
    Box("Wall", Vec3(before.x + 0.1f + mover->Radius() + 0.5f + 0.1f, 1.5f, 0), Vec3(1, 3, 20));
    rt.Frames(1, 0.1f);
    mover->Move(Vec3(1, 0, 0));
    // The near face stands 0.1 m from the capsule after the first move. Of the 1 m asked for, only
    // that gap less the skin is covered; the request itself would have read as 10 m/s.
    EXPECT_NEAR(mover->Velocity().x, (0.1f - mover->skinWidth) / 0.1f, 1e-3f);
}

TEST_F(Mover, SwitchedOffIgnoresMoves) {
    Walk(Vec3(0), 5);
    walker->SetEnabled(false);
    const Vec3 before = Feet();
    mover->SetEnabled(false);
    EXPECT_EQ(mover->Move(Vec3(1, 0, 0)), CollisionFlags::None);
    EXPECT_EQ(Feet(), before);
    EXPECT_EQ(mover->Velocity(), Vec3(0));

    mover->SetEnabled(true);
    // The second way to be off: the component is enabled again but its object is inactive.
    hero->SetActive(false);
    EXPECT_EQ(mover->Move(Vec3(1, 0, 0)), CollisionFlags::None);
    EXPECT_EQ(Feet(), before);

    hero->SetActive(true);
    rt.Frames(1);
    mover->Move(Vec3(1, 0, 0));
    // The full metre shows that the refused moves were dropped, not saved up.
    EXPECT_NEAR(Feet().x, before.x + 1, 1e-4f);
}

}  // namespace
