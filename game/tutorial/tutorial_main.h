#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "game/checked_fields.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_fullness.h"

namespace engine {
class CharacterMover;
class SceneObject;
class Transform;
}  // namespace engine

namespace Tidyrow::CodeBase::CameraLogic {
class CameraFollow;
}

namespace Tidyrow::Scripts::Tutorial {

// Guides a new player through the first plot: the joystick hint until he has
// walked a little, an arrow to the next piece of trash and then to the bin,
// one camera flight to each of the bin, the upgrade pad and the props area,
// and the end soon after the trash is all sold. Lives on a child of the hero;
// the level's SceneLoader switches it on only while "TUTORIAL" is 1.
class TutorialMain : public engine::Behaviour {
public:
    Inventory::InventoryFullness* _inventoryFullness = nullptr;
    float _checkDelay = 0.0f;  // seconds of scaled time between the guide's passes
    engine::SceneObject* controllerView = nullptr;
    engine::Transform* cameraSellTR = nullptr;
    engine::Transform* cameraUpgradeTR = nullptr;
    engine::Transform* cameraPropsTR = nullptr;
    engine::Transform* stage1TargetZone = nullptr;
    engine::Transform* stage1Parent = nullptr;
    engine::SceneObject* upgradeZone = nullptr;
    engine::SceneObject* arrow = nullptr;
    engine::SceneObject* _arrowCanvas = nullptr;

    static constexpr float kCameraFlightSeconds = 2.0f;
    static constexpr float kEndDelaySecondsUnscaled = 2.1f;
    static constexpr float kMoveCheckSeconds = 1.0f;
    static constexpr float kWalkedAwayDistance = 2.0f;  // metres from the start that hide the hint

    static void Describe(engine::Fields<TutorialMain>& f) {
        f.Add("_inventoryFullness", &TutorialMain::_inventoryFullness)
            .Required()
            .About("the stack's gauge: its count and capacity tell when the stack is full");
        game::AddNonNegative(f, "_checkDelay", &TutorialMain::_checkDelay);
        f.About("seconds of game time between two passes of the guide (0: every frame)")
            .Add("controllerView", &TutorialMain::controllerView)
            .Required()
            .About("the joystick hint, shown until the hero has walked more than 2 m")
            .Add("cameraSellTR", &TutorialMain::cameraSellTR)
            .Required()
            .About("where the camera flies to show the bin (only its position counts)")
            .Add("cameraUpgradeTR", &TutorialMain::cameraUpgradeTR)
            .Required()
            .About("where the camera flies to show the upgrade pad at the first money")
            .Add("cameraPropsTR", &TutorialMain::cameraPropsTR)
            .Required()
            .About("where the camera flies to show the props area once the trash is sold")
            .Add("stage1TargetZone", &TutorialMain::stage1TargetZone)
            .Required()
            .About(
                "the marker of the bin, shown while a full stack, or the last pieces once none lie "
                "about, is to be sold")
            .Add("stage1Parent", &TutorialMain::stage1Parent)
            .Required()
            .About(
                "the parent of the tutorial's trash: its first child is the next piece the arrow "
                "points at")
            .Add("upgradeZone", &TutorialMain::upgradeZone)
            .Required()
            .About(
                "the upgrade pad, shown at the first money and hidden while the props area is "
                "shown")
            .Add("arrow", &TutorialMain::arrow)
            .Required()
            .About("the 3D arrow that turns about the vertical towards the current target")
            .Add("_arrowCanvas", &TutorialMain::_arrowCanvas)
            .Required()
            .About(
                "the arrow's on-screen hint, hidden when the first sale after a full stack is done "
                "and at the end")
            .NeedsInScene("Camera", "a main camera", false, [](const engine::Json& camera) {
                auto isMain = camera.find("isMain");
                return isMain == camera.end() || *isMain != false;
            });
    }

    int CurrentStage() const { return currentStage; }

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Routine StartTutorial();
    void TutorialStageOne();
    void PointAtSellingSpot();
    void SetTarget(const engine::Transform& target);
    engine::Routine MoveCheck();
    void TraceHint(bool shown);
    void RotateArrow();
    void MoveCamera(engine::Transform& cameraFinalPos);
    void OnChangeMoney();
    void OnStageCompleted(bool);
    void EndTutorial();

    engine::Vec3 _target{0.0f};
    engine::Vec3 _playerInitPos{0.0f};
    bool _showedSell = false;
    bool _showedProps = false;
    bool _showedUpgrade = false;
    bool _isStage1 = true;
    engine::RoutineHandle _tutorial;
    int currentStage = 0;
    engine::CharacterMover* _characterController = nullptr;
    CodeBase::CameraLogic::CameraFollow* _cameraFollow = nullptr;
    engine::Transform* _cameraTR = nullptr;
    engine::Transform* _hero = nullptr;
    bool _canFly = false;                              // a main camera with its CameraFollow
    const engine::Transform* _tracedTarget = nullptr;  // the last target written to the trace

    engine::Subscription _onEnvironmentActivate;
    engine::Subscription _onChangeMoney;
};

}  // namespace Tidyrow::Scripts::Tutorial
