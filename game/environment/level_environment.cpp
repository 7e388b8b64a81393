#include "game/environment/level_environment.h"

#include <iterator>
#include <vector>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"
#include "game/collectables/place_holder.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(LevelEnvironment);

namespace {

// The components of a stage's objects and everything under them, switched off or not.
template <class T>
std::vector<T*> InStage(const std::vector<engine::SceneObject*>& gameObjects) {
    std::vector<T*> found;
    for (engine::SceneObject* object : gameObjects)
        if (object) object->GetComponentsInChildren<T>(found, true);
    return found;
}

}  // namespace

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
    _onEnvironmentActivate =
        OnEnvironmentActivate.Subscribe([this](bool active) { ActivateEnvironment(active); });
    PrepareStage(2, stage2Objects);
    PrepareStage(3, stage3Objects);
}

void LevelEnvironment::OnDestroy() {
    _onEnvironmentActivate.Reset();
    KeepRoom(2, false);
    KeepRoom(3, false);
}

// The later stages' scenery is in the scene from its load, parts of it
// switched off in the file until their stage. What switching those on would
// allocate the first time is made now: the colliders' shapes, the
// placeholders' room for deliveries, and room in the live lists for all of it.
void LevelEnvironment::PrepareStage(int stage,
                                    const std::vector<engine::SceneObject*>& gameObjects) {
    Room& room = _room[stage - 2];
    const auto colliders = InStage<engine::Collider>(gameObjects);
    for (engine::Collider* collider : colliders)
        GetRuntime().Get<engine::PhysicsWorld>().Prepare(*collider);
    for (PlaceHolder* placeHolder : InStage<PlaceHolder>(gameObjects))
        placeHolder->MakeRoomForDeliveries();
    room.colliders = std::ssize(colliders);
    room.behaviours = std::ssize(InStage<engine::Behaviour>(gameObjects));
    room.animators = std::ssize(InStage<engine::Animator>(gameObjects));
    room.meshRenderers = std::ssize(InStage<engine::MeshRenderer>(gameObjects));
    room.lineRenderers = std::ssize(InStage<engine::LineRenderer>(gameObjects));
    room.particleBursts = std::ssize(InStage<engine::ParticleBurst>(gameObjects));
    room.lights = std::ssize(InStage<engine::Light>(gameObjects));
    KeepRoom(stage, true);
}

// Kept until the stage's scenery switches on, which takes the room.
void LevelEnvironment::KeepRoom(int stage, bool keep) {
    Room& room = _room[stage - 2];
    if (room.kept == keep) return;
    room.kept = keep;
    const std::ptrdiff_t sign = keep ? 1 : -1;
    engine::Runtime& runtime = GetRuntime();
    runtime.KeepBehaviourRoom(sign * room.behaviours);
    runtime.Get<engine::PhysicsWorld>().KeepRoom(sign * room.colliders);
    runtime.Get<engine::AnimationSystem>().KeepRoom(sign * room.animators);
    runtime.Get<engine::GraphicsRegistry>().KeepRoom(
        sign * room.meshRenderers, sign * room.lineRenderers, sign * room.particleBursts,
        sign * room.lights);
}

void LevelEnvironment::Start() {
    StartRoutine(HideLaterStages());
}

engine::Routine LevelEnvironment::HideLaterStages() {
    co_await engine::WaitFrame{};
    ActivateEnv(false, stage2Objects);
    ActivateEnv(false, stage3Objects);
}

void LevelEnvironment::ActivateEnvironment(bool) {
    switch (_currentEnvIndex) {
        case 0:
            ActivateEnv(false, stage2DisableObjects);
            KeepRoom(2, false);
            ActivateEnv(true, stage2Objects);
            break;
        case 1:
            ActivateEnv(false, stage3DisableObjects);
            KeepRoom(3, false);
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
    if (trace.Active()) trace.Record("environment", {{"step", _currentEnvIndex}});
    ++_currentEnvIndex;
}

void LevelEnvironment::ActivateEnv(bool active,
                                   const std::vector<engine::SceneObject*>& gameObjects) {
    for (engine::SceneObject* object : gameObjects) {
        if (object) object->SetActive(active);
    }
}

}  // namespace Tidyrow::Scripts::Environment
