// The animation update: every enabled animator of an active object advances its
// controller (parameters, transitions, state enter / leave reports) and poses
// its parts, once a frame after the after-frame steps. Work is per live
// animator; idle scenes cost nothing.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/kept_room.h"

namespace engine {

class Animator;
class Services;

class AnimationSystem {
public:
    explicit AnimationSystem(Services&) {}
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    // Advances every live animator by `dt` seconds of scaled time (0 still
    // delivers owed reports and poses), in the order they went live.
    void Update(float dt);
    // Animators currently registered (enabled and active).
    size_t AnimatorCount() const { return _count; }

    // [internal] animators register while enabled and active.
    void AddAnimator(Animator& animator);
    void RemoveAnimator(Animator& animator);
    // Room for animators of a pool's switched-off copies (see KeptRoom).
    void KeepRoom(std::ptrdiff_t change) { _room.Keep(_animators, change); }

private:
    std::vector<Animator*> _animators;  // nullptr where one left; compacted after Update
    size_t _count = 0;
    bool _hasHoles = false;
    KeptRoom _room;
};

}  // namespace engine
