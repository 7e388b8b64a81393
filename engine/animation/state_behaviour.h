// Per-state behaviours: game code told when an animator enters or leaves a
// state. Controller files name them; the registry makes one instance per
// animator per state that names it, when the controller is set.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/static_registration.h"

namespace engine {

class Animator;

class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    // During the animation update in which `layer` of `animator` enters the state.
    virtual void OnStateEnter(Animator& animator, int stateHash, int layer) {}
    // During the animation update in which it leaves the state (before the next
    // state's enter).
    virtual void OnStateExit(Animator& animator, int stateHash, int layer) {}
};

class StateBehaviourRegistry {
public:
    using Factory = std::function<std::unique_ptr<StateBehaviour>()>;

    // Runs the registrations queued by TIDYROW_STATE_BEHAVIOUR first.
    static StateBehaviourRegistry& Global();

    // T needs a default constructor that touches no scene (it may run while a
    // scene loads on the loading worker). A second registration of a name replaces
    // the first.
    template <class T>
    void Register(std::string_view name) {
        Add(name, [] { return std::unique_ptr<StateBehaviour>(std::make_unique<T>()); });
    }
    void Add(std::string_view name, Factory factory);

    bool Has(std::string_view name) const;
    // A new instance, or null for a name never registered.
    std::unique_ptr<StateBehaviour> Create(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    struct Entry {
        std::string name;
        Factory factory;
    };
    std::vector<Entry> _entries;
};

}  // namespace engine

// One line beside a state behaviour class, in its own .cpp and inside its
// namespace: registers it under its class name, as controller files write it.
#define TIDYROW_STATE_BEHAVIOUR(Type)                                                         \
    static const ::engine::detail::StaticRegistration TIDYROW_UNIQUE(tidyrowStateBehaviour_)( \
        [] { ::engine::StateBehaviourRegistry::Global().Register<Type>(#Type); })
