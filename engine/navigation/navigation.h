// Navigation mesh and agents (stub; the full module replaces this).
#pragma once

namespace engine {
class Runtime;
class Scene;
class Navigation {
public:
    explicit Navigation(Runtime& runtime) : _runtime(runtime) {}
    // Builds the navigation mesh from the scene's walkable and obstacle geometry.
    void Build(Scene& scene) {}
    // Moves every agent along its path by `dt` seconds.
    void Update(float dt) {}
private:
    Runtime& _runtime;
};
}  // namespace engine
