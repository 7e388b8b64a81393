#include "engine/scene/scene_builder.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/scene/template.h"

namespace engine {

// [SECTION] Scopes and the build context

// The objects built from one file: the scene file, or one template instance.
struct SceneBuilder::Scope {
    const SceneFile* file = nullptr;
    const Scope* parent = nullptr;
    std::vector<SceneObject*> objects;    // per entry of the file
    std::vector<const Scope*> instances;  // per entry: the scope built there, if an instance
    // Ids of a named scope are scene-wide under the prefix ("tree1/"); those of
    // an unnamed one (an instance without id) stay inside it.
    bool named = false;
    std::string prefix;

    std::string SceneId(const std::string& local) const {
        return named && !local.empty() ? prefix + local : "";
    }
};

// Values an instance sets on the root of its template; the outermost wins.
namespace {

// A problem at a place the scope (or a scope around it) was built from, with its object named.
template <class Scope>
Problem ProblemAt(const Scope* scope, std::string file, std::string pointer, std::string reason) {
    Problem p{std::move(file), std::move(pointer), std::move(reason)};
    for (; scope; scope = scope->parent) {
        if (scope->file->path != p.file) continue;
        p.object = ObjectLabel(*scope->file, p.pointer);
        break;
    }
    return p;
}

}  // namespace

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

// An override of an enclosing instance on its way down to its target: `depth`
// entries of its path are entered; it applies once all are. Lists of these go
// from the innermost writer to the outermost, so later ones win.
struct SceneBuilder::Pending {
    const OverrideEntry* entry = nullptr;
    size_t depth = 0;
    // The scope of the copy whose entry wrote it: its references look among the
    // copy's ids first, then (walking up) among those of the file that wrote it.
    const Scope* copy = nullptr;
    bool Arrived() const { return depth == entry->path.size(); }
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

    // Where the value being read sits: a field of a component entry.
    void At(const Scope& scope, const ObjectEntry& object, int component, std::string_view key) {
        _scope = &scope;
        _base = &object.pointer;
        _component = component;
        _key = key;
        _fixedPointer.clear();
        _writerFile = nullptr;
    }
    // A field of an override: references look from the copy it was written on;
    // problems belong to the file that wrote it (the file around that copy).
    void At(const Scope& copy, const std::string& overridePointer, std::string_view key) {
        _scope = &copy;
        _base = &overridePointer;
        _component = -1;
        _key = key;
        _fixedPointer.clear();
        _writerFile = copy.parent ? &copy.parent->file->path : nullptr;
    }
    // While a reference is set: its own place.
    void At(const Deferred& d) {
        _scope = d.scope;
        _fixedPointer = d.pointer;
        _fixedFile = d.file;
    }
    std::string Pointer() const {
        if (!_fixedPointer.empty()) return _fixedPointer;
        std::string p = *_base;
        if (_component >= 0) p += "/components/" + std::to_string(_component);
        return p + "/" + PointerToken(_key) + PointerSuffix();
    }

    void Error(std::string reason) override {
        _b._problems.push_back(ProblemAt(_scope, File(), Pointer(), std::move(reason)));
    }
    void DeferObject(std::string id, std::function<void(SceneObject&)> assign) override {
        Deferred d;
        d.scope = _scope;
        d.id = std::move(id);
        d.file = File();
        d.pointer = Pointer();
        d.assignObject = std::move(assign);
        _b._deferred.push_back(std::move(d));
    }
    void DeferComponent(std::string id, std::string_view typeName,
                        std::function<Component*(Component&)> pick,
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
        if (_writerFile) return *_writerFile;
        return _scope ? _scope->file->path : _fixedFile;
    }
    const std::string& ScenePath() const override {
        const Scope* outermost = _scope;
        while (outermost && outermost->parent) outermost = outermost->parent;
        return outermost ? outermost->file->path : File();
    }
    void AddProblem(Problem problem) override { _b._problems.push_back(std::move(problem)); }

private:
    SceneBuilder& _b;
    const Scope* _scope = nullptr;
    const std::string* _base = nullptr;
    int _component = 0;
    std::string_view _key;
    std::string _fixedPointer;
    std::string _fixedFile;
    const std::string* _writerFile = nullptr;
};

// [SECTION] Building

SceneBuilder::SceneBuilder(Scene& scene, Assets& assets, Problems& problems)
    : _scene(scene),
      _assets(assets),
      _problems(problems),
      _context(std::make_unique<Context>(*this)) {}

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
    BuildScope(scope, nullptr, nullptr, false, {});
}

SceneObject& SceneBuilder::BuildTemplate(const Template& tmpl, SceneObject* parent,
                                         const std::string& id) {
    _sceneIdsAsFallback = true;
    const bool named = !id.empty();
    Scope& scope = NewScope(tmpl.File(), nullptr, named, named ? id + "/" : "");
    Overrides root;
    root.sceneId = id;
    return *BuildScope(scope, parent, named ? &root : nullptr, true, {});
}

