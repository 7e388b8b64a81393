#include "game/tutorial/tutorial_main.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/graphics/camera.h"
#include "engine/physics/character_mover.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/environment/level_environment.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/trace_names.h"
#include "game/hero/camera_follow.h"
#include "game/inventory/inventory_fullness.h"

namespace Tidyrow::Scripts::Tutorial {

TIDYROW_COMPONENT(TutorialMain);

using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Environment::LevelEnvironment;
using Tidyrow::Scripts::Wallet::GameWallet;

void TutorialMain::Awake() {
    _onEnvironmentActivate = LevelEnvironment::OnEnvironmentActivate.Subscribe(
        [this](bool active) { OnStageCompleted(active); });
    _onChangeMoney = GameWallet::OnChangeMoney.Subscribe([this] { OnChangeMoney(); });
}

void TutorialMain::OnDestroy() {
    _onEnvironmentActivate.Reset();
    _onChangeMoney.Reset();
}

void TutorialMain::Start() {
    engine::Camera* camera = engine::Camera::Main(GetRuntime());
    _cameraTR = camera ? &camera->GetTransform() : nullptr;
    _cameraFollow =
        camera ? camera->Object().GetComponent<CodeBase::CameraLogic::CameraFollow>() : nullptr;
    engine::SceneObject* hero = Object().Parent();
    _characterController = hero ? hero->GetComponent<engine::CharacterMover>() : nullptr;
    _hero = hero ? &hero->GetTransform() : &GetTransform();
    // Without the follow camera a flight would leave the camera at the viewpoint for good.
    _canFly = _cameraTR && _cameraFollow;
    if (!_canFly) {
        GetRuntime().GetLog().Error(
            "TutorialMain on '{}': {}; the guide points the way without camera flights",
            Object().Name(),
            !_cameraTR ? "the scene has no main camera (a Camera with isMain)"
                       : "the main camera has no CameraFollow");
    } else if (!_characterController) {
        GetRuntime().GetLog().Error(
            "TutorialMain on '{}': its parent is not the hero (no CharacterMover on it); the hero "
            "walks on during "
            "camera flights",
            Object().Name());
    }

    stage1TargetZone->Object().SetActive(false);
    _tutorial = StartRoutine(StartTutorial());
    _playerInitPos = _hero->Position();
    StartRoutine(MoveCheck());
}

engine::Routine TutorialMain::StartTutorial() {
    while (_isStage1) {
        TutorialStageOne();
        co_await engine::WaitSeconds{_checkDelay};
    }
}

void TutorialMain::TutorialStageOne() {
    if (stage1Parent->ChildCount() == 0) {
        // No trash left to point at, but some still on the hero's back: the way
        // is to the bin (without its flight, which belongs to a full stack).
        if (_inventoryFullness->_currentItemsInInventory > 0) PointAtSellingSpot();
        return;
    }
    if (_inventoryFullness->_currentItemsInInventory != _inventoryFullness->_inventoryMaxCapacity) {
        // A piece picked up leaves this parent, so the first child is always the next one left.
        SetTarget(stage1Parent->Child(0));
        if (_showedSell) {
            _isStage1 = false;
            _arrowCanvas->SetActive(false);
        }
    } else {
        if (!_showedSell) {
            _showedSell = true;
            MoveCamera(*cameraSellTR);
        }
        PointAtSellingSpot();
    }
}

void TutorialMain::PointAtSellingSpot() {
    stage1TargetZone->Object().SetActive(true);
    SetTarget(*stage1TargetZone);
}

void TutorialMain::SetTarget(const engine::Transform& target) {
    _target = target.Position();
    if (&target == _tracedTarget) return;
    _tracedTarget = &target;
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("tutorial",
                     {{"step", "target"}, {"object", game::TraceName(target.Object())}});
}

engine::Routine TutorialMain::MoveCheck() {
    controllerView->SetActive(true);
    TraceHint(true);
    for (;;) {
        co_await engine::WaitSeconds{kMoveCheckSeconds};
        if (glm::distance(_hero->Position(), _playerInitPos) > kWalkedAwayDistance) {
            controllerView->SetActive(false);
            TraceHint(false);
            co_return;
        }
    }
}

void TutorialMain::TraceHint(bool shown) {
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("tutorial", {{"step", "hint"}, {"shown", shown}});
}

void TutorialMain::LateUpdate() {
    RotateArrow();
}

void TutorialMain::RotateArrow() {
    if (engine::SqrMagnitude(_target) < engine::kZeroVectorSqrEpsilon) return;
    engine::Transform& arrowTR = arrow->GetTransform();
    const engine::Vec3 from = arrowTR.Position();
    const engine::Vec3 level{_target.x, from.y, _target.z};
    // Standing right over the target there is no way to point: keep the last one.
    if (engine::SqrMagnitude(level - from) < engine::kZeroVectorSqrEpsilon) return;
    arrowTR.SetForward(level - from);
}

void TutorialMain::MoveCamera(engine::Transform& cameraFinalPos) {
    if (!_canFly) return;
    _cameraFollow->SetEnabled(false);
    if (_characterController) _characterController->SetEnabled(false);
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("tutorial",
                     {{"step", "camera"}, {"to", game::TraceName(cameraFinalPos.Object())}});
    // Flights are not queued: two at once tween the same camera, and each
    // landing hands the camera and the hero back.
    GetRuntime()
        .GetTweens()
        .Move(*_cameraTR, cameraFinalPos.Position(), kCameraFlightSeconds)
        .OnComplete([follow = _cameraFollow, mover = _characterController] {
            follow->SetEnabled(true);
            if (mover) mover->SetEnabled(true);
        });
}

void TutorialMain::OnChangeMoney() {
    // Switched off by the level (a later start) after it was made, the tutorial shows nothing.
    if (!Object().ActiveSelf() || _showedUpgrade) return;
    upgradeZone->SetActive(true);
    _showedUpgrade = true;
    MoveCamera(*cameraUpgradeTR);
}

void TutorialMain::OnStageCompleted(bool) {
    if (!Object().ActiveSelf()) return;
    if (currentStage == 0) {
        _isStage1 = false;
        stage1TargetZone->Object().SetActive(false);
        if (!_showedProps) {
            upgradeZone->SetActive(false);
            _showedProps = true;
            MoveCamera(*cameraPropsTR);
        }
        GetRuntime().GetTweens().DelayedCall(
            Object(), kEndDelaySecondsUnscaled, [this] { EndTutorial(); },
            /*unscaled=*/true);
    }
    ++currentStage;
}

void TutorialMain::EndTutorial() {
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("tutorial", {{"step", "end"}});
    GetRuntime().GetPrefs().SetInt(PrefsConstants::TutorialActive, 0);
    StopRoutine(_tutorial);
    arrow->SetActive(false);
    // The arrow's hint goes with it, also where the stack was never full and no sale ended the
    // first step.
    _arrowCanvas->SetActive(false);
    upgradeZone->SetActive(true);
}

}  // namespace Tidyrow::Scripts::Tutorial
