/*
 * Holds the registered scene checks, runs them in order over one built scene, and turns what they
 * report into problems that carry a file pointer. A check hands over an object or component of the
 * built scene; the context looks it up in the origins recorded during the build. What the scene
 * file wrote itself gets its own pointer, and anything else climbs the parents to the nearest
 * object the scene wrote.
 */
#include "engine/scene/scene_checks.h"

#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/services.h"
#include "engine/core/static_registration.h"
#include "engine/navigation/nav_reach.h"
#include "engine/navigation/navigation.h"

namespace engine {

namespace {
// Created on the first call, so a registration made during static initialisation in another source
// file finds the list ready.
std::vector<SceneCheck>& Checks() {
    static std::vector<SceneCheck> checks;
    return checks;
}
}  // namespace

void AddSceneCheck(SceneCheck check) {
    Checks().push_back(check);
}

void RunSceneChecks(SceneCheckContext& context) {
    // Must come before the loop, or checks still waiting to be registered would be left out.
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
    // No ancestor was written in this file: the problem then stands for the file as a whole.
    return "";
}

SceneCheckContext::SceneCheckContext(Scene& scene, const std::string& file, int buildIndex,
                                     const SceneBuilder::Origins& origins, Problems& problems)
    : _scene(scene), _file(file), _buildIndex(buildIndex), _origins(origins), _problems(problems) {}

SceneCheckContext::~SceneCheckContext() = default;

void SceneCheckContext::Add(const Component& component, std::string reason, std::string_view field,
                            bool warning) {
    Problem problem{_file, "", std::move(reason)};
    problem.warning = warning;
    // A pointer into a template means nothing in the scene file, hence the test of the file name
    // too.
    const auto found = _origins.components.find(&component);
    if (found != _origins.components.end() && found->second.file == _file) {
        problem.pointer = found->second.pointer;
        if (!field.empty()) problem.pointer += "/" + std::string(field);
    } else {
        problem.pointer = EntryOf(component.Object());
    }
    _problems.push_back(std::move(problem));
}

void SceneCheckContext::Report(const Component& component, std::string reason,
                               std::string_view field) {
    Add(component, std::move(reason), field, false);
}

void SceneCheckContext::Warn(const Component& component, std::string reason,
                             std::string_view field) {
    Add(component, std::move(reason), field, true);
}

void SceneCheckContext::Report(const SceneObject& object, std::string reason) {
    _problems.push_back({_file, EntryOf(object), std::move(reason)});
}

void SceneCheckContext::Report(Problem problem) {
    _problems.push_back(std::move(problem));
}

NavReach* SceneCheckContext::WalkableMesh(std::string& error) {
    if (!_meshTried) {
        // Set before building, so a failed build is not tried again; later callers get the stored
        // error.
        _meshTried = true;
        auto mesh = std::make_unique<NavReach>();
        const NavBuildSettings& settings = _scene.GetServices().Get<Navigation>().Settings();
        if (mesh->Build(_scene, settings, _meshError)) _mesh = std::move(mesh);
    }
    error = _meshError;
    return _mesh.get();
}

}  // namespace engine
