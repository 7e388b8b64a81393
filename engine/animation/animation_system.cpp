#include "engine/animation/animation_system.h"

#include <cassert>

#include "engine/animation/animator.h"

namespace engine {

void AnimationSystem::AddAnimator(Animator& animator) {
    assert(animator._slot < 0 && "AnimationSystem::AddAnimator: animator already registered");
    if (animator._slot >= 0) return;
    animator._slot = static_cast<int>(_animators.size());
    _room.Push(_animators, &animator);
    ++_count;
}

void AnimationSystem::RemoveAnimator(Animator& animator) {
    if (animator._slot < 0) return;
    // A hole, not an erase: this may run inside Update (a state behaviour
    // switching an object off).
    _animators[static_cast<size_t>(animator._slot)] = nullptr;
    animator._slot = -1;
    _hasHoles = true;
    --_count;
}

void AnimationSystem::Update(float dt) {
    // Animators that go live during the reports start next frame.
    const size_t count = _animators.size();
    for (size_t i = 0; i < count; ++i)
        if (Animator* a = _animators[i]) a->Tick(dt);
    if (!_hasHoles) return;
    size_t j = 0;
    for (Animator* a : _animators) {
        if (!a) continue;
        a->_slot = static_cast<int>(j);
        _animators[j++] = a;
    }
    _animators.resize(j);
    _hasHoles = false;
}

}  // namespace engine
