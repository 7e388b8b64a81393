/*
 * Keeps a flat list of named factories. Add stores one or replaces the one already under that
 * name, and Create finds a name by exact match and calls its factory for a new instance.
 */
#include "engine/animation/state_behaviour.h"

#include <algorithm>

namespace engine {

StateBehaviourRegistry& StateBehaviourRegistry::Global() {
    static StateBehaviourRegistry registry;
    // The registry must exist before this runs, because each queued registration calls Global()
    // again to add itself.
    detail::RunStaticRegistrations();
    return registry;
}

void StateBehaviourRegistry::Add(std::string_view name, Factory factory) {
    for (Entry& e : _entries) {
        if (e.name == name) {
            e.factory = std::move(factory);
            return;
        }
    }
    _entries.push_back({std::string(name), std::move(factory)});
}

bool StateBehaviourRegistry::Has(std::string_view name) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const Entry& e) { return e.name == name; });
}

std::unique_ptr<StateBehaviour> StateBehaviourRegistry::Create(std::string_view name) const {
    for (const Entry& e : _entries)
        if (e.name == name) return e.factory();
    return nullptr;
}

std::vector<std::string> StateBehaviourRegistry::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : _entries) names.push_back(e.name);
    // Sorted, so the result does not depend on registration order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
