/*
 * Turns the input axis into a walking step each frame and gives it to the character mover. Awake
 * takes the shared input service, subscribes to speed upgrades and loads the saved speed. Start
 * then finds the main camera and makes it follow the hero, or switches the component off when the
 * service or camera is lacking.
 */
#include "game/hero/hero_move.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/camera.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/constants.h"
#include "game/foundation/game.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"
#include "game/hero/camera_follow.h"
#include "game/upgrades/upgrade_main.h"

namespace CodeBase::Hero {

TIDYROW_COMPONENT(HeroMove);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::CodeBase::Infrastructure::SavedProgress;

void HeroMove::Awake() {
    GetRuntime().GetTime().SetTargetFrameRate(kTargetFrameRate);
    _inputService = Infrastructure::Game::InputService;
    _onPlayerSpeedUpgrade = Tidyrow::Scripts::Upgrades::UpgradeMain::OnPlayerSpeedUpgrade.Subscribe(
        [this](float addValue) { OnPlayerSpeedUpgrade(addValue); });
    // The scene's own speed goes in as the fallback, so it is kept when no usable speed is saved.
    MovementSpeed = SavedProgress::PlayerSpeed(GetRuntime(), MovementSpeed);
}

void HeroMove::Start() {
    // Every Awake of the scene has run by now, so a bootstrapper placed after
    // the hero has made its service.
    if (!_inputService) _inputService = Infrastructure::Game::InputService;
    _camera = engine::Camera::Main(GetRuntime());
    const char* lacking = !_inputService ? "no GameBootstrapper, so no input service"
                          : !_camera     ? "no main camera (a Camera with isMain)"
                                         : nullptr;
    if (lacking) {
        GetRuntime().GetLog().Error("HeroMove on '{}': the scene has {}; the hero stays still",
                                    Object().Name(), lacking);
        // Update uses the service and the camera without testing them, so it must not run when
        // either is null.
        SetEnabled(false);
        return;
    }
    CameraFollow();
}

void HeroMove::Update() {
    engine::Vec3 direction(0.0f);
    if (engine::SqrMagnitude(_inputService->Axis()) > Logic::Constants::Epsilon) {
        const engine::Vec2 axis = _inputService->Axis();
        // The stick's y runs along the camera's up axis, whose horizontal part points ahead when
        // the camera looks down. At a 60 degree tilt, axis (0, 1) becomes about (0, 0.5, 0.87);
        // dropping y and normalising leaves (0, 0, 1).
        engine::Vec3 world =
            _camera->GetTransform().TransformDirection(engine::Vec3(axis.x, axis.y, 0.0f));
        world.y = 0.0f;
        const float length = glm::length(world);
        // Unit length makes a slight push walk as fast as a full one. The length test avoids
        // dividing by zero when the direction is vertical.
        direction = length > kMinHorizontalLength ? world / length : engine::Vec3(0.0f);
        // With no horizontal extent there is no facing to take: keep the old one.
        if (direction != engine::Vec3(0.0f)) GetTransform().SetForward(direction);
    }
    // Gravity is scaled by the walking speed too: a constant push onto the ground.
    const engine::Vec3 gravity = GetRuntime().Physics().Gravity();
    // At speed 5 and a frame of 0.01 s, a unit direction moves the hero 0.05 units.
    const engine::Vec3 step = (direction + gravity) * MovementSpeed * GetTime().DeltaTime();
    characterMover->Move(step);
}

void HeroMove::OnDestroy() {
    _onPlayerSpeedUpgrade.Reset();
}

void HeroMove::OnPlayerSpeedUpgrade(float addValue) {
    // Changes the running value; nothing is saved here.
    MovementSpeed += addValue;
}

void HeroMove::CameraFollow() {
    auto* follow =
        _camera ? _camera->Object().GetComponent<Tidyrow::CodeBase::CameraLogic::CameraFollow>()
                : nullptr;
    // Not fatal: the hero still walks, but the camera does not follow him.
    if (!follow) {
        GetRuntime().GetLog().Error("HeroMove: the main camera has no CameraFollow");
        return;
    }
    follow->Follow(Object());
}

}  // namespace CodeBase::Hero
