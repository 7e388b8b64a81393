#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "game/environment/switch_on_room.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Tidyrow::Scripts::Environment {

// The plot's scenery of all three stages: the later ones are hidden after the
// first frame (so everything in them has reported its requirements), then
// swapped in a step at a time as the level's stages are reached.
class LevelEnvironment : public engine::Behaviour {
public:
    // Raised once per stage reached, always with true, by the level's progress.
    static inline engine::Event<bool> OnEnvironmentActivate;

    engine::SceneObject* stage3Spawner = nullptr;
    std::vector<engine::SceneObject*> stage2DisableObjects;
    std::vector<engine::SceneObject*> stage2Objects;
    std::vector<engine::SceneObject*> stage3DisableObjects;
    std::vector<engine::SceneObject*> stage3Objects;

    static void Describe(engine::Fields<LevelEnvironment>& f);

    int CurrentEnvIndex() const { return _currentEnvIndex; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ActivateEnvironment(bool active);
    void ActivateEnv(bool active, const std::vector<engine::SceneObject*>& gameObjects);
    engine::Routine HideLaterStages();
    void PrepareStage(int stage, const std::vector<engine::SceneObject*>& gameObjects);

    int _currentEnvIndex = 0;
    // Room for switching the second and third stages' scenery on, kept from load.
    SwitchOnRoom _room[2];
    engine::Subscription _onEnvironmentActivate;
};

}  // namespace Tidyrow::Scripts::Environment
