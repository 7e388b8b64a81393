#include "game/foundation/standalone_input_service.h"

#include "engine/input/input.h"

namespace CodeBase::Services::Input {

engine::Vec2 StandaloneInputService::Axis() const {
    const engine::Vec2 axis = JoystickAxis();
    // The two sources are never added: any joystick deflection wins.
    if (engine::SqrMagnitude(axis) < engine::kZeroVectorSqrEpsilon) return KeyboardAxis();
    return axis;
}

engine::Vec2 StandaloneInputService::KeyboardAxis() const {
    return {_input.KeyAxis(Horizontal), _input.KeyAxis(Vertical)};
}

}  // namespace CodeBase::Services::Input
