#include "engine/scene/scene_checks.h"

#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"

namespace engine {

namespace {
std::vector<SceneCheck>& Checks() {
    static std::vector<SceneCheck> checks;
    return checks;
}
}  // namespace

void AddSceneCheck(SceneCheck check) {
    Checks().push_back(check);
}

void RunSceneChecks(SceneCheckContext& context) {
    detail::RunStaticRegistrations();
    for (SceneCheck check : Checks()) check(context);
}

std::string SceneCheckContext::EntryOf(const SceneObject& object) const {
    // Objects inside a template copy were written in the template; the copy's
    // own entry in the scene is what a designer of this scene can change.
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        const auto found = _origins.objects.find(o);
        if (found != _origins.objects.end() && found->second.file == _file)
            return found->second.pointer;
    }
    return "";
}

void SceneCheckContext::Report(const Component& component, std::string reason,
                               std::string_view field) {
    const auto found = _origins.components.find(&component);
    if (found != _origins.components.end() && found->second.file == _file) {
        std::string pointer = found->second.pointer;
        if (!field.empty()) pointer += "/" + std::string(field);
        _problems.push_back({_file, std::move(pointer), std::move(reason)});
        return;
    }
    _problems.push_back({_file, EntryOf(component.Object()), std::move(reason)});
}

void SceneCheckContext::Report(const SceneObject& object, std::string reason) {
    _problems.push_back({_file, EntryOf(object), std::move(reason)});
}

}  // namespace engine
