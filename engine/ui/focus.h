// Moving a gamepad's focus between the buttons on screen: from the focused
// button to the nearest one in the pushed direction, so every control of a
// screen can be reached and pressed without a touch or a mouse.
#pragma once

#include <span>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

// A pressable button as drawn: its centre in window pixels (y up).
struct FocusTarget {
    ObjectHandle button;
    Vec2 centre{0.0f};
};

// Where the focus goes from `from` when the player pushes `direction` (any
// length; zero keeps it), among `targets` in drawing order (topmost last).
// A focus on a button no longer drawn is dropped, and a push without a focus
// starts on the topmost button. The next button lies ahead within 60 degrees
// either side of the push, the one nearest ahead and least to the side first;
// with none there the focus stays.
ObjectHandle MoveFocus(std::span<const FocusTarget> targets, ObjectHandle from, Vec2 direction);

}  // namespace engine
