/*
 * Joins two flows: speed goes from characterMover to animator, while state changes come back
 * through the IAnimationStateReader overrides. EnteredState stores the state and raises its event;
 * ExitedState raises its event and leaves the stored state alone.
 */
#pragma once

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/physics/character_mover.h"
#include "game/hero/i_animation_state_reader.h"

namespace CodeBase::Hero {

// Feeds the hero's speed to his animation controller and keeps track of the
// controller's named state.
class HeroAnimator : public engine::Behaviour, public IAnimationStateReader {
public:
    engine::Animator* animator = nullptr;
    engine::CharacterMover* characterMover = nullptr;

    static void Describe(engine::Fields<HeroAnimator>& f) {
        f.Add("animator", &HeroAnimator::animator)
            .Required()
            .About("the hero's animator, fed his speed")
            .Add("characterMover", &HeroAnimator::characterMover)
            .Required()
            .About("the mover whose speed drives the walk animation");
    }

    // Names the float parameter that Update writes, so the text has to match the controller's
    // parameter.
    static inline const int MoveHash = engine::Animator::StringToHash("Walking");
    static constexpr float kSpeedDampSeconds = 0.1f;

    engine::Event<AnimatorState> StateEntered;
    engine::Event<AnimatorState> StateExited;

    AnimatorState State() const override { return _state; }
    bool IsAttacking() const { return _state == AnimatorState::Attack; }
    void ResetToIdle();

    void EnteredState(int stateHash) override;
    void ExitedState(int stateHash) override;

protected:
    void Update() override;

private:
    AnimatorState StateFor(int stateHash) const;

    // ResetToIdle plays this hash and StateFor compares with it, so the controller's idle state
    // must be called exactly this.
    const int _idleStateHash = engine::Animator::StringToHash("Idle");
    // Stays Unknown until the first EnteredState.
    AnimatorState _state = AnimatorState::Unknown;
};

}  // namespace CodeBase::Hero
