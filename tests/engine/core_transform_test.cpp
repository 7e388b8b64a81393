// Transforms: local and world values under a parent chain, SetParent with and
// without keeping the world pose, the Euler and look helpers of a y-up,
// left-handed, +z-forward world, and what reparenting and the kept-alive scene
// do to an object's life.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core_test_fixtures.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using core_test::AddRecorder;
using core_test::Log;
using core_test::NewScene;
using core_test::Recorder;
using core_test::UnloadActive;
using engine::EulerDegrees;
using engine::Quat;
using engine::Vec3;

constexpr float kTolerance = 1e-4f;

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
    // The tolerance bounds the distance between the points, not the error per axis. A NaN makes
    // the comparison false, so it is reported as a failure.
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation (q and -q are one rotation).
::testing::AssertionResult SameRotation(Quat actual, Quat expected) {
    // For unit quaternions the dot product is the cosine of half the angle between them. A limit
    // of 0.99999 allows a half angle of about 0.26 degrees, so rotations up to roughly half a
    // degree apart count as the same. The absolute value accepts the opposite sign.
    if (std::abs(glm::dot(actual, expected)) >= 1.0f - 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rotations differ: euler " << engine::ToEulerDegrees(actual).x << ", "
           << engine::ToEulerDegrees(actual).y << ", " << engine::ToEulerDegrees(actual).z << " vs "
           << engine::ToEulerDegrees(expected).x << ", " << engine::ToEulerDegrees(expected).y
           << ", " << engine::ToEulerDegrees(expected).z;
}

const Vec3 kForward(0, 0, 1), kRight(1, 0, 0), kUp(0, 1, 0);

TEST(Transform, WorldValuesFollowTheParentChain) {
    testing_support::TestRuntime rt;
    engine::Scene& scene = rt.Scene();
    engine::Transform& parent = scene.CreateObject("Parent").GetTransform();
    engine::Transform& child = scene.CreateObject("Child", &parent.Object()).GetTransform();
    // A child offset goes through scale, then rotation, then position: (1, 0, 0) becomes (2, 0,
    // 0), yaw 90 turns that to (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
    parent.SetLocalPose(Vec3(1, 2, 3), EulerDegrees(Vec3(0, 90, 0)), Vec3(2));
    child.SetLocalPosition(Vec3(1, 0, 0));

    // Yaw 90 turns +x (right) to -z.
    EXPECT_TRUE(Near(child.Position(), Vec3(1, 2, 1)));
    EXPECT_TRUE(Near(child.Forward(), kRight));
    EXPECT_TRUE(Near(child.LossyScale(), Vec3(2)));
    EXPECT_TRUE(Near(child.TransformPoint(kForward), Vec3(3, 2, 1)));
    EXPECT_TRUE(Near(child.InverseTransformPoint(Vec3(3, 2, 1)), kForward));
    EXPECT_TRUE(Near(child.TransformDirection(kForward), kRight)) << "directions ignore scale";

    // A cached world pose follows a later change above it.
    parent.SetLocalPosition(Vec3(0));
    EXPECT_TRUE(Near(child.Position(), Vec3(0, 0, -2)));
    parent.SetLocalEulerAngles(Vec3(0));
    EXPECT_TRUE(Near(child.Position(), Vec3(2, 0, 0)));

    child.SetPosition(Vec3(5, 5, 5));
    EXPECT_TRUE(Near(child.Position(), Vec3(5, 5, 5)));
    // The parent is now at the origin, unrotated, with scale 2, so a world position of 5 is stored
    // as 5 / 2 = 2.5.
    EXPECT_TRUE(Near(child.LocalPosition(), Vec3(2.5f)));
    parent.SetLocalRotation(EulerDegrees(Vec3(0, 0, 90)));
    const Quat world = EulerDegrees(Vec3(10, 20, 30));
    child.SetRotation(world);
    EXPECT_TRUE(SameRotation(child.Rotation(), world));
    EXPECT_TRUE(SameRotation(parent.Rotation() * child.LocalRotation(), world));
    child.SetEulerAngles(Vec3(0, 45, 0));
    EXPECT_TRUE(Near(child.EulerAngles(), Vec3(0, 45, 0), 1e-3f));
}

TEST(Transform, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    for (bool keepWorldPose : {true, false}) {
        SCOPED_TRACE(keepWorldPose ? "keep world pose" : "keep local values");
        testing_support::TestRuntime rt;
        engine::Scene& scene = rt.Scene();
        engine::Transform& parent = scene.CreateObject("Parent").GetTransform();
        engine::Transform& t = scene.CreateObject("T").GetTransform();
        // With a uniform parent scale a kept world pose can be expressed exactly in local values;
        // a non-uniform one under a rotation would need shear, which position, rotation and scale
        // cannot hold.
        parent.SetLocalPose(Vec3(1, 2, 3), EulerDegrees(Vec3(10, 20, 30)), Vec3(2));
        t.SetLocalPose(Vec3(4, 5, 6), EulerDegrees(Vec3(0, 45, 0)), Vec3(1, 3, 1));
        // T is still a root here, so its world values equal its local ones. That lets the same
        // three serve as expected world values in one pass and expected local values in the other.
        const Vec3 position = t.Position();
        const Quat rotation = t.Rotation();
        const Vec3 scale = t.LossyScale();

        t.SetParent(&parent, keepWorldPose);
        EXPECT_EQ(t.Parent(), &parent);
        EXPECT_EQ(t.Object().Parent(), &parent.Object());
        if (keepWorldPose) {
            EXPECT_TRUE(Near(t.Position(), position));
            EXPECT_TRUE(SameRotation(t.Rotation(), rotation));
            EXPECT_TRUE(Near(t.LossyScale(), scale));
            EXPECT_TRUE(Near(t.LocalScale(), Vec3(0.5f, 1.5f, 0.5f)));
        } else {
            EXPECT_TRUE(Near(t.LocalPosition(), position));
            EXPECT_TRUE(SameRotation(t.LocalRotation(), rotation));
            EXPECT_TRUE(Near(t.LocalScale(), scale));
            EXPECT_TRUE(Near(t.Position(), parent.TransformPoint(position)));
        }
        EXPECT_THAT(scene.Roots(), Not(Contains(&t.Object())));

        const Vec3 underParent = t.Position();
        const Quat underParentRotation = t.Rotation();
        t.SetParent(nullptr);  // keeps the world pose by default
        EXPECT_TRUE(Near(t.Position(), underParent));
        EXPECT_TRUE(Near(t.LocalPosition(), underParent));
        EXPECT_TRUE(SameRotation(t.LocalRotation(), underParentRotation));
        EXPECT_THAT(scene.Roots(), Contains(&t.Object()));
        EXPECT_EQ(parent.ChildCount(), 0u);
    }
}

TEST(Transform, ChildrenKeepTheirOrderAndANewChildGoesLast) {
    testing_support::TestRuntime rt;
    engine::Scene& scene = rt.Scene();
    engine::SceneObject& p = scene.CreateObject("P");
    engine::SceneObject& a = scene.CreateObject("A", &p);
    engine::SceneObject& b = scene.CreateObject("B", &p);
    engine::SceneObject& c = scene.CreateObject("C");
    c.GetTransform().SetParent(&p.GetTransform());
    EXPECT_EQ(p.GetTransform().ChildCount(), 3u);
    EXPECT_EQ(&p.GetTransform().Child(0), &a.GetTransform());
    EXPECT_EQ(c.GetTransform().SiblingIndex(), 2u);
    a.GetTransform().SetParent(&p.GetTransform());  // the same parent again: moves to the end
    // The order went from A, B, C to B, C, A: the child is taken out before it is appended, so A
    // ends at 2, not 3.
    EXPECT_EQ(b.GetTransform().SiblingIndex(), 0u);
    EXPECT_EQ(a.GetTransform().SiblingIndex(), 2u);
    EXPECT_EQ(p.FindChild("C"), &c);
    EXPECT_TRUE(a.GetTransform().IsChildOf(p.GetTransform()));
    EXPECT_FALSE(p.GetTransform().IsChildOf(a.GetTransform()));
}

TEST(Transform, ParentingUnderItselfOrItsChildIsRefused) {
    testing_support::TestRuntime rt;
    engine::SceneObject& p = rt.Scene().CreateObject("P");
    engine::SceneObject& child = rt.Scene().CreateObject("Child", &p);
    // In a debug build the call runs in a child process that must die with this message; with
    // NDEBUG it runs here and must return. The parent checks below matter most in the second case:
    // the refused call has to leave the hierarchy as it was.
    EXPECT_DEBUG_DEATH(p.GetTransform().SetParent(&child.GetTransform()),
                       "this object or below it");
    EXPECT_DEBUG_DEATH(p.GetTransform().SetParent(&p.GetTransform()), "this object or below it");
    EXPECT_EQ(p.Parent(), nullptr);
    EXPECT_EQ(child.Parent(), &p);
}

// The Euler convention: z (roll), then x (pitch, positive looks down), then
// y (yaw, positive turns right seen from above).
TEST(Transform, EulerAnglesApplyZThenXThenY) {
    const float s55 = std::sin(55 * engine::kDegToRad), c55 = std::cos(55 * engine::kDegToRad);
    EXPECT_TRUE(Near(EulerDegrees(Vec3(55, 0, 0)) * kForward, Vec3(0, -s55, c55))) << "looks down";
    EXPECT_TRUE(Near(EulerDegrees(Vec3(0, 90, 0)) * kForward, kRight));
    EXPECT_TRUE(Near(EulerDegrees(Vec3(0, 0, 90)) * kRight, kUp));

    const Vec3 v(0.3f, -0.7f, 1.1f);
    // The innermost product acts first: roll 50, then pitch 30, then yaw 40. The vector lies on no
    // axis, so a wrong order cannot hide.
    const Vec3 stepwise = EulerDegrees(Vec3(0, 40, 0)) *
                          (EulerDegrees(Vec3(30, 0, 0)) * (EulerDegrees(Vec3(0, 0, 50)) * v));
    EXPECT_TRUE(Near(EulerDegrees(Vec3(30, 40, 50)) * v, stepwise));
}

TEST(Transform, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // A pitch past 90 folds back: 120 becomes 180 - 120 = 60, with yaw and roll both turned by
    // 180. Negative angles gain 360, so -30 reads as 330.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 40, 50}, {30, 40, 50}},
        {{-30, -90, 0}, {330, 270, 0}},
        {{0, 360, 0}, {0, 0, 0}},
        {{89.9f, 10, 20}, {89.9f, 10, 20}},  // near straight down, still exact
        {{-89.5f, 200, 5}, {270.5f, 200, 5}},
        {{90, 30, 0}, {90, 30, 0}},  // straight down: all turn is yaw
        {{270, 30, 0}, {270, 30, 0}},
        {{120, 0, 0}, {60, 180, 180}},  // past straight down reads as the same rotation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        const Vec3 read = engine::ToEulerDegrees(EulerDegrees(c.in));
        // Near does not wrap angles, so 359.98 read for an expected 0 fails here although the
        // rotation is nearly the same. The tolerance is in degrees and wider than the default,
        // since near straight up or down a small quaternion error becomes a larger pitch error.
        EXPECT_TRUE(Near(read, c.out, 1e-2f));
        EXPECT_TRUE(SameRotation(EulerDegrees(read), EulerDegrees(c.in)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(read[i], 0.0f);
            EXPECT_LT(read[i], 360.0f);
        }
    }
    // Straight down with roll: the same rotation, read with no roll.
    const Vec3 read = engine::ToEulerDegrees(EulerDegrees(Vec3(90, 30, 20)));
    // At pitch 90 yaw and roll turn about the same vertical axis in opposite senses, so only their
    // difference counts: (90, 30, 20) is the rotation (90, 10, 0).
    EXPECT_TRUE(SameRotation(EulerDegrees(read), EulerDegrees(Vec3(90, 30, 20))));
    EXPECT_NEAR(read.z, 0.0f, 1e-3f);
}

TEST(Transform, LookRotationFacesTheDirectionWithUpKeptUp) {
    struct Case {
        const char* name;
        Vec3 forward;
        Vec3 euler;  // the same rotation in Euler degrees
    };
    // Straight down and straight up are parallel to the default up, which leaves the yaw
    // undefined; the expected answer is yaw 0. A zero direction gives no rotation.
    const Case cases[] = {
        {"forward", {0, 0, 1}, {0, 0, 0}},
        {"right", {1, 0, 0}, {0, 90, 0}},
        {"back", {0, 0, -1}, {0, 180, 0}},
        {"down and forward", {0, -1, 1}, {45, 0, 0}},
        {"straight down", {0, -1, 0}, {90, 0, 0}},
        {"straight up", {0, 1, 0}, {-90, 0, 0}},
        {"zero", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quat q = engine::LookRotation(c.forward);
        EXPECT_TRUE(SameRotation(q, EulerDegrees(c.euler)));
        if (c.forward != Vec3(0)) {
            EXPECT_TRUE(Near(q * kForward, glm::normalize(c.forward)));
        }
    }
    // Facing +x, right is -z and up stays up.
    const Quat east = engine::LookRotation(Vec3(2, 0, 0));
    EXPECT_TRUE(Near(east * kRight, Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(east * kUp, kUp));
    // A custom up rolls the rotation.
    EXPECT_TRUE(Near(engine::LookRotation(kForward, kRight) * kUp, kRight));

    testing_support::TestRuntime rt;
    engine::Transform& t = rt.Scene().CreateObject("T").GetTransform();
    t.SetForward(Vec3(0, 0, -3));
    EXPECT_TRUE(Near(t.Forward(), Vec3(0, 0, -1)));
    EXPECT_TRUE(Near(t.Up(), kUp));
}

TEST(Transform, ReparentingFollowsTheNewParentsActiveState) {
    Log log;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& on = scene->CreateObject("On");
    // Sleeper hangs below this inactive object, so going live gives it no Awake; it gets that only
    // when it is moved out.
    engine::SceneObject& off = scene->CreateObject("Off", nullptr, /*activeSelf=*/false);
    engine::SceneObject& o = scene->CreateObject("O", &on);
    AddRecorder(o, log);
    engine::SceneObject& sleeper = scene->CreateObject("Sleeper", &off);
    AddRecorder(sleeper, log);
    int steps = 0;
    rt->SwapActiveScene(std::move(scene));
    // The counter is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, which is gone after this statement. The
    // body runs at once up to its first wait, so steps is already 1 when StartRoutine returns.
    o.GetComponent<Recorder>()->StartRoutine([](int& steps) -> engine::Routine {
        for (;;) {
            ++steps;
            co_await engine::WaitFrame{};
        }
    }(steps));
    log.clear();

    o.GetTransform().SetParent(&off.GetTransform());
    EXPECT_THAT(log, ElementsAre("O.OnDisable(self-on)"));
    EXPECT_FALSE(o.ActiveInHierarchy());
    rt.Frames(2);
    EXPECT_EQ(steps, 1) << "its routines ended";

    log.clear();
    o.GetTransform().SetParent(&on.GetTransform());
    sleeper.GetTransform().SetParent(nullptr);
    // O was awake before, so it only gets OnEnable. Sleeper becomes active for the first time, so
    // its Awake comes first. No frame runs in between, hence no Start in the log.
    EXPECT_THAT(log, ElementsAre("O.OnEnable", "Sleeper.Awake", "Sleeper.OnEnable"));
    EXPECT_TRUE(sleeper.ActiveInHierarchy());
}

// Objects kept across loads live in the kept-alive scene: a level change
// neither switches them off nor destroys them, and their routines go on.
TEST(Transform, KeptAliveObjectsSurviveASceneChange) {
    Log log;
    // Declared before the runtime, like the log, because the kept routine holds a reference to it
    // and can run as long as the runtime does.
    int routineSteps = 0;
    testing_support::TestRuntime rt;
    auto scene = NewScene(*rt);
    engine::SceneObject& kept = scene->CreateObject("Kept");
    Recorder& keeper = AddRecorder(kept, log);
    // The hook runs inside Awake, while the swap is still bringing the scene live, so the object
    // leaves the scene in the middle of that work. KeptChild goes along with it.
    keeper.onAwake = [&](Recorder& self) {
        self.GetRuntime().KeepAcrossLoads(self.Object());
        self.StartRoutine([](int& steps) -> engine::Routine {
            for (;;) {
                ++steps;
                co_await engine::WaitFrame{};
            }
        }(routineSteps));
    };
    AddRecorder(scene->CreateObject("KeptChild", &kept), log);
    engine::SceneObject& gone = scene->CreateObject("Gone");
    AddRecorder(gone, log);
    engine::SceneObject& built = scene->CreateObject("BuiltKept");
    AddRecorder(built, log);
    rt->KeepAcrossLoads(built);  // from a scene that is not live yet: live at once
    EXPECT_THAT(log, ElementsAre("BuiltKept.Awake", "BuiltKept.OnEnable"));
    rt->SwapActiveScene(std::move(scene));
    EXPECT_THAT(log, Contains("Gone.OnEnable")) << "objects after the moved one still go live";
    EXPECT_EQ(&kept.GetScene(), &rt->KeptScene());
    EXPECT_EQ(&kept.GetTransform().Child(0).Object().GetScene(), &rt->KeptScene());
    rt.Frames(2);

    // Handles are taken while both objects exist. After the unload the reference gone must not be
    // used, but its handle can still be asked and resolves to null.
    const engine::ObjectHandle keptHandle = kept.Handle();
    const engine::ObjectHandle goneHandle = gone.Handle();
    log.clear();
    UnloadActive(*rt);
    // The match is exact, so Kept, KeptChild and BuiltKept must stay silent during the unload.
    EXPECT_THAT(log, ElementsAre("Gone.OnDisable(self-on)", "Gone.OnDestroy"));
    EXPECT_EQ(rt->Objects().Resolve(keptHandle), &kept);
    EXPECT_EQ(rt->Objects().Resolve(goneHandle), nullptr);

    rt.Frames(2);
    // Two frames before the unload and two after make 4 updates. The routine also ran once when it
    // was started in Awake, which makes 5 steps.
    EXPECT_EQ(keeper.updates, 4);
    EXPECT_EQ(routineSteps, 5);
    EXPECT_TRUE(kept.ActiveInHierarchy());

    // Put under an object of the level, it belongs to the level again.
    engine::SceneObject& anchor = rt->ActiveScene().CreateObject("Anchor");
    // Parenting under an object of another scene moves the object, here from the kept scene to the
    // active one, so the next unload destroys it.
    built.GetTransform().SetParent(&anchor.GetTransform());
    EXPECT_EQ(&built.GetScene(), &rt->ActiveScene());
    log.clear();
    UnloadActive(*rt);
    EXPECT_THAT(log, ElementsAre("BuiltKept.OnDisable(self-on)", "BuiltKept.OnDestroy"));
}

}  // namespace
