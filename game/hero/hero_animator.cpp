/*
 * Passes the mover's speed to the animator in Update, and turns reported state hashes into stored
 * state and events.
 */
#include "game/hero/hero_animator.h"

#include "engine/core/time.h"
#include "engine/physics/character_mover.h"

namespace CodeBase::Hero {

TIDYROW_COMPONENT(HeroAnimator);

void HeroAnimator::Update() {
    const engine::Vec3 velocity = characterMover->Velocity();
    animator->SetFloat(MoveHash, glm::length(velocity), kSpeedDampSeconds, GetTime().DeltaTime());
}

void HeroAnimator::ResetToIdle() {
    animator->Play(_idleStateHash);
}

void HeroAnimator::EnteredState(int stateHash) {
    // Stored before the event is raised, so a handler that calls State() already sees the new
    // state.
    _state = StateFor(stateHash);
    StateEntered.Raise(_state);
}

void HeroAnimator::ExitedState(int stateHash) {
    StateExited.Raise(StateFor(stateHash));
}

AnimatorState HeroAnimator::StateFor(int stateHash) const {
    return stateHash == _idleStateHash ? AnimatorState::Idle : AnimatorState::Unknown;
}

}  // namespace CodeBase::Hero
