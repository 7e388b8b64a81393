#pragma once

#include "game/foundation/input_service.h"

namespace CodeBase::Services::Input {

// Development builds: the joystick first, the keyboard axes when it is at rest.
class StandaloneInputService : public InputService {
public:
    using InputService::InputService;

    engine::Vec2 Axis() const override;

private:
    engine::Vec2 KeyboardAxis() const;
};

}  // namespace CodeBase::Services::Input
