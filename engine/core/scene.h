// A scene: the tree of objects of one level (or the kept-alive objects), with
// its settings. A scene is built first and then goes live, which creates and
// activates its objects in file order; unloading deactivates and destroys them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene_object.h"

namespace engine {

class Runtime;
class Services;

struct SceneSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};          // the physics gravity vector, m/s²
    Color ambient{0.55f, 0.62f, 0.72f, 1.0f};  // sky light
    Color clearColor{0.62f, 0.80f, 0.95f, 1.0f};
};

class Scene {
public:
    Scene(Services& services, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Services& GetServices() const { return *_services; }
    // The whole runtime, for code above it (defined by the runtime module).
    Runtime& GetRuntime() const;
    const std::string& Name() const { return _name; }
    // Index in the build list; -1 for scenes made in code or the kept-alive scene.
    int BuildIndex() const { return _buildIndex; }
    // Tells the scenes of a run apart: a new scene may take a freed one's address.
    uint64_t Serial() const { return _serial; }
    SceneSettings& Settings() { return _settings; }
    const SceneSettings& Settings() const { return _settings; }

    // Makes an object at the top of the scene or under `parent` (which must be of
    // this scene). In a live scene an active object is activated at once.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr,
                              bool activeSelf = true);

    const std::vector<SceneObject*>& Roots() const { return _roots; }
    size_t ObjectCount() const { return _objects.size(); }
    // By the id given in the scene file; nullptr when none.
    SceneObject* FindById(std::string_view id) const;
    // First object with that name, depth first in file order (a search: not per frame).
    SceneObject* FindByName(std::string_view name) const;
    void RegisterId(SceneObject& object);

    // Every component of type T, in file order (a search: not per frame).
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (SceneObject* root : _roots) root->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        auto all = FindAll<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }

    bool IsLive() const { return _live; }
    // Creation and activation of every active object, in file order.
    void GoLive();
    // Deactivation of active objects, destruction of every created component,
    // then the objects themselves. The scene is empty afterwards.
    void Unload();

private:
    friend class SceneObject;
    friend class Runtime;

    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);
    // Moves `root` and its subtree into `target` (used for kept-alive objects).
    void MoveTo(SceneObject& root, Scene& target);

    Services* _services;
    std::string _name;
    int _buildIndex;
    uint64_t _serial;
    SceneSettings _settings;
    std::vector<std::unique_ptr<SceneObject>> _objects;
    std::vector<SceneObject*> _roots;
    std::unordered_map<std::string, SceneObject*> _byId;
    bool _live = false;
    bool _unloading = false;
};

}  // namespace engine
