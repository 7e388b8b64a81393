#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/scene.h"
#include "engine/core/services.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : _scene(&scene), _name(std::move(name)), _transform(*this) {
    _handle = scene.GetServices().Objects().Add(this);
}

SceneObject::~SceneObject() {
    // Later components may depend on earlier ones (a mover on its collider).
    while (!_components.empty()) _components.pop_back();
    _scene->GetServices().Objects().Remove(_handle);
}

Services& SceneObject::GetServices() const {
    return _scene->GetServices();
}

SceneObject* SceneObject::Parent() const {
    return _transform.Parent() ? &_transform.Parent()->Object() : nullptr;
}

bool SceneObject::SceneIsLive() const {
    return _scene->IsLive() && !_scene->_unloading;
}

bool SceneObject::ParentActiveInHierarchy() const {
    const SceneObject* p = Parent();
    return p ? p->_activeInHierarchy : true;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

void SceneObject::RefreshActiveInHierarchy() {
    const bool shouldBeActive = _activeSelf && ParentActiveInHierarchy() && SceneIsLive();
    if (shouldBeActive != _activeInHierarchy) PropagateActive(shouldBeActive);
}

void SceneObject::PropagateActive(bool active) {
    // The runtime refuses to swap scenes while any walk runs: it would free this object.
    Services::ActivationScope scope(GetServices());
    PropagateActiveWalk(active);
}

void SceneObject::PropagateActiveWalk(bool active) {
    _activeInHierarchy = active;
    for (size_t i = 0; i < _components.size(); ++i) {
        // A callback switched this object again; that call has brought the rest along.
        if (_activeInHierarchy != active) return;
        if (active) {
            _components[i]->ObjectActivated();
        } else {
            _components[i]->ObjectDeactivated();
        }
    }
    // A child's callbacks may reparent children of this object and shift the
    // list; another pass catches any child that was skipped, so none is left
    // active under an inactive parent (or the other way round).
    const auto& children = _transform.Children();
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (_activeInHierarchy != active) return;
            SceneObject& child = children[i]->Object();
            if (child._activeSelf && child._activeInHierarchy != active) {
                child.PropagateActiveWalk(active);
                changed = true;
            }
        }
    }
}

Component& SceneObject::AddComponentPtr(std::unique_ptr<Component> component) {
    Component& ref = *component;
    ref.Attach(*this);
    if (ref._typeName.empty()) ref._typeName = ComponentRegistry::Global().NameOf(typeid(ref));
    _components.push_back(std::move(component));
    if (_activeInHierarchy) {
        Services::ActivationScope scope(GetServices());
        ref.ObjectActivated();
    }
    return ref;
}

void SceneObject::OnParentChanged() {
    SceneObject* parent = Parent();
    if (parent && parent->_scene != _scene) _scene->MoveTo(*this, *parent->_scene);
    if (parent) {
        _scene->RemoveRoot(*this);
    } else {
        _scene->AddRoot(*this);
    }
    RefreshActiveInHierarchy();
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (Transform* child : _transform.Children())
        if (child->Object().Name() == name) return &child->Object();
    return nullptr;
}

size_t SceneObject::RootIndex() const {
    const auto& roots = _scene->Roots();
    return static_cast<size_t>(std::find(roots.begin(), roots.end(), this) - roots.begin());
}

}  // namespace engine
