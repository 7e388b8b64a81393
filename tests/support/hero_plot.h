// The smallest plot that shows the hero's walking: a ground box, a hero with
// his mover, a main camera that follows him, and the input service.
#pragma once

#include "engine/core/scene.h"
#include "engine/graphics/camera.h"
#include "engine/input/input.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "game/foundation/game.h"
#include "game/foundation/game_bootstrapper.h"
#include "game/hero/camera_follow.h"
#include "game/hero/hero_move.h"
#include "support/test_runtime.h"

namespace hero_fixture {

// Plain pointers to what BuildPlot made, valid only while the runtime's scene lives.
struct Plot {
    engine::SceneObject* hero = nullptr;
    engine::SceneObject* camera = nullptr;
    engine::CharacterMover* mover = nullptr;
    CodeBase::Hero::HeroMove* move = nullptr;
    Tidyrow::CodeBase::CameraLogic::CameraFollow* follow = nullptr;
};

// The camera looks down `pitchDegrees` from behind (yaw 0: joystick up walks +z).
inline Plot BuildPlot(testing_support::TestRuntime& rt, float pitchDegrees = 50.0f,
                      engine::Vec3 heroStart = {0.0f, 0.0f, 0.0f}) {
    engine::Scene& scene = rt.Scene();
    // Comes first and switched on, so the bootstrapper is in the scene before the camera and the
    // hero are activated.
    scene.CreateObject("Bootstrap").AddComponent<CodeBase::Infrastructure::GameBootstrapper>();

    engine::SceneObject& ground = scene.CreateObject("Ground");
    // One unit high and centred at -0.5, so its top lies at height 0, where the hero stands by
    // default. It reaches 30 units each way from the origin.
    ground.GetTransform().SetLocalPose({0.0f, -0.5f, 0.0f}, engine::Quat(1, 0, 0, 0),
                                       {60.0f, 1.0f, 60.0f});
    ground.AddComponent<engine::BoxCollider>();

    Plot plot;
    engine::SceneObject& camera = scene.CreateObject("Main Camera", nullptr, false);
    camera.AddComponent<engine::Camera>();
    plot.follow = &camera.AddComponent<Tidyrow::CodeBase::CameraLogic::CameraFollow>();
    plot.follow->RotationAngleX = pitchDegrees;
    plot.follow->Distance = 17.0f;
    plot.follow->OffsetY = 1.0f;
    // Gives the camera the follow's own pitch by hand, so its direction is already right before
    // the follow has run.
    camera.GetTransform().SetRotation(engine::EulerDegrees({pitchDegrees, 0.0f, 0.0f}));
    camera.SetActive(true);
    plot.camera = &camera;

    engine::SceneObject& hero = scene.CreateObject("Hero", nullptr, false);
    hero.GetTransform().SetPosition(heroStart);
    plot.mover = &hero.AddComponent<engine::CharacterMover>();
    // Lifts the mover's volume so that the object's origin is at the hero's feet.
    plot.mover->SetCenter({0.0f, 0.9f, 0.0f});
    plot.move = &hero.AddComponent<CodeBase::Hero::HeroMove>();
    plot.move->characterMover = plot.mover;
    hero.SetActive(true);
    plot.hero = &hero;
    return plot;
}

// Sets both axes each time, so {0, 1} is a push straight up and {0, 0} lets the stick go.
inline void SetJoystick(testing_support::TestRuntime& rt, engine::Vec2 axis) {
    rt->GetInput().SetScreenAxis("Horizontal", axis.x);
    rt->GetInput().SetScreenAxis("Vertical", axis.y);
}

}  // namespace hero_fixture
