#include "engine/scene/template_pool.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"

namespace engine {

TemplatePool::TemplatePool(Runtime& runtime, Scene& scene, std::shared_ptr<const Template> tmpl)
    : _runtime(runtime), _scene(scene), _template(std::move(tmpl)) {}

TemplatePool::Copy TemplatePool::Build() {
    Problems problems;
    SceneBuilder builder(_scene, _runtime.Scenes().GetAssets(), problems);
    // Built at the top of the scene with its root off, so nothing of it wakes
    // until it is taken.
    SceneObject& root = builder.BuildTemplate(*_template, nullptr);
    builder.ResolveReferences();
    for (const Problem& p : problems) _runtime.GetLog().Error("template pool: {}", p.ToString());
    // What switching the copy on would allocate the first time, made now.
    std::vector<Collider*> colliders;
    root.GetComponentsInChildren<Collider>(colliders, true);
    for (Collider* c : colliders) _runtime.Physics().Prepare(*c);
    return {&root, builder.RootActive()};
}

void TemplatePool::Prewarm(size_t count) {
    _spare.reserve(count);
    while (_spare.size() < count) _spare.push_back(Build());
}

TemplatePool::Copy TemplatePool::Next() {
    if (_spare.empty()) {
        ++_misses;
        return Build();
    }
    // The last one made: the spare list only shrinks, so this never allocates.
    Copy copy = _spare.back();
    _spare.pop_back();
    return copy;
}

SceneObject& TemplatePool::TakeWithLocalPose(Transform& parent) {
    Copy copy = Next();
    copy.root->GetTransform().SetParent(&parent, false);
    copy.root->SetActive(copy.rootActive);
    return *copy.root;
}

SceneObject& TemplatePool::Take(Transform* parent, std::optional<Vec3> position, std::optional<Quat> rotation) {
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
