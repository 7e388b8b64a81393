// Turns checked scene and template files into objects: a whole scene file into
// a scene that is not live yet, or one template into a scene during play. Ids
// inside a template instance are its own; references look there first, then
// in the enclosing file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/problem.h"
#include "engine/scene/scene_file.h"

namespace engine {

class Scene;
class SceneObject;

class SceneBuilder {
public:
    // Problems found while building are added to `problems`.
    SceneBuilder(Scene& scene, Assets& assets, Problems& problems);
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // Every object of a scene file at the top of the scene, and its settings.
    void BuildScene(const SceneFile& file);
    // A copy of the template under `parent` (the top of the scene when null).
    // Its root stays inactive so nothing wakes before its references are set;
    // RootActive() says what the template wants. References the template does
    // not satisfy itself are looked up among the scene's ids. With an `id` the
    // copy is named as a scene file's copy with that id is: its root has the
    // id, and its inner ids are reached as "id/inner".
    SceneObject& BuildTemplate(const Template& tmpl, SceneObject* parent,
                               const std::string& id = {});
    bool RootActive() const { return _rootActive; }

    // Sets every reference read so far; a problem for each that cannot be met.
    void ResolveReferences();

    // Top-level objects of the scene file marked keepAcrossLoads.
    const std::vector<SceneObject*>& KeptRoots() const { return _kept; }

    // Where each built object and component was written (for checks that
    // report against the files). Recorded only when asked for before building.
    struct Origin {
        std::string file;
        std::string pointer;
    };
    struct Origins {
        std::unordered_map<const SceneObject*, Origin> objects;
        std::unordered_map<const Component*, Origin> components;
    };
    void RecordOrigins(Origins* origins) { _origins = origins; }

private:
    struct Scope;
    struct Overrides;
    struct Pending;
    struct Deferred;
    class Context;
    struct Target;

    Scope& NewScope(const SceneFile& file, const Scope* parent, bool named, std::string prefix);
    SceneObject* BuildScope(Scope& scope, SceneObject* attach, const Overrides* rootOverrides,
                            bool rootInactive, const std::vector<Pending>& pending);
    void AddComponents(Scope& scope, const ObjectEntry& entry, SceneObject& object,
                       const std::vector<Pending>& pending);
    Target Find(const Scope& scope, std::string_view id, bool walkUp) const;
    void Resolve(const Deferred& d);

    Scene& _scene;
    Assets& _assets;
    Problems& _problems;
    std::unique_ptr<Context> _context;
    std::vector<std::unique_ptr<Scope>> _scopes;
    std::vector<Deferred> _deferred;
    std::vector<SceneObject*> _kept;
    bool _sceneIdsAsFallback = false;
    bool _rootActive = true;
    Origins* _origins = nullptr;
};

}  // namespace engine
