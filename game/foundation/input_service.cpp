/*
 * Maps the fire button and joystick to the engine's on-screen controls; derived services can build
 * Axis from JoystickAxis.
 */
#include "game/foundation/input_service.h"

#include "engine/input/input.h"

namespace CodeBase::Services::Input {

bool InputService::IsAttackButtonUp() const {
    return _input.ScreenButtonUp(Button);
}

engine::Vec2 InputService::JoystickAxis() const {
    return {_input.ScreenAxis(Horizontal), _input.ScreenAxis(Vertical)};
}

}  // namespace CodeBase::Services::Input