namespace {

// Object values of an override written over those below it.
template <class To>
void TakeObjectSets(To& to, const OverrideEntry& o) {
    if (HasSet(o.sets, ObjectSets::Name)) to.name = o.name;
    if (HasSet(o.sets, ObjectSets::Active)) to.active = o.active;
    if (HasSet(o.sets, ObjectSets::Position)) to.position = o.position;
    if (HasSet(o.sets, ObjectSets::Rotation)) to.rotation = o.rotation;
    if (HasSet(o.sets, ObjectSets::Scale)) to.scale = o.scale;
    to.sets = to.sets | o.sets;
}

}  // namespace

SceneObject* SceneBuilder::BuildScope(Scope& scope, SceneObject* attach,
                                      const Overrides* rootOverrides, bool rootInactive,
                                      const std::vector<Pending>& pending) {
    const SceneFile& file = *scope.file;
    // Object overrides of the enclosing instances that land on entry i, in order.
    auto objectOverrides = [&](int i, auto&& apply) {
        for (const Pending& p : pending)
            if (p.Arrived() && p.entry->component < 0 && p.entry->object == i) apply(*p.entry);
    };
    for (size_t i = 0; i < file.objects.size(); ++i) {
        const ObjectEntry& e = file.objects[i];
        const bool isRoot = e.parent < 0;
        SceneObject* parent = isRoot ? attach : scope.objects[static_cast<size_t>(e.parent)];
        const Overrides* over = isRoot ? rootOverrides : nullptr;
        auto wins = [&](ObjectSets bit) { return over && HasSet(over->sets, bit); };

        if (e.isInstance) {
            if (!e.instanceOf) continue;  // a failed file never reaches the builder
            Overrides merged = over ? *over : Overrides{};
            if (!pending.empty()) {
                // Enclosing instances beat this entry's own values; the last of them wins.
                Overrides outer;
                objectOverrides(static_cast<int>(i),
                                [&](const OverrideEntry& o) { TakeObjectSets(outer, o); });
                auto keep = [&](ObjectSets bit, auto& to, const auto& from) {
                    if (!HasSet(merged.sets, bit) && HasSet(outer.sets, bit)) {
                        to = from;
                        merged.sets = merged.sets | bit;
                    }
                };
                keep(ObjectSets::Name, merged.name, outer.name);
                keep(ObjectSets::Active, merged.active, outer.active);
                keep(ObjectSets::Position, merged.position, outer.position);
                keep(ObjectSets::Rotation, merged.rotation, outer.rotation);
                keep(ObjectSets::Scale, merged.scale, outer.scale);
            }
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

            // What goes down into the copy: this entry's own "set" first, then
            // what enclosing instances aim through it, so theirs win.
            const bool named = scope.named && !e.id.empty();
            Scope& innerScope = NewScope(e.instanceOf->File(), &scope, named,
                                         named ? scope.prefix + e.id + "/" : "");
            std::vector<Pending> inner;
            if (e.overrideCount > 0 || !pending.empty()) {
                for (int o = 0; o < e.overrideCount; ++o)
                    inner.push_back({&file.overrides[static_cast<size_t>(e.firstOverride + o)], 0,
                                     &innerScope});
                for (const Pending& p : pending)
                    if (!p.Arrived() && p.entry->path[p.depth] == static_cast<int>(i))
                        inner.push_back({p.entry, p.depth + 1, p.copy});
            }
            SceneObject* root =
                BuildScope(innerScope, parent, &merged, rootInactive && isRoot, inner);
            scope.objects[i] = root;
            scope.instances[i] = &innerScope;
            if (root && _origins) _origins->objects[root] = {file.path, e.pointer};
            if (root && e.componentCount > 0) AddComponents(scope, e, *root, pending);
            continue;
        }

        // A child's own values, then enclosing instances' overrides of it, then
        // (for a template's root) what the instance entry itself says.
        const ObjectEntry* values = &e;
        ObjectEntry overridden;
        if (!pending.empty()) {
            bool any = false;
            objectOverrides(static_cast<int>(i), [&](const OverrideEntry&) { any = true; });
            if (any) {
                overridden = e;
                objectOverrides(static_cast<int>(i),
                                [&](const OverrideEntry& o) { TakeObjectSets(overridden, o); });
                values = &overridden;
            }
        }
        const bool active = wins(ObjectSets::Active) ? over->active : values->active;
        const bool startInactive = rootInactive && isRoot;
        SceneObject& object = _scene.CreateObject(
            wins(ObjectSets::Name) ? over->name : values->name, parent, active && !startInactive);
        if (startInactive) _rootActive = active;
        object.GetTransform().SetLocalPose(
            wins(ObjectSets::Position) ? over->position : values->position,
            wins(ObjectSets::Rotation) ? over->rotation : values->rotation,
            wins(ObjectSets::Scale) ? over->scale : values->scale);
        std::string sceneId = over && !over->sceneId.empty() ? over->sceneId : scope.SceneId(e.id);
        if (!sceneId.empty()) {
            object.SetId(std::move(sceneId));
            _scene.RegisterId(object);
        }
        const bool keep = wins(ObjectSets::Keep) ? over->keepAcrossLoads : e.keepAcrossLoads;
        if (keep && !parent && !_sceneIdsAsFallback) _kept.push_back(&object);
        scope.objects[i] = &object;
        if (_origins) _origins->objects[&object] = {file.path, e.pointer};
        AddComponents(scope, e, object, pending);
    }
    return scope.objects.empty() ? nullptr : scope.objects[0];
}

