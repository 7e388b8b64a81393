// What switching a set of scene objects on would allocate the first time,
// made when the level loads: the colliders' shapes, the placeholders' room for
// deliveries, and room in the runtime's live lists for all of their parts,
// kept until the objects switch on. The later stages' scenery and a finished
// zone's reward use it, so no frame of play allocates.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace Tidyrow::Scripts::Environment {

class SwitchOnRoom {
public:
    // Counts the objects' parts (and everything under them) and keeps room for them.
    void Prepare(engine::Runtime& runtime, const std::vector<engine::SceneObject*>& objects);
    // Gives the room back: call it right before the objects switch on, or when
    // they never will (their scene goes). A second call does nothing.
    void Release(engine::Runtime& runtime) { Keep(runtime, false); }

private:
    void Keep(engine::Runtime& runtime, bool keep);

    std::ptrdiff_t _colliders = 0, _behaviours = 0, _animators = 0, _meshRenderers = 0,
                   _lineRenderers = 0, _particleBursts = 0, _lights = 0;
    bool _kept = false;
};

}  // namespace Tidyrow::Scripts::Environment
