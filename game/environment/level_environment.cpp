/*
 * Steps the plot's scenery through its stages each time OnEnvironmentActivate is raised. Awake
 * subscribes and reserves room for the later stages, and a routine begun in Start hides their
 * objects one frame later. Each event then acts on _currentEnvIndex and advances it, so the order
 * of events alone decides which stage is swapped in. OnDestroy ends the subscription and returns
 * room that was never used.
 */
#include "game/environment/level_environment.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(LevelEnvironment);

void LevelEnvironment::Describe(engine::Fields<LevelEnvironment>& f) {
    f.Add("stage3Spawner", &LevelEnvironment::stage3Spawner)
        .About("the third stage's spawner, switched off when that stage is done; empty: none")
        .Add("stage2DisableObjects", &LevelEnvironment::stage2DisableObjects)
        .About("switched off when the level reaches its second stage")
        .Add("stage2Objects", &LevelEnvironment::stage2Objects)
        .About("switched on when the level reaches its second stage (hidden until then)")
        .Add("stage3DisableObjects", &LevelEnvironment::stage3DisableObjects)
        .About("switched off when the level reaches its third stage")
        .Add("stage3Objects", &LevelEnvironment::stage3Objects)
        .About("switched on when the level reaches its third stage (hidden until then)");
}

void LevelEnvironment::Awake() {
    // The handler captures this and the event is static, so the subscription must not outlive the
    // component; OnDestroy resets it.
    _onEnvironmentActivate =
        OnEnvironmentActivate.Subscribe([this](bool active) { ActivateEnvironment(active); });
    PrepareStage(2, stage2Objects);
    PrepareStage(3, stage3Objects);
}

void LevelEnvironment::OnDestroy() {
    _onEnvironmentActivate.Reset();
    // A stage that was reached has already released its room, and releasing it again does nothing.
    _room[0].Release(GetRuntime());
    _room[1].Release(GetRuntime());
}

// The later stages' scenery is in the scene from its load, parts of it
// switched off in the file until their stage: room for switching them on is
// made now.
void LevelEnvironment::PrepareStage(int stage,
                                    const std::vector<engine::SceneObject*>& gameObjects) {
    // Stage 2 maps to _room[0] and stage 3 to _room[1]; any other stage number would index outside
    // the array.
    _room[stage - 2].Prepare(GetRuntime(), gameObjects);
}

void LevelEnvironment::Start() {
    StartRoutine(HideLaterStages());
}

engine::Routine LevelEnvironment::HideLaterStages() {
    // Hiding waits a frame so that objects active at load get to run before they are switched off.
    co_await engine::WaitFrame{};
    ActivateEnv(false, stage2Objects);
    ActivateEnv(false, stage3Objects);
}

// The flag is ignored: the first call brings in stage 2, the second stage 3, and the third
// switches off the spawner.
void LevelEnvironment::ActivateEnvironment(bool) {
    switch (_currentEnvIndex) {
        case 0:
            ActivateEnv(false, stage2DisableObjects);
            // The reserved room has to be given back just before the objects that will fill it
            // switch on.
            _room[0].Release(GetRuntime());
            ActivateEnv(true, stage2Objects);
            break;
        case 1:
            ActivateEnv(false, stage3DisableObjects);
            _room[1].Release(GetRuntime());
            ActivateEnv(true, stage3Objects);
            break;
        case 2:
            if (stage3Spawner) {
                stage3Spawner->SetActive(false);
            } else {
                GetRuntime().GetLog().Error(
                    "level environment '{}' has no stage3Spawner to switch off", Object().Name());
            }
            break;
        default:
            break;
    }
    engine::Trace& trace = GetRuntime().GetTrace();
    // Records the step just performed, counted from 0, so this has to come before the increment.
    if (trace.Active()) trace.Record("environment", {{"step", _currentEnvIndex}});
    ++_currentEnvIndex;
}

void LevelEnvironment::ActivateEnv(bool active,
                                   const std::vector<engine::SceneObject*>& gameObjects) {
    for (engine::SceneObject* object : gameObjects) {
        // Empty entries in the scene's lists are skipped.
        if (object) object->SetActive(active);
    }
}

}  // namespace Tidyrow::Scripts::Environment
