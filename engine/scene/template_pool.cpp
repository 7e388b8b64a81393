#include "engine/scene/template_pool.h"

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"

namespace engine {

TemplatePool::TemplatePool(Services& runtime, Scene& scene, std::shared_ptr<const Template> tmpl)
    : _runtime(runtime), _scene(scene), _template(std::move(tmpl)) {}

TemplatePool::~TemplatePool() {
    KeepRoom(-static_cast<std::ptrdiff_t>(_spare.size()));
}

namespace {

template <class T>
std::ptrdiff_t CountIn(const SceneObject& root) {
    std::vector<T*> found;
    root.GetComponentsInChildren<T>(found, true);
    return static_cast<std::ptrdiff_t>(found.size());
}

}  // namespace

void TemplatePool::KeepRoom(std::ptrdiff_t copies) {
    if (!_roomCounted || copies == 0) return;
    _runtime.KeepBehaviourRoom(copies * _room.behaviours);
    _runtime.Get<PhysicsWorld>().KeepRoom(copies * _room.colliders);
    _runtime.Get<AnimationSystem>().KeepRoom(copies * _room.animators);
    _runtime.Get<GraphicsRegistry>().KeepRoom(copies * _room.meshRenderers,
                                              copies * _room.lineRenderers,
                                              copies * _room.particleBursts, copies * _room.lights);
}

TemplatePool::Copy TemplatePool::Build() {
    Problems problems;
    SceneBuilder builder(_scene, _runtime.GetAssets(), problems);
    // Built at the top of the scene with its root off, so nothing of it wakes
    // until it is taken.
    SceneObject& root = builder.BuildTemplate(*_template, nullptr);
    builder.ResolveReferences();
    for (const Problem& p : problems) _runtime.GetLog().Error("template pool: {}", p.ToString());
    if (_rootChildRoom > 0)
        root.GetTransform().ReserveChildren(root.GetTransform().ChildCount() + _rootChildRoom);
    // What switching the copy on would allocate the first time, made now.
    std::vector<Collider*> colliders;
    root.GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders) _runtime.Get<PhysicsWorld>().Prepare(*c);
    if (!_roomCounted) {
        // Every copy of the template has the same parts: count them once.
        _roomCounted = true;
        _room.colliders = static_cast<std::ptrdiff_t>(colliders.size());
        _room.behaviours = CountIn<Behaviour>(root);
        _room.animators = CountIn<Animator>(root);
        _room.meshRenderers = CountIn<MeshRenderer>(root);
        _room.lineRenderers = CountIn<LineRenderer>(root);
        _room.particleBursts = CountIn<ParticleBurst>(root);
        _room.lights = CountIn<Light>(root);
    }
    return {&root, builder.RootActive()};
}

void TemplatePool::ReserveRootChildren(size_t extra) {
    _rootChildRoom = extra;
    for (const Copy& copy : _spare)
        copy.root->GetTransform().ReserveChildren(copy.root->GetTransform().ChildCount() + extra);
}

void TemplatePool::Prewarm(size_t count) {
    _spare.reserve(count);
    const size_t before = _spare.size();
    while (_spare.size() < count) _spare.push_back(Build());
    KeepRoom(static_cast<std::ptrdiff_t>(_spare.size() - before));
}

TemplatePool::Copy TemplatePool::Next() {
    if (_spare.empty()) {
        ++_misses;
        return Build();
    }
    // The last one made: the spare list only shrinks, so this never allocates.
    Copy copy = _spare.back();
    _spare.pop_back();
    // It goes into the lists now: its room is no longer promised on top.
    KeepRoom(-1);
    return copy;
}

SceneObject& TemplatePool::TakeWithLocalPose(Transform& parent) {
    Copy copy = Next();
    copy.root->GetTransform().SetParent(&parent, false);
    copy.root->SetActive(copy.rootActive);
    return *copy.root;
}

SceneObject& TemplatePool::Take(Transform* parent, std::optional<Vec3> position,
                                std::optional<Quat> rotation) {
    Copy copy = Next();
    Transform& t = copy.root->GetTransform();
    // The root's pose is the template's own world pose; under its new parent it keeps it.
    t.SetParent(parent, true);
    if (position && rotation) {
        t.SetPositionAndRotation(*position, *rotation);
    } else if (position) {
        t.SetPosition(*position);
    } else if (rotation) {
        t.SetRotation(*rotation);
    }
    copy.root->SetActive(copy.rootActive);
    return *copy.root;
}

}  // namespace engine