void SceneBuilder::AddComponents(Scope& scope, const ObjectEntry& entry, SceneObject& object,
                                 const std::vector<Pending>& pending) {
    const SceneFile& file = *scope.file;
    // One value per field: the last override of a field replaces the template's
    // value whole, which is never read (a list read twice would move the
    // elements that earlier references point into).
    struct Value {
        std::string_view key;
        const Json* json;
        const Pending* from;  // null: the template's own
    };
    std::vector<Value> values;
    for (int c = 0; c < entry.componentCount; ++c) {
        const int index = entry.firstComponent + c;
        const ComponentEntry& ce = file.components[static_cast<size_t>(index)];
        if (!ce.type) continue;
        std::unique_ptr<Component> made = ce.type->create();
        if (std::string id = scope.SceneId(ce.id); !id.empty()) made->SetId(std::move(id));
        bool enabled = ce.enabled;

        bool overridden = false;
        for (const Pending& p : pending) overridden |= p.Arrived() && p.entry->component == index;
        if (overridden) {
            values.clear();
            for (const auto& [key, value] : ce.json->items())
                if (key != "type" && key != "id" && key != "enabled")
                    values.push_back({key, &value, nullptr});
            for (const Pending& p : pending) {
                if (!p.Arrived() || p.entry->component != index) continue;
                for (const auto& [key, value] : p.entry->values->items()) {
                    if (key == "enabled") {
                        if (value.is_boolean()) enabled = value.get<bool>();
                        continue;
                    }
                    // A structured binding cannot be captured by every compiler we build with.
                    const std::string& name = key;
                    auto it = std::find_if(values.begin(), values.end(),
                                           [&](const Value& v) { return v.key == name; });
                    if (it != values.end()) {
                        *it = {key, &value, &p};
                    } else {
                        values.push_back({key, &value, &p});
                    }
                }
            }
        }
        if (!enabled) made->SetEnabled(false);
        Component& component = object.AddComponentPtr(std::move(made));
        if (_origins)
            _origins->components[&component] = {file.path,
                                                entry.pointer + "/components/" + std::to_string(c)};
        if (!overridden) {
            for (const auto& [key, value] : ce.json->items()) {
                if (key == "type" || key == "id" || key == "enabled") continue;
                const FieldInfo* field = ce.type->FindField(key);
                if (!field) continue;  // reported when the file was checked
                _context->At(scope, entry, c, key);
                field->read(component, value, *_context);
            }
            continue;
        }
        for (const Value& v : values) {
            const FieldInfo* field = ce.type->FindField(v.key);
            if (!field) continue;
            if (v.from) {
                _context->At(*v.from->copy, v.from->entry->pointer, v.key);
            } else {
                _context->At(scope, entry, c, v.key);
            }
            field->read(component, *v.json, *_context);
        }
    }
}

// [SECTION] References

SceneBuilder::Target SceneBuilder::Find(const Scope& start, std::string_view id,
                                        bool walkUp) const {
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
            // Components an instance adds come after those of its template's root.
            const ObjectEntry& oe = scope->file->objects[static_cast<size_t>(entry.object)];
            const size_t at =
                static_cast<size_t>((oe.isInstance ? oe.baseComponents : 0) + entry.component);
            const auto& components = object->Components();
            if (at >= components.size()) return {};
            return {object, components[at].get()};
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
    auto problem = [&](std::string reason) {
        _problems.push_back(ProblemAt(d.scope, d.file, d.pointer, std::move(reason)));
    };
    const Target target = Find(*d.scope, d.id, true);
    if (!target.object)
        return problem("dangling reference: no object or component has id '" + d.id + "'");
    if (d.wantsObject) {
        if (target.component)
            return problem("id '" + d.id + "' names a component; an object id is expected here");
        return d.assignObject(*target.object);
    }
    if (target.component) {
        Component* picked = d.pick(*target.component);
        if (!picked)
            return problem("component '" + d.id + "' is a " +
                           std::string(target.component->TypeName()) + ", not a " + d.typeName);
        return d.assignComponent(picked);
    }
    for (const auto& component : target.object->Components()) {
        if (Component* picked = d.pick(*component)) return d.assignComponent(picked);
    }
    problem("object '" + d.id + "' has no " + d.typeName + " component");
}

}  // namespace engine
