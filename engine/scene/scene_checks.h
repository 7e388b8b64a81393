// Checks over a whole scene that `tidyrow check` runs once the file reads well
// and its scratch copy is built with every reference set: rules that span
// objects (a placeholder no zone counts, an icon table without a zone's kind,
// trash the hero cannot walk to). The game registers them beside its code; the
// engine knows none of them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/problem.h"
#include "engine/scene/scene_builder.h"

namespace engine {

class Component;
class NavReach;
class Scene;
class SceneObject;

class SceneCheckContext {
public:
    SceneCheckContext(Scene& scene, const std::string& file, int buildIndex,
                      const SceneBuilder::Origins& origins, Problems& problems);
    ~SceneCheckContext();

    // The scratch copy: built, references set, never live (no Awake ran).
    Scene& GetScene() const { return _scene; }
    // The scene file's content path, and its index in the build list (-1: not in it).
    const std::string& File() const { return _file; }
    int BuildIndex() const { return _buildIndex; }

    // A problem at the scene file's entry that makes `component`: its own
    // pointer (and `field` under it) when the scene writes it, else the entry
    // of the template copy it sits in.
    void Report(const Component& component, std::string reason, std::string_view field = {});
    void Report(const SceneObject& object, std::string reason);
    // The same as a warning: shown, and the check still passes.
    void Warn(const Component& component, std::string reason, std::string_view field = {});
    // A problem placed by the rule itself (another file's line: the build list's).
    void Report(Problem problem);

    // The walkable navigation mesh of the scratch copy, as a load would make it:
    // built the first time a rule asks. Null when it cannot be made; `error`
    // then says why.
    NavReach* WalkableMesh(std::string& error);

private:
    std::string EntryOf(const SceneObject& object) const;
    void Add(const Component& component, std::string reason, std::string_view field, bool warning);

    Scene& _scene;
    const std::string& _file;
    int _buildIndex;
    const SceneBuilder::Origins& _origins;
    Problems& _problems;
    std::unique_ptr<NavReach> _mesh;
    bool _meshTried = false;
    std::string _meshError;
};

using SceneCheck = void (*)(SceneCheckContext&);

// Adds a rule; registered rules run in the order they were added.
void AddSceneCheck(SceneCheck check);
void RunSceneChecks(SceneCheckContext& context);

}  // namespace engine

// One line beside a rule, in its own .cpp: `Function` (void(SceneCheckContext&))
// runs on every scene `tidyrow check` reads.
#define TIDYROW_SCENE_CHECK(Function)                                                     \
    static const ::engine::detail::StaticRegistration TIDYROW_UNIQUE(tidyrowSceneCheck_)( \
        [] { ::engine::AddSceneCheck(Function); })
