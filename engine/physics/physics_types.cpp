/*
 * Adds the three collider shapes and the character mover to the global component registry, each
 * under its class name.
 */
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/scene/engine_types.h"

namespace engine {

void RegisterPhysicsTypes() {
    auto& r = ComponentRegistry::Global();
    // Collider itself has no entry because it is abstract.
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
    r.Register<CharacterMover>("CharacterMover");
}

}  // namespace engine
