// Animation controllers (stub; the full module replaces this).
#pragma once

namespace engine {
class Runtime;
class AnimationSystem {
public:
    explicit AnimationSystem(Runtime& runtime) : _runtime(runtime) {}
    // Advances every live animator: parameters, transitions, state enter/leave reports.
    void Update(float dt) {}
private:
    Runtime& _runtime;
};
}  // namespace engine
