#include "engine/scene/scene_builder.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/scene/template.h"

namespace engine {

// [SECTION] Scopes and the build context

// The objects built from one file: the scene file, or one template instance.
struct SceneBuilder::Scope {
    const SceneFile* file = nullptr;
    const Scope* parent = nullptr;
    std::vector<SceneObject*> objects;     // per entry of the file
    std::vector<const Scope*> instances;   // per entry: the scope built there, if an instance
    // Ids of a named scope are scene-wide under the prefix ("tree1/"); those of
    // an unnamed one (an instance without id) stay inside it.
    bool named = false;
    std::string prefix;

    std::string SceneId(const std::string& local) const { return named && !local.empty() ? prefix + local : ""; }
};

// Values an instance sets on the root of its template; the outermost wins.
struct SceneBuilder::Overrides {
    ObjectSets sets = ObjectSets::None;
    std::string name;
    bool active = true;
    bool keepAcrossLoads = false;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    std::string sceneId;
};

struct SceneBuilder::Deferred {
    const Scope* scope = nullptr;
    std::string id;
    std::string file;
    std::string pointer;
    bool wantsObject = true;
    std::function<void(SceneObject&)> assignObject;
    std::string typeName;
    std::function<Component*(Component&)> pick;
    std::function<void(Component*)> assignComponent;
};

struct SceneBuilder::Target {
    SceneObject* object = nullptr;
    Component* component = nullptr;
};

class SceneBuilder::Context final : public SceneLoadContext {
public:
    Context(SceneBuilder& builder) : _b(builder) {}

    // Where the value being read sits.
    void At(const Scope& scope, const ObjectEntry& object, int component, std::string_view key) {
        _scope = &scope;
        _object = &object;
        _component = component;
        _key = key;
        _fixedPointer.clear();
    }
    // While a reference is set: its own place.
    void At(const Deferred& d) {
        _scope = d.scope;
        _fixedPointer = d.pointer;
        _fixedFile = d.file;
    }
    std::string Pointer() const {
        if (!_fixedPointer.empty()) return _fixedPointer;
        return _object->pointer + "/components/" + std::to_string(_component) + "/" + PointerToken(_key);
    }

