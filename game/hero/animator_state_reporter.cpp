/*
 * Forwards a controller state's enter and exit to a component on the animator's object that
 * implements IAnimationStateReader. Both callbacks look up the reader first, then pass on the
 * state's hash.
 */
#include "game/hero/animator_state_reporter.h"

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"

namespace CodeBase::Hero {

TIDYROW_STATE_BEHAVIOUR(AnimatorStateReporter);

void AnimatorStateReporter::OnStateEnter(engine::Animator& animator, int stateHash, int layer) {
    engine::StateBehaviour::OnStateEnter(animator, stateHash, layer);
    FindReader(animator);
    if (_stateReader) _stateReader->EnteredState(stateHash);
}

void AnimatorStateReporter::OnStateExit(engine::Animator& animator, int stateHash, int layer) {
    engine::StateBehaviour::OnStateExit(animator, stateHash, layer);
    FindReader(animator);
    if (_stateReader) _stateReader->ExitedState(stateHash);
}

void AnimatorStateReporter::FindReader(engine::Animator& animator) {
    if (_stateReader) return;
    // The cast gives null for components without the interface, and the first match wins. A miss
    // is not remembered, so the next callback searches again.
    for (const auto& component : animator.Object().Components()) {
        if (auto* reader = dynamic_cast<IAnimationStateReader*>(component.get())) {
            _stateReader = reader;
            return;
        }
    }
}

}  // namespace CodeBase::Hero
