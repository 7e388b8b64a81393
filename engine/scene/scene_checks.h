// Checks over a whole scene that `tidyrow check` runs once the file reads well
// and its scratch copy is built with every reference set: rules that span
// objects (a placeholder no zone counts, an icon table without a zone's kind).
// The game registers them beside its code; the engine knows none of them.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/problem.h"
#include "engine/scene/scene_builder.h"

namespace engine {

class Component;
class Scene;
class SceneObject;

class SceneCheckContext {
public:
    SceneCheckContext(Scene& scene, const std::string& file, const SceneBuilder::Origins& origins,
                      Problems& problems)
        : _scene(scene), _file(file), _origins(origins), _problems(problems) {}

    // The scratch copy: built, references set, never live (no Awake ran).
    Scene& GetScene() const { return _scene; }
    // A problem at the scene file's entry that makes `component`: its own
    // pointer (and `field` under it) when the scene writes it, else the entry
    // of the template copy it sits in.
    void Report(const Component& component, std::string reason, std::string_view field = {});
    void Report(const SceneObject& object, std::string reason);

private:
    std::string EntryOf(const SceneObject& object) const;

    Scene& _scene;
    const std::string& _file;
    const SceneBuilder::Origins& _origins;
    Problems& _problems;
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
