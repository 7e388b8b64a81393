/*
 * Owns the objects of a scene in one flat list, while the roots, the id map and the transform tree
 * hold plain pointers into it. Objects made before the scene goes live wait for GoLive to activate
 * them from the roots down; later ones are activated on creation. Unload reverses this, and MoveTo
 * hands a subtree's ownership to another scene. Behaviour code can run during these walks and
 * change the lists, which shapes how they loop.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <functional>

#include "engine/core/services.h"

namespace engine {

namespace {
// Incremented before use, so the first scene gets serial 1.
std::atomic<uint64_t> g_scenesMade{0};
}  // namespace

Scene::Scene(Services& services, std::string name, int buildIndex)
    : _services(&services),
      _name(std::move(name)),
      _buildIndex(buildIndex),
      _serial(++g_scenesMade) {}

Scene::~Scene() {
    // After an explicit Unload the list is empty, so the teardown is not run twice.
    if (!_objects.empty()) Unload();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent, bool activeSelf) {
    assert((!parent || &parent->GetScene() == this) && "CreateObject: parent is in another scene");
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& ref = *object;
    ref._activeSelf = activeSelf;
    // Moving the pointer into the list does not move the object, so `ref` stays valid even when
    // the list later grows.
    _objects.push_back(std::move(object));
    if (parent) {
        ref._transform._parent = &parent->_transform;
        parent->_transform._children.push_back(&ref._transform);
        ref._transform.MarkWorldDirty();
    } else {
        _roots.push_back(&ref);
    }
    // An object under an inactive parent stays inactive here, whatever its own flag says.
    if (_live && !_unloading && activeSelf && ref.ParentActiveInHierarchy())
        ref.PropagateActive(true);
    return ref;
}

SceneObject* Scene::FindById(std::string_view id) const {
    auto it = _byId.find(std::string(id));
    return it == _byId.end() ? nullptr : it->second;
}

SceneObject* Scene::FindByName(std::string_view name) const {
    // An object is tested before its children, so a parent wins over a descendant of the same
    // name. Inactive objects are found too.
    std::function<SceneObject*(SceneObject&)> visit = [&](SceneObject& o) -> SceneObject* {
        if (o.Name() == name) return &o;
        for (Transform* child : o.GetTransform().Children())
            if (SceneObject* found = visit(child->Object())) return found;
        return nullptr;
    };
    for (SceneObject* root : _roots)
        if (SceneObject* found = visit(*root)) return found;
    return nullptr;
}

void Scene::RegisterId(SceneObject& object) {
    // With a duplicate id the last object registered replaces the earlier one in the map.
    if (!object.Id().empty()) _byId[object.Id()] = &object;
}

void Scene::GoLive() {
    if (_live) return;
    // Set before the walk, so that objects created by code running during activation are activated
    // by CreateObject.
    _live = true;
    // A copy: creation may move an object to the kept-alive scene or add roots.
    const std::vector<SceneObject*> roots = _roots;
    for (SceneObject* root : roots) {
        if (&root->GetScene() != this) continue;
        if (root->_activeSelf && !root->_activeInHierarchy) root->PropagateActive(true);
    }
}

void Scene::Unload() {
    // Keeps CreateObject from activating anything made while the scene is torn down.
    _unloading = true;
    // Deactivation first, in file order: objects keep their own active flag, so a
    // behaviour can tell an unload from being switched off.
    // A copy: a deactivation may reparent a root or move it to the kept-alive scene.
    const std::vector<SceneObject*> roots = _roots;
    for (SceneObject* root : roots)
        if (&root->GetScene() == this && root->_activeInHierarchy) root->PropagateActive(false);
    _services->ForgetScene(*this);
    // Indexes rather than iterators, because OnDestroy may add objects or components; those are
    // then reached by the same loops.
    for (size_t i = 0; i < _objects.size(); ++i) {
        auto& components = _objects[i]->_components;
        for (size_t c = 0; c < components.size(); ++c) {
            Component& component = *components[c];
            // Components that never awoke get no OnDestroy. The flag is set before the call, so
            // code it triggers already sees the component as destroyed.
            if (component._awoken && !component._destroyed) {
                component._destroyed = true;
                component.OnDestroy();
            }
        }
    }
    _byId.clear();
    _roots.clear();
    // Break the tree first so no destructor walks into a freed neighbour.
    for (auto& o : _objects) {
        o->_transform._parent = nullptr;
        o->_transform._children.clear();
    }
    _objects.clear();
    _live = false;
    _unloading = false;
}

void Scene::AddRoot(SceneObject& object) {
    // A root already listed keeps its place, and with it its turn in file order.
    if (std::find(_roots.begin(), _roots.end(), &object) == _roots.end()) _roots.push_back(&object);
}

void Scene::RemoveRoot(SceneObject& object) {
    std::erase(_roots, &object);
}

void Scene::MoveTo(SceneObject& root, Scene& target) {
    std::vector<SceneObject*> subtree;
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        subtree.push_back(&o);
        for (Transform* child : o.GetTransform().Children()) collect(child->Object());
    };
    // The subtree is gathered before any ownership changes hands, parents ahead of their children,
    // so the target receives them in that order.
    collect(root);
    RemoveRoot(root);
    for (SceneObject* o : subtree) {
        auto it = std::find_if(_objects.begin(), _objects.end(),
                               [&](const auto& p) { return p.get() == o; });
        if (it == _objects.end()) continue;
        target._objects.push_back(std::move(*it));
        _objects.erase(it);
        // The id is dropped only if it maps to this very object; another object registered under
        // the same id keeps its entry.
        if (!o->Id().empty() && FindById(o->Id()) == o) _byId.erase(o->Id());
        // GoLive and Unload compare this scene pointer while walking their copied root lists, and
        // so skip a root that has moved away.
        o->_scene = &target;
        target.RegisterId(*o);
    }
    if (!root.Parent()) target.AddRoot(root);
}

}  // namespace engine
