// The base of everything attached to a scene object: colliders, renderers,
// widgets, the animator, movers and the game's behaviours. The runtime calls
// the moments below; components never call them on each other.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Runtime;
class SceneObject;
class Services;
class Transform;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *_object; }
    Transform& GetTransform() const;
    // What the engine's modules reach the runtime through.
    Services& GetServices() const;
    // The whole runtime, for code above it (the game, the app); the runtime
    // module defines it, so a module below it cannot use it.
    Runtime& GetRuntime() const;

    bool Enabled() const { return _enabled; }
    // Switching an enabled component of an active object calls OnEnable/OnDisable.
    void SetEnabled(bool enabled);
    // Enabled and its object active in the tree.
    bool IsActiveAndEnabled() const { return _live; }
    // Kept off for good because a required reference was not set when it would
    // have been created (its Awake never ran; one error line said why).
    bool Refused() const { return _refused; }

    // The registered type name (as in scene files); empty for unregistered types.
    std::string_view TypeName() const { return _typeName; }
    // True for components that make their object a moving body (the character
    // mover, the navigation agent): contacts need a body on one side.
    virtual bool IsBody() const { return false; }
    // False while the game has nothing for the hero to do at this component's
    // object (an item already carried or handed over, a spot already filled).
    // Tools that walk the hero to "the nearest X" (input scripts) skip it then.
    virtual bool IsWalkTarget() const { return true; }

    // The id the scene file gave this component, if any.
    const std::string& Id() const { return _id; }
    void SetId(std::string id) { _id = std::move(id); }

protected:
    Component() = default;

    // Once, when the object is first active in the tree.
    virtual void Awake() {}
    // Each time the component becomes enabled and active in the tree.
    virtual void OnEnable() {}
    // Each time it stops being enabled and active (switched off, object or parent
    // switched off, or the scene unloading).
    virtual void OnDisable() {}
    // When the scene unloads, for components that were awoken.
    virtual void OnDestroy() {}

    virtual class Behaviour* AsBehaviour() { return nullptr; }

private:
    friend class SceneObject;
    friend class Runtime;
    friend class ComponentRegistry;
    friend class Scene;

    void Attach(SceneObject& object) { _object = &object; }
    // Called by the object when it enters or leaves the active tree.
    void ObjectActivated();
    void ObjectDeactivated();
    void GoLive();
    void GoDead();

    SceneObject* _object = nullptr;
    std::string_view _typeName;
    std::string _id;
    bool _enabled = true;
    bool _awoken = false;
    bool _live = false;  // OnEnable called and OnDisable not yet
    bool _destroyed = false;
    bool _refused = false;
};

}  // namespace engine
