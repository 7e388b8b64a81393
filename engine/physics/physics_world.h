// Collision world (stub; the full module replaces this).
#pragma once

#include "engine/core/math.h"

namespace engine {
class Runtime;
class PhysicsWorld {
public:
    explicit PhysicsWorld(Runtime& runtime) : _runtime(runtime) {}
    // Brings volumes to their current poses and reports contact enters and leaves.
    void Step() {}
    Vec3 Gravity() const { return _gravity; }
    void SetGravity(Vec3 g) { _gravity = g; }
private:
    Runtime& _runtime;
    Vec3 _gravity{0, -9.81f, 0};
};
}  // namespace engine
