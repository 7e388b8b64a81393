// Scene objects: a named node of a scene's tree with a transform, its own
// active flag and an ordered list of components. Objects belong to their
// scene and die with it; game code never deletes them.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
class Runtime;
class Services;

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // The id a scene file gave the object (empty when none).
    const std::string& Id() const { return _id; }
    void SetId(std::string id) { _id = std::move(id); }

    bool ActiveSelf() const { return _activeSelf; }
    // Active itself and every parent active, in a scene that is live.
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Switching on runs creation (first time) and activation of the components;
    // switching off runs their deactivation and ends their routines.
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    SceneObject* Parent() const;
    Scene& GetScene() const { return *_scene; }
    Services& GetServices() const;
    // The whole runtime, for code above it (defined by the runtime module).
    Runtime& GetRuntime() const;
    ObjectHandle Handle() const { return _handle; }

    // Adds a component; on an active object it is created and activated at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AddComponentPtr(std::move(component));
        return ref;
    }
    Component& AddComponentPtr(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first from this object; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy && _scene && SceneIsLive()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : _transform.Children())
            if (auto* t = child->Object().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy && SceneIsLive()) return;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : _transform.Children())
            child->Object().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->Parent())
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // The first direct child with that name, or nullptr.
    SceneObject* FindChild(std::string_view name) const;
    // Index among the scene's top-level objects (meaningful only for those).
    size_t RootIndex() const;

private:
    friend class Transform;
    friend class Scene;
    friend class Runtime;

    bool SceneIsLive() const;
    bool ParentActiveInHierarchy() const;
    // Brings the object (and its subtree) to the state its flags, parents and
    // scene call for.
    void RefreshActiveInHierarchy();
    // Walks the subtree in file order, bringing each object to `active`.
    void PropagateActive(bool active);
    void PropagateActiveWalk(bool active);
    void OnParentChanged();

    Scene* _scene;
    std::string _name;
    std::string _id;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    ObjectHandle _handle;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
};

}  // namespace engine
