// The mover's safety net: a capsule that falls out of the level is put back on
// the ground beside where it last stood, never left falling and never NaN.
// And its exact queries walk a course of turned boxes, spheres and capsules as
// Bullet's general sweeps did.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"
#include "engine/navigation/nav_static.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "support/test_runtime.h"

namespace {

using engine::CharacterMover;
using engine::SceneObject;
using engine::Vec3;

// Walks `direction` at 5 m/s under gravity, as the hero's game code does.
class Faller : public engine::Behaviour {
public:
    CharacterMover* mover = nullptr;
    Vec3 direction{0.0f};
    float vertical = 0.0f;

protected:
    void Update() override {
        const float dt = GetTime().DeltaTime();
        vertical -= 9.8f * dt;
        mover->Move(direction * 5.0f * dt + Vec3(0, vertical * dt, 0));
        if (mover->IsGrounded()) vertical = 0.0f;
    }
};

// A 10 × 10 m ground (top at y = 0) with its navigation box, and nothing around it.
class MoverNet : public ::testing::Test {
protected:
    void SetUp() override {
        auto scene = std::make_unique<engine::Scene>(*rt, "Island", -1);
        SceneObject& ground = scene->CreateObject("Ground");
        ground.GetTransform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<engine::BoxCollider>().SetSize({10, 1, 10});
        auto& nav = ground.AddComponent<engine::NavStatic>();
        nav.kind = engine::NavStaticKind::Walkable;
        nav.size = {10, 1, 10};
        hero = &scene->CreateObject("Hero");
        mover = &hero->AddComponent<CharacterMover>();
        walker = &hero->AddComponent<Faller>();
        walker->mover = mover;
        rt->SwapActiveScene(std::move(scene));
        ASSERT_TRUE(rt->GetNavigation().HasMesh());
        rt.Frames(10);
        ASSERT_TRUE(mover->IsGrounded());
    }
    Vec3 Feet() const { return hero->GetTransform().Position(); }
    bool OnTheIsland() const {
        const Vec3 f = Feet();
        return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z) &&
               std::abs(f.x) < 5.0f && std::abs(f.z) < 5.0f && std::abs(f.y) < 0.1f;
    }
    int PutBackLines() {
        int lines = 0;
        for (const auto& r : rt->GetTrace().Of("log"))
            if (r["message"].get<std::string>().find("fell out of the level") != std::string::npos)
                ++lines;
        return lines;
    }

    testing_support::TestRuntime rt;
    SceneObject* hero = nullptr;
    CharacterMover* mover = nullptr;
    Faller* walker = nullptr;
};

TEST_F(MoverNet, AFallOffTheEdgeIsCaughtAndPutBackBesideWhereItLastStood) {
    walker->direction = Vec3(1, 0, 0);
    float lowest = 0.0f;
    bool putBack = false;
    for (int i = 0; i < 60 * 6 && !putBack; ++i) {
        rt.Frames(1);
        lowest = std::min(lowest, Feet().y);
        putBack = PutBackLines() > 0;
    }
    ASSERT_TRUE(putBack) << "still falling at y = " << Feet().y;
    // Caught a little past the net (5 m below the lowest ground), not much further.
    EXPECT_LT(lowest, -4.9f);
    EXPECT_GT(lowest, -6.0f);
    walker->direction = Vec3(0);
    walker->vertical = 0.0f;
    rt.Frames(30);
    EXPECT_TRUE(OnTheIsland()) << Feet().x << ", " << Feet().y << ", " << Feet().z;
    EXPECT_TRUE(mover->IsGrounded());
    // Beside the edge it walked off, on the ground the mesh covers (it keeps
    // the agent radius from the edge).
    EXPECT_GT(Feet().x, 3.5f);
    EXPECT_EQ(PutBackLines(), 1);
    EXPECT_EQ(mover->Velocity(), Vec3(0));
}

TEST_F(MoverNet, APositionBeyondAnyNumberIsPutBackToo) {
    for (float bad : {std::nanf(""), INFINITY, 3e38f}) {
        SCOPED_TRACE(bad);
        hero->GetTransform().SetPosition({2.0f, bad, bad});
        rt.Frames(2);
        walker->vertical = 0.0f;
        rt.Frames(20);
        EXPECT_TRUE(OnTheIsland()) << Feet().x << ", " << Feet().y << ", " << Feet().z;
        EXPECT_TRUE(mover->IsGrounded());
    }
}

TEST_F(MoverNet, ANetAtZeroDepthIsOff) {
    mover->safetyNetDepth = 0.0f;
    walker->direction = Vec3(1, 0, 0);
    rt.Frames(60 * 4);
    EXPECT_LT(Feet().y, -20.0f);
    EXPECT_EQ(PutBackLines(), 0);
}

