/*
 * Reserves, ahead of time, the space a set of objects will need when it switches on. Prepare
 * builds collider shapes, makes room in placeholders and stores a count per component kind; Keep
 * adds those counts to the runtime's systems or takes them away. The stored counts must stay
 * unchanged while room is held, because the release subtracts the same numbers.
 */
#include "game/environment/switch_on_room.h"

#include <iterator>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"
#include "game/collectables/place_holder.h"

namespace Tidyrow::Scripts::Environment {

namespace {

// The components of the objects and everything under them, switched off or not.
template <class T>
std::vector<T*> Under(const std::vector<engine::SceneObject*>& objects) {
    std::vector<T*> found;
    for (engine::SceneObject* object : objects)
        if (object) object->GetComponentsInChildren<T>(found, true);
    return found;
}

}  // namespace

void SwitchOnRoom::Prepare(engine::Runtime& runtime,
                           const std::vector<engine::SceneObject*>& objects) {
    // Returns room held from an earlier Prepare while the old counts are still stored; overwriting
    // them first would make the later release subtract the wrong amounts.
    Keep(runtime, false);
    const auto colliders = Under<engine::Collider>(objects);
    for (engine::Collider* collider : colliders)
        runtime.Get<engine::PhysicsWorld>().Prepare(*collider);
    for (PlaceHolder* placeHolder : Under<PlaceHolder>(objects))
        placeHolder->MakeRoomForDeliveries();
    // Inactive parts are counted too, since scenery waiting for its stage may be switched off in
    // the file. An object listed twice, or listed along with its parent, would be counted twice.
    _colliders = std::ssize(colliders);
    _behaviours = std::ssize(Under<engine::Behaviour>(objects));
    _animators = std::ssize(Under<engine::Animator>(objects));
    _meshRenderers = std::ssize(Under<engine::MeshRenderer>(objects));
    _lineRenderers = std::ssize(Under<engine::LineRenderer>(objects));
    _particleBursts = std::ssize(Under<engine::ParticleBurst>(objects));
    _lights = std::ssize(Under<engine::Light>(objects));
    Keep(runtime, true);
}

void SwitchOnRoom::Keep(engine::Runtime& runtime, bool keep) {
    // Makes repeated calls harmless: a release without a reservation, or a second one, changes
    // nothing.
    if (_kept == keep) return;
    _kept = keep;
    // With 12 colliders, keeping passes +12 to the physics world and releasing passes -12, so the
    // two cancel out.
    const std::ptrdiff_t sign = keep ? 1 : -1;
    runtime.KeepBehaviourRoom(sign * _behaviours);
    runtime.Get<engine::PhysicsWorld>().KeepRoom(sign * _colliders);
    runtime.Get<engine::AnimationSystem>().KeepRoom(sign * _animators);
    runtime.Get<engine::GraphicsRegistry>().KeepRoom(sign * _meshRenderers, sign * _lineRenderers,
                                                     sign * _particleBursts, sign * _lights);
}

}  // namespace Tidyrow::Scripts::Environment