    void Error(std::string reason) override { _b._problems.push_back({File(), Pointer(), std::move(reason)}); }
    void DeferObject(std::string id, std::function<void(SceneObject&)> assign) override {
        Deferred d;
        d.scope = _scope;
        d.id = std::move(id);
        d.file = File();
        d.pointer = Pointer();
        d.assignObject = std::move(assign);
        _b._deferred.push_back(std::move(d));
    }
    void DeferComponent(std::string id, std::string_view typeName, std::function<Component*(Component&)> pick,
                        std::function<void(Component*)> assign) override {
        Deferred d;
        d.scope = _scope;
        d.id = std::move(id);
        d.file = File();
        d.pointer = Pointer();
        d.wantsObject = false;
        d.typeName = std::string(typeName);
        d.pick = std::move(pick);
        d.assignComponent = std::move(assign);
        _b._deferred.push_back(std::move(d));
    }
    Assets& GetAssets() override { return _b._assets; }
    const std::string& File() const override {
        if (!_fixedPointer.empty()) return _fixedFile;
        return _scope ? _scope->file->path : _fixedFile;
    }
    void AddProblem(Problem problem) override { _b._problems.push_back(std::move(problem)); }

private:
    SceneBuilder& _b;
    const Scope* _scope = nullptr;
    const ObjectEntry* _object = nullptr;
    int _component = 0;
    std::string_view _key;
    std::string _fixedPointer;
    std::string _fixedFile;
};

// [SECTION] Building

SceneBuilder::SceneBuilder(Scene& scene, Assets& assets, Problems& problems)
    : _scene(scene), _assets(assets), _problems(problems), _context(std::make_unique<Context>(*this)) {}

SceneBuilder::~SceneBuilder() = default;

SceneBuilder::Scope& SceneBuilder::NewScope(const SceneFile& file, const Scope* parent, bool named,
                                            std::string prefix) {
    auto scope = std::make_unique<Scope>();
    scope->file = &file;
    scope->parent = parent;
    scope->objects.assign(file.objects.size(), nullptr);
    scope->instances.assign(file.objects.size(), nullptr);
    scope->named = named;
    scope->prefix = std::move(prefix);
    _scopes.push_back(std::move(scope));
    return *_scopes.back();
}

void SceneBuilder::BuildScene(const SceneFile& file) {
    _scene.Settings() = file.settings;
    Scope& scope = NewScope(file, nullptr, true, "");
    BuildScope(scope, nullptr, nullptr, false);
}

SceneObject& SceneBuilder::BuildTemplate(const Template& tmpl, SceneObject* parent) {
    _sceneIdsAsFallback = true;
    Scope& scope = NewScope(tmpl.File(), nullptr, false, "");
    return *BuildScope(scope, parent, nullptr, true);
}

SceneObject* SceneBuilder::BuildScope(Scope& scope, SceneObject* attach, const Overrides* rootOverrides,
                                      bool rootInactive) {
    const SceneFile& file = *scope.file;
    for (size_t i = 0; i < file.objects.size(); ++i) {
        const ObjectEntry& e = file.objects[i];
        const bool isRoot = e.parent < 0;
        SceneObject* parent = isRoot ? attach : scope.objects[static_cast<size_t>(e.parent)];
        const Overrides* over = isRoot ? rootOverrides : nullptr;
        auto wins = [&](ObjectSets bit) { return over && HasSet(over->sets, bit); };

        if (e.isInstance) {
            if (!e.instanceOf) continue;  // a failed file never reaches the builder
            Overrides merged = over ? *over : Overrides{};
            auto take = [&](ObjectSets bit, auto& to, const auto& from) {
                if (!HasSet(merged.sets, bit) && HasSet(e.sets, bit)) {
                    to = from;
                    merged.sets = merged.sets | bit;
                }
            };
            take(ObjectSets::Name, merged.name, e.name);
            take(ObjectSets::Active, merged.active, e.active);
            take(ObjectSets::Position, merged.position, e.position);
            take(ObjectSets::Rotation, merged.rotation, e.rotation);
            take(ObjectSets::Scale, merged.scale, e.scale);
            take(ObjectSets::Keep, merged.keepAcrossLoads, e.keepAcrossLoads);
            if (merged.sceneId.empty()) merged.sceneId = scope.SceneId(e.id);
            const bool named = scope.named && !e.id.empty();
            Scope& inner = NewScope(e.instanceOf->File(), &scope, named, named ? scope.prefix + e.id + "/" : "");
            scope.objects[i] = BuildScope(inner, parent, &merged, rootInactive && isRoot);
            scope.instances[i] = &inner;
            continue;
        }

        const bool active = wins(ObjectSets::Active) ? over->active : e.active;
        const bool startInactive = rootInactive && isRoot;
        SceneObject& object =
            _scene.CreateObject(wins(ObjectSets::Name) ? over->name : e.name, parent, active && !startInactive);
        if (startInactive) _rootActive = active;
        object.GetTransform().SetLocalPose(wins(ObjectSets::Position) ? over->position : e.position,
                                           wins(ObjectSets::Rotation) ? over->rotation : e.rotation,
                                           wins(ObjectSets::Scale) ? over->scale : e.scale);
        std::string sceneId = over && !over->sceneId.empty() ? over->sceneId : scope.SceneId(e.id);
        if (!sceneId.empty()) {
            object.SetId(std::move(sceneId));
            _scene.RegisterId(object);
        }
        const bool keep = wins(ObjectSets::Keep) ? over->keepAcrossLoads : e.keepAcrossLoads;
        if (keep && !parent && !_sceneIdsAsFallback) _kept.push_back(&object);
        scope.objects[i] = &object;
        AddComponents(scope, e, object);
    }
    return scope.objects.empty() ? nullptr : scope.objects[0];
}

void SceneBuilder::AddComponents(Scope& scope, const ObjectEntry& entry, SceneObject& object) {
    const SceneFile& file = *scope.file;
    for (int c = 0; c < entry.componentCount; ++c) {
        const ComponentEntry& ce = file.components[static_cast<size_t>(entry.firstComponent + c)];
        if (!ce.type) continue;
        std::unique_ptr<Component> made = ce.type->create();
        if (std::string id = scope.SceneId(ce.id); !id.empty()) made->SetId(std::move(id));
        if (!ce.enabled) made->SetEnabled(false);
        Component& component = object.AddComponentPtr(std::move(made));
        for (const auto& [key, value] : ce.json->items()) {
            if (key == "type" || key == "id" || key == "enabled") continue;
            const FieldInfo* field = ce.type->FindField(key);
            if (!field) continue;  // reported when the file was checked
            _context->At(scope, entry, c, key);
            field->read(component, value, *_context);
        }
    }
}

// [SECTION] References

SceneBuilder::Target SceneBuilder::Find(const Scope& start, std::string_view id, bool walkUp) const {
    const size_t slash = id.find('/');
    const std::string_view head = id.substr(0, slash);
    for (const Scope* scope = &start; scope; scope = walkUp ? scope->parent : nullptr) {
        auto it = scope->file->ids.find(head);
        if (it == scope->file->ids.end()) continue;
        const IdEntry& entry = it->second;
        SceneObject* object = scope->objects[static_cast<size_t>(entry.object)];
        if (!object) return {};
        if (slash == std::string_view::npos) {
            if (entry.component < 0) return {object, nullptr};
            const auto& components = object->Components();
            if (static_cast<size_t>(entry.component) >= components.size()) return {};
            return {object, components[static_cast<size_t>(entry.component)].get()};
        }
        const Scope* inner = scope->instances[static_cast<size_t>(entry.object)];
        if (!inner || entry.component >= 0) return {};
        return Find(*inner, id.substr(slash + 1), false);
    }
    if (walkUp && _sceneIdsAsFallback) {
        if (SceneObject* object = _scene.FindById(id)) return {object, nullptr};
    }
    return {};
}

void SceneBuilder::ResolveReferences() {
    // Setting a reference may read another: go by index.
    for (size_t i = 0; i < _deferred.size(); ++i) {
        const Deferred d = std::move(_deferred[i]);
        Resolve(d);
    }
    _deferred.clear();
}

void SceneBuilder::Resolve(const Deferred& d) {
    _context->At(d);
    auto problem = [&](std::string reason) { _problems.push_back({d.file, d.pointer, std::move(reason)}); };
    const Target target = Find(*d.scope, d.id, true);
    if (!target.object) return problem("dangling reference: no object or component has id '" + d.id + "'");
    if (d.wantsObject) {
        if (target.component) return problem("id '" + d.id + "' names a component; an object id is expected here");
        return d.assignObject(*target.object);
    }
    if (target.component) {
        Component* picked = d.pick(*target.component);
        if (!picked)
            return problem("component '" + d.id + "' is a " + std::string(target.component->TypeName()) +
                           ", not a " + d.typeName);
        return d.assignComponent(picked);
    }
    for (const auto& component : target.object->Components()) {
        if (Component* picked = d.pick(*component)) return d.assignComponent(picked);
    }
    problem("object '" + d.id + "' has no " + d.typeName + " component");
}

}  // namespace engine
