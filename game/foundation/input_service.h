#pragma once

#include "game/foundation/i_input_service.h"

namespace engine {
class Input;
}

namespace CodeBase::Services::Input {

// Reads the runtime's input afresh on every call; holds no state of its own.
class InputService : public IInputService {
public:
    explicit InputService(engine::Input& input) : _input(input) {}

    engine::Vec2 Axis() const override = 0;
    // True when the on-screen "Fire" button was released during this frame.
    bool IsAttackButtonUp() const override;

protected:
    static constexpr const char* Horizontal = "Horizontal";
    static constexpr const char* Vertical = "Vertical";

    // The on-screen joystick's axes.
    engine::Vec2 JoystickAxis() const;

    engine::Input& _input;

private:
    static constexpr const char* Button = "Fire";
};

}  // namespace CodeBase::Services::Input
