// Scenes that leave out what a behaviour needs (a designer reference, the
// bootstrapper's input service, the main camera) keep that behaviour off with
// one clear error line, and the rest of the game runs on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "support/hero_plot.h"

namespace {

using hero_fixture::SetJoystick;
using testing_support::TestRuntime;

// Builds scenes with something left out, runs some frames and counts the error lines in the trace.
// The first case walks the component registry, so a newly registered type is covered without a
// change here; the others put a hero together by hand. The input service is cleared before each
// case as well as after, because one left over would hide a missing bootstrapper.
class IncompleteSceneTest : public testing::Test {
protected:
    void SetUp() override { CodeBase::Infrastructure::Game::InputService.reset(); }
    void TearDown() override { CodeBase::Infrastructure::Game::InputService.reset(); }
};

// Picks only log entries at error level, so lines of other levels do not disturb the counts.
std::vector<std::string> ErrorLines(TestRuntime& rt) {
    std::vector<std::string> lines;
    for (const auto& r : rt->GetTrace().Of("log"))
        if (r["level"] == "error") lines.push_back(r["message"].get<std::string>());
    return lines;
}

// A field counts only if it is marked required and also has a check for being unset.
bool HasRequiredReference(const engine::TypeInfo& type) {
    for (const auto& f : type.fields)
        if (f.required && f.isUnset) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST_F(IncompleteSceneTest, EveryRegisteredTypeWithItsReferencesLeftOutRunsInABareScene) {
    auto& registry = engine::ComponentRegistry::Global();
    int withRequired = 0;
    for (const std::string& name : registry.Names()) {
        SCOPED_TRACE(name);
        const engine::TypeInfo& type = *registry.Find(name);
        // A fresh runtime for each type, so the error lines read below belong to this one
        // component.
        TestRuntime rt;  // no bootstrapper, no camera, no ground
        engine::SceneObject& subject = rt.Scene().CreateObject("Subject");
        // The subject is already active, so the component comes to life here with its references
        // still empty.
        engine::Component& component = subject.AddComponentPtr(type.create());
        SetJoystick(rt, {0.3f, 1.0f});
        rt.Frames(10);
        const auto errors = ErrorLines(rt);
        // A type without required references only has to get through the ten frames; its error
        // lines are not judged.
        if (!HasRequiredReference(type)) continue;
        ++withRequired;
        // One line after ten frames shows that the refusal is reported once and not again in each
        // frame.
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find(name + " on 'Subject'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("required reference"), std::string::npos) << errors[0];
        EXPECT_TRUE(component.Refused());
        EXPECT_FALSE(component.IsActiveAndEnabled());
        component.SetEnabled(true);  // a refused component cannot be switched on later
        rt.Frames(2);
        EXPECT_FALSE(component.IsActiveAndEnabled());
        // The attempt to switch it on adds no second line either.
        EXPECT_EQ(ErrorLines(rt).size(), 1u);
    }
    // Keeps the loop from passing without having tested anything, for example if the registry were
    // empty or the fields lost their required mark.
    EXPECT_GE(withRequired, 3)
        << "HeroMove, HeroAnimator and HeaderView declare required references";
}

// The hero with his mover, in scenes that lack a service he needs at creation.
TEST_F(IncompleteSceneTest, AHeroWithoutInputServiceOrMainCameraStandsStillWithOneLine) {
    // With both services lacking, only the bootstrapper is named: the first one missing ends the
    // hero's start, so there is one line and not two.
    const struct {
        const char* what;
        bool bootstrapper;
        bool camera;
        const char* lacking;
    } cases[] = {
        {"no bootstrapper", false, true, "GameBootstrapper"},
        {"no main camera", true, false, "main camera"},
        {"neither", false, false, "GameBootstrapper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have had a bootstrapper that left its service in this static slot.
        // Without the reset, the "neither" row would find that service and complain about the
        // camera instead.
        CodeBase::Infrastructure::Game::InputService.reset();
        TestRuntime rt;
        engine::Scene& scene = rt.Scene();
        if (c.bootstrapper)
            scene.CreateObject("Bootstrap")
                .AddComponent<CodeBase::Infrastructure::GameBootstrapper>();
        if (c.camera) scene.CreateObject("Main Camera").AddComponent<engine::Camera>();
        // Created inactive so that the mover reference is set before HeroMove starts; then the
        // missing service is the only thing it can complain about.
        engine::SceneObject& hero = scene.CreateObject("Hero", nullptr, false);
        auto& mover = hero.AddComponent<engine::CharacterMover>();
        auto& move = hero.AddComponent<CodeBase::Hero::HeroMove>();
        move.characterMover = &mover;
        hero.SetActive(true);
        SetJoystick(rt, {0.0f, 1.0f});
        rt.Frames(30);
        const auto errors = ErrorLines(rt);
        ASSERT_EQ(errors.size(), 1u) << Joined(errors);
        EXPECT_NE(errors[0].find("HeroMove on 'Hero'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.lacking), std::string::npos) << errors[0];
        EXPECT_FALSE(move.IsActiveAndEnabled());
        // There is no ground here, so an exact match with the origin shows that not even gravity
        // was applied.
        EXPECT_EQ(hero.GetTransform().Position(), engine::Vec3(0.0f));
    }
}

TEST_F(IncompleteSceneTest, AHeroPlacedBeforeTheBootstrapperTakesItsServiceAndWalks) {
    TestRuntime rt;
    engine::Scene& scene = rt.Scene();
    engine::SceneObject& ground = scene.CreateObject("Ground");
    // One unit thick and centred at -0.5, the ground has its top at height 0, where the hero's
    // origin stands.
    ground.GetTransform().SetLocalPose({0.0f, -0.5f, 0.0f}, engine::Quat(1, 0, 0, 0),
                                       {60.0f, 1.0f, 60.0f});
    ground.AddComponent<engine::BoxCollider>();
    engine::SceneObject& camera = scene.CreateObject("Main Camera");
    camera.AddComponent<engine::Camera>();
    camera.GetTransform().SetRotation(engine::EulerDegrees({50.0f, 0.0f, 0.0f}));
    // Both come to life in one activation, the hero first.
    engine::SceneObject& root = scene.CreateObject("Level", nullptr, false);
    // Created before the bootstrapper under the same parent. This order is the point of the case,
    // so keep it when adding objects.
    engine::SceneObject& hero = scene.CreateObject("Hero", &root);
    auto& mover = hero.AddComponent<engine::CharacterMover>();
    mover.SetCenter({0.0f, 0.9f, 0.0f});
    auto& move = hero.AddComponent<CodeBase::Hero::HeroMove>();
    move.characterMover = &mover;
    scene.CreateObject("Bootstrap", &root)
        .AddComponent<CodeBase::Infrastructure::GameBootstrapper>();
    // One call wakes both objects. The hero can walk only if the service is there when he asks for
    // it, although the bootstrapper comes after him.
    root.SetActive(true);
    SetJoystick(rt, {0.0f, 1.0f});
    rt.Frames(60);
    EXPECT_GT(hero.GetTransform().Position().z, 3.0f);
    // Only the camera's missing follower is worth a line.
    for (const auto& line : ErrorLines(rt))
        EXPECT_NE(line.find("CameraFollow"), std::string::npos) << line;
}

}  // namespace
