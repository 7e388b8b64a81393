// Colliders and the mover as level designers write them in scene files: the
// fields read, their defaults, and one clear problem per bad value.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_manager.h"
#include "support/test_runtime.h"

namespace {

using engine::Vec3;

class PhysicsFields : public ::testing::Test {
protected:
    // Writes a scene of one object with the given components and loads it.
    bool Load(const std::string& components, engine::Problems& problems) {
        // Problems name the file relative to the content directory, so this path has to match the
        // one passed to LoadSceneFileNow below.
        const auto file = _content.Path() / "scenes" / "test.json";
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded. The components go in as raw text: one JSON object or
        // several separated by commas.
        std::ofstream(file) << R"({"objects": [{"name": "Thing", "id": "thing", "components": [)"
                            << components << "]}]}";
        auto options = testing_support::TestOptions({});
        options.contentDir = _content.Path();
        // The runtime is built here and not in the fixture's constructor because it needs the
        // content directory in its options. A second call would replace the first runtime.
        rt = std::make_unique<testing_support::TestRuntime>(options);
        return (*rt)->Scenes().LoadSceneFileNow("scenes/test.json", problems);
    }
    // Dereferences the lookup without a check, so call it only after a Load that succeeded.
    engine::SceneObject& Thing() { return *(*rt)->ActiveScene().FindById("thing"); }

    // Declared before the runtime so that it is destroyed after it. The directory then exists for
    // as long as the runtime may read from it.
    testing_support::TempDir _content;
    std::unique_ptr<testing_support::TestRuntime> rt;
};

TEST_F(PhysicsFields, ReadEveryFieldAndKeepDefaultsForTheRest) {
    engine::Problems problems;
    ASSERT_TRUE(Load(R"({"type": "BoxCollider", "size": [2, 1, 3], "center": [0, 0.5, 0],
                          "isTrigger": true, "layer": 4},
                         {"type": "SphereCollider"},
                         {"type": "CapsuleCollider", "radius": 0.35, "height": 3},
                         {"type": "CharacterMover", "radius": 0.3, "stepOffset": 0.2,
                          "slopeLimit": 30, "layer": 2})",
                     problems));
    // An assertion rather than an expectation, since the lines below dereference components that
    // exist only after a clean load.
    ASSERT_TRUE(problems.empty()) << problems.front().ToString();

    auto* box = Thing().GetComponent<engine::BoxCollider>();
    EXPECT_EQ(box->Size(), Vec3(2, 1, 3));
    EXPECT_EQ(box->Center(), Vec3(0, 0.5f, 0));
    EXPECT_TRUE(box->IsTrigger());
    EXPECT_EQ(box->Layer(), 4);
    // No frame has run yet, so a collider joins the world as part of loading and not in the first
    // step.
    EXPECT_TRUE(box->InWorld());

    auto* sphere = Thing().GetComponent<engine::SphereCollider>();
    // The sphere's JSON gives nothing but its type, so these three values are the defaults.
    EXPECT_FLOAT_EQ(sphere->Radius(), 0.5f);
    EXPECT_FALSE(sphere->IsTrigger());
    EXPECT_EQ(sphere->Layer(), 0);

    auto* capsule = Thing().GetComponent<engine::CapsuleCollider>();
    EXPECT_FLOAT_EQ(capsule->Radius(), 0.35f);
    EXPECT_FLOAT_EQ(capsule->Height(), 3.0f);

    auto* mover = Thing().GetComponent<engine::CharacterMover>();
    EXPECT_FLOAT_EQ(mover->Radius(), 0.3f);
    EXPECT_FLOAT_EQ(mover->Height(), 1.8f);
    // The default centre is half the default height of 1.8, which puts the bottom of the capsule
    // at the object's origin.
    EXPECT_EQ(mover->Center(), Vec3(0, 0.9f, 0));
    EXPECT_FLOAT_EQ(mover->stepOffset, 0.2f);
    EXPECT_FLOAT_EQ(mover->slopeLimit, 30.0f);
    EXPECT_FLOAT_EQ(mover->skinWidth, 0.02f);
    EXPECT_EQ(mover->Layer(), 2);
    EXPECT_FALSE(mover->IsTrigger());
    // The mover makes its object a body, so the object needs no other component for that.
    EXPECT_EQ(mover->AttachedBody(), &Thing());

    // Three colliders and the mover's capsule make four volumes.
    EXPECT_EQ((*rt)->Physics().VolumeCount(), 4u);
}

struct BadField {
    const char* name;
    const char* component;
    const char* pointerEnd;  // the JSON pointer of the problem ends with this
    const char* reason;      // and its reason says this
};

class PhysicsBadField : public PhysicsFields, public ::testing::WithParamInterface<BadField> {};

TEST_P(PhysicsBadField, IsOneClearProblemAndNothingLoads) {
    const BadField& c = GetParam();
    engine::Problems problems;
    EXPECT_FALSE(Load(c.component, problems));
    // Exactly one problem: a bad value must not set off follow-up errors. The assertion also
    // protects the call to front() below.
    ASSERT_EQ(problems.size(), 1u);
    const engine::Problem& p = problems.front();
    EXPECT_EQ(p.file, "scenes/test.json");
    // Only the end is compared, so the cases need not repeat the part of the pointer that leads to
    // the object and component.
    EXPECT_TRUE(p.pointer.ends_with(c.pointerEnd)) << p.ToString();
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << p.ToString();
    // One bad field rejects the whole scene: the object itself is missing, not just the faulty
    // component, and no volume is left in the physics world.
    EXPECT_EQ((*rt)->ActiveScene().FindById("thing"), nullptr);
    EXPECT_EQ((*rt)->Physics().VolumeCount(), 0u);
}

// The limits differ by field. Box edges and radii must be greater than 0, so the flat box with a 0
// edge fails, while height, step offset and skin are refused for being negative. Values are not
// converted either: 1 is no bool and 1.5 no layer. The mover has no isTrigger field at all, so
// even a well-formed value is an unknown field.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsBadField,
    ::testing::Values(
        BadField{"LayerOutOfRange", R"({"type": "SphereCollider", "layer": 32})", "/layer",
                 "0..31"},
        BadField{"LayerNotAnInteger", R"({"type": "BoxCollider", "layer": 1.5})", "/layer",
                 "integer"},
        BadField{"FlatBox", R"({"type": "BoxCollider", "size": [1, 0, 1]})", "/size",
                 "greater than 0"},
        BadField{"SizeNotThreeNumbers", R"({"type": "BoxCollider", "size": [1, 1]})", "/size",
                 "3 numbers"},
        BadField{"NegativeRadius", R"({"type": "SphereCollider", "radius": -1})", "/radius",
                 "greater than 0"},
        BadField{"NegativeHeight", R"({"type": "CapsuleCollider", "height": -2})", "/height",
                 "negative"},
        BadField{"TriggerNotABool", R"({"type": "CapsuleCollider", "isTrigger": 1})", "/isTrigger",
                 "bool"},
        BadField{"MoverIsNeverATrigger", R"({"type": "CharacterMover", "isTrigger": true})",
                 "/isTrigger", "unknown field"},
        BadField{"SlopeLimitPastUpright", R"({"type": "CharacterMover", "slopeLimit": 120})",
                 "/slopeLimit", "0..90"},
        BadField{"NegativeStepOffset", R"({"type": "CharacterMover", "stepOffset": -0.1})",
                 "/stepOffset", "negative"},
        BadField{"NegativeSkin", R"({"type": "CharacterMover", "skinWidth": -0.01})", "/skinWidth",
                 "negative"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