// [SECTION] Exact queries against Bullet's

struct Walk {
    std::vector<Vec3> feet;
    std::vector<engine::CollisionFlags> flags;
};

Walk WalkTheCourse(bool exact) {
    testing_support::TestRuntime rt;
    rt->Physics().SetExactMoverQueries(exact);
    engine::Scene& scene = rt.Scene();
    auto solid = [&](Vec3 at, Vec3 euler) -> SceneObject& {
        SceneObject& o = scene.CreateObject("Solid");
        o.GetTransform().SetPosition(at);
        o.GetTransform().SetEulerAngles(euler);
        return o;
    };
    solid({0, -0.5f, 0}, Vec3(0)).AddComponent<engine::BoxCollider>().SetSize({60, 1, 60});
    for (int k = 0; k < 10; ++k) {
        const float a = 0.6f * static_cast<float>(k);
        const Vec3 at(7.5f * std::cos(a), 0.0f, 7.5f * std::sin(a));
        switch (k % 5) {
            case 0:  // a wall turned about y
                solid(at + Vec3(0, 1, 0), Vec3(0, 17.0f * static_cast<float>(k), 0))
                    .AddComponent<engine::BoxCollider>()
                    .SetSize({1.0f, 2.0f, 2.5f});
                break;
            case 1:  // a low crate to step on, and a ramp
                solid(at + Vec3(0, 0.12f, 0), Vec3(0, 30, 0))
                    .AddComponent<engine::BoxCollider>()
                    .SetSize({1.5f, 0.24f, 1.5f});
                break;
            case 2:
                solid(at, Vec3(20, 10, 0))
                    .AddComponent<engine::BoxCollider>()
                    .SetSize({3.0f, 0.8f, 3.0f});
                break;
            case 3:  // a boulder
                solid(at + Vec3(0, 0.3f, 0), Vec3(0))
                    .AddComponent<engine::SphereCollider>()
                    .SetRadius(0.9f);
                break;
            case 4: {  // a log lying across the way
                auto& c = solid(at + Vec3(0, 0.25f, 0), Vec3(90, 40, 0))
                              .AddComponent<engine::CapsuleCollider>();
                c.SetRadius(0.25f);
                c.SetHeight(3.0f);
                break;
            }
        }
    }
    SceneObject& hero = scene.CreateObject("Hero");
    hero.GetTransform().SetPosition({7.5f, 0.5f, -1.0f});
    auto& mover = hero.AddComponent<CharacterMover>();
    Walk walk;
    float vertical = 0.0f;
    for (int frame = 0; frame < 60 * 12; ++frame) {
        // Chase a point going round the circle of obstacles, as the contacts workload does.
        const float t = static_cast<float>(frame) / 60.0f;
        const Vec3 carrot(7.5f * std::cos(t / 1.5f), 0.0f, 7.5f * std::sin(t / 1.5f));
        Vec3 flat = carrot - hero.GetTransform().Position();
        flat.y = 0.0f;
        if (glm::length(flat) > 0.1f) flat = glm::normalize(flat) * 0.1f;
        vertical -= 9.8f / 60.0f;
        walk.flags.push_back(mover.Move(flat + Vec3(0, vertical / 60.0f, 0)));
        if (mover.IsGrounded()) vertical = 0.0f;
        walk.feet.push_back(hero.GetTransform().Position());
        rt.Frames(1);
    }
    return walk;
}

TEST(MoverExactQueries, WalkACourseOfTurnedSolidsAsBulletsSweepsDid) {
    const Walk exact = WalkTheCourse(true);
    const Walk bullet = WalkTheCourse(false);
    ASSERT_EQ(exact.feet.size(), bullet.feet.size());
    float worst = 0.0f;
    int flagsDiffer = 0;
    for (size_t i = 0; i < exact.feet.size(); ++i) {
        worst = std::max(worst, glm::length(exact.feet[i] - bullet.feet[i]));
        if (exact.flags[i] != bullet.flags[i]) ++flagsDiffer;
    }
    // Bullet's sweeps stop a few per cent short of a contact. Over a walk that
    // adds up to millimetres on flat walls; sliding round the rounded edge of
    // a wall it lags the exact walk by up to a quarter of a frame's step
    // (2.5 cm here), on the same path.
    EXPECT_LT(worst, 0.03f);
    EXPECT_LT(flagsDiffer, static_cast<int>(exact.flags.size()) / 50);
    // The walk went somewhere: round the circle, climbing and sliding.
    EXPECT_GT(glm::length(exact.feet.back() - exact.feet.front()), 3.0f);
}

}  // namespace
