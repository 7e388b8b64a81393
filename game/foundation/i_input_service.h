#pragma once

#include "engine/core/math.h"

namespace CodeBase::Services::Input {

class IInputService {
public:
    virtual ~IInputService() = default;

    // The steering vector: x horizontal, y vertical, as the input source gives them.
    virtual engine::Vec2 Axis() const = 0;
    virtual bool IsAttackButtonUp() const = 0;
};

}  // namespace CodeBase::Services::Input
