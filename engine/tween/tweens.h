// Tweens and delayed calls (stub; the full module replaces this).
#pragma once

namespace engine {
class Runtime;
class Tweens {
public:
    explicit Tweens(Runtime& runtime) : _runtime(runtime) {}
    // Advances every tween and delayed call by this frame's time.
    void Advance() {}
private:
    Runtime& _runtime;
};
}  // namespace engine
