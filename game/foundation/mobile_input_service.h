#pragma once

#include "game/foundation/input_service.h"

namespace CodeBase::Services::Input {

// Device builds: the on-screen joystick only; the keyboard is never read.
class MobileInputService : public InputService {
public:
    using InputService::InputService;

    engine::Vec2 Axis() const override { return JoystickAxis(); }
};

}  // namespace CodeBase::Services::Input
