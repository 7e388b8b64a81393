#pragma once

#include "game/hero/animator_state.h"

namespace CodeBase::Hero {

// Told by the animation controller's states when they are entered and left.
// A state hash is the runtime's name hash of the state's short name.
class IAnimationStateReader {
public:
    virtual ~IAnimationStateReader() = default;

    virtual void EnteredState(int stateHash) = 0;
    virtual void ExitedState(int stateHash) = 0;
    // The state last entered.
    virtual AnimatorState State() const = 0;
};

}  // namespace CodeBase::Hero
