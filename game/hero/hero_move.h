#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/physics/character_mover.h"
#include "game/foundation/i_input_service.h"

namespace engine {
class Camera;
}  // namespace engine

namespace CodeBase::Hero {

// Walks the hero over the plot: the joystick's direction in the camera's
// space, plus gravity, scaled by the walking speed and the frame time.
class HeroMove : public engine::Behaviour {
public:
    engine::CharacterMover* characterMover = nullptr;
    float MovementSpeed = 5.0f;  // units per second; the saved speed replaces it at creation

    static void Describe(engine::Fields<HeroMove>& f) {
        f.Add("characterMover", &HeroMove::characterMover)
            .Required()
            .About("the CharacterMover that walks the hero (usually on the same object)")
            .Add("MovementSpeed", &HeroMove::MovementSpeed)
            .About(
                "walking speed in units per second at the joystick's full tilt; a saved speed "
                "upgrade replaces it")
            // Awake takes the input service the bootstrapper makes; Start the main camera.
            .NeedsInScene("GameBootstrapper", "the input service", /*earlier=*/true)
            .NeedsInScene("Camera", "a main camera", false, [](const engine::Json& camera) {
                auto isMain = camera.find("isMain");
                return isMain == camera.end() || *isMain != false;
            });
    }

    static constexpr int kTargetFrameRate = 300;
    static constexpr float kMinHorizontalLength = 0.00001f;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnPlayerSpeedUpgrade(float addValue);
    void CameraFollow();

    std::shared_ptr<Services::Input::IInputService> _inputService;
    engine::Camera* _camera = nullptr;
    engine::Subscription _onPlayerSpeedUpgrade;
};

}  // namespace CodeBase::Hero
