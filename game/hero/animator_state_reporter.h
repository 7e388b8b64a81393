#pragma once

#include "engine/animation/state_behaviour.h"
#include "game/hero/i_animation_state_reader.h"

namespace CodeBase::Hero {

// Attached to controller states: tells the hero's state reader when the
// state is entered or left.
class AnimatorStateReporter : public engine::StateBehaviour {
public:
    void OnStateEnter(engine::Animator& animator, int stateHash, int layer) override;
    void OnStateExit(engine::Animator& animator, int stateHash, int layer) override;

private:
    // Looked up on first use, then kept for the reporter's life.
    void FindReader(engine::Animator& animator);

    IAnimationStateReader* _stateReader = nullptr;
};

}  // namespace CodeBase::Hero
