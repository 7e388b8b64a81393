/*
 * Reads colours from JSON, writes references to scene objects as JSON, and holds two process-wide
 * registries: component types, looked up by name or C++ type, and record types, whose descriptions
 * are filled in on demand. Both Global() functions run the static registrations before handing out
 * their registry. Entries are held by pointer, so a TypeInfo or RecordInfo keeps its address while
 * its list grows. Component activation relies on UnsetRequiredReferences here to decide whether a
 * component may be created.
 */
#include "engine/core/fields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <cxxabi.h>

#include "engine/core/palette.h"
#include "engine/core/transform.h"

namespace engine {

// [SECTION] Values

void FieldTraits<Vec4>::Read(Vec4& out, const Json& v, LoadContext& ctx) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#') {
            if (!ParseHexColor(s, out))
                ctx.Error("expected a colour like \"#rrggbb\" or \"#rrggbbaa\"");
            return;
        }
        std::string whyNot;
        if (!ReadPaletteColor(s, ctx.GetAssets(), out, whyNot)) ctx.Error(std::move(whyNot));
        return;
    }
    // Three numbers mean an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1). They are read into
    // a separate Vec3, so a failed read leaves `out` as it was.
    if (v.is_array() && v.size() == 3) {
        Vec3 rgb;
        if (detail::ReadFloats<3>(&rgb.x, v, ctx)) out = Vec4(rgb, 1.0f);
        return;
    }
    detail::ReadFloats<4>(&out.x, v, ctx);
}

// Searches depth first and stops at the first bad number. `where` is cleared at that number and
// gains one step in front at each level on the way back out: for {"a": [1, bad]} it goes from ""
// to "/1" to "/a/1". When nothing is wrong, the result is null and `where` is not touched.
const char* detail::NumberOutOfRangeInside(const Json& v, std::string& where) {
    if (const char* why = NumberOutOfRange(v)) {
        where.clear();
        return why;
    }
    if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            if (const char* why = NumberOutOfRangeInside(v[i], where)) {
                where = "/" + std::to_string(i) + where;
                return why;
            }
    } else if (v.is_object()) {
        for (const auto& [key, item] : v.items())
            if (const char* why = NumberOutOfRangeInside(item, where)) {
                where = "/" + PointerToken(key) + where;
                return why;
            }
    }
    return nullptr;
}

// An id is preferred; without one the reference is the chain of names from the root down, such as
// {"path": "house/room/door"}. A null object gives JSON null.
Json detail::ObjectReference(const SceneObject* object) {
    if (!object) return nullptr;
    if (!object->Id().empty()) return object->Id();
    std::string path = object->Name();
    for (const SceneObject* o = object->Parent(); o; o = o->Parent()) path = o->Name() + "/" + path;
    return Json{{"path", path}};
}

Json detail::ComponentReference(const Component* component) {
    if (!component) return nullptr;
    if (!component->Id().empty()) return component->Id();
    // Without an id of its own, the component is known only by its object, so the result does not
    // tell which of the object's components was meant.
    return ObjectReference(&component->Object());
}

std::string detail::CppTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates this buffer with malloc, so it is copied into a std::string and then
    // released with free, which accepts null when demangling failed.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return name;
}

std::string detail::LastNameOf(const std::type_info& type) {
    const std::string full = CppTypeName(type);
    const size_t colons = full.rfind("::");
    return colons == std::string::npos ? full : full.substr(colons + 2);
}

std::string detail::ComponentTypeLabel(const std::type_info& type) {
    if (std::string_view name = ComponentRegistry::Global().NameOf(type); !name.empty())
        return std::string(name);
    return CppTypeName(type);
}

// [SECTION] Component registry

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    detail::RunStaticRegistrations();
    return registry;
}

// A name registered again reuses its TypeInfo in place, emptied first. Pointers taken earlier stay
// valid but then describe the new registration.
TypeInfo& ComponentRegistry::Emplace(std::string_view name) {
    for (auto& t : _types)
        if (t->name == name) {
            *t = TypeInfo{};
            t->name = std::string(name);
            return *t;
        }
    _types.push_back(std::make_unique<TypeInfo>());
    _types.back()->name = std::string(name);
    return *_types.back();
}

TypeInfo* ComponentRegistry::FindByType(const std::type_info& type) {
    // The latest registration of a type wins, as it does for names.
    for (auto it = _types.rbegin(); it != _types.rend(); ++it)
        if ((*it)->type && *(*it)->type == type) return it->get();
    return nullptr;
}

// The component stores only a view of `name`, so the characters must outlive it.
void ComponentRegistry::SetTypeName(Component& c, const char* name) {
    c._typeName = name;
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    for (const auto& t : _types)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* ComponentRegistry::Describe(const Component& component) const {
    return component.TypeName().empty() ? nullptr : Find(component.TypeName());
}

std::string_view ComponentRegistry::NameOf(const std::type_info& type) const {
    for (const auto& t : _types)
        if (t->type && *t->type == type) return t->name;
    return {};
}

std::string ComponentRegistry::UnsetRequiredReferences(const Component& component) const {
    auto it = _byType.find(std::type_index(typeid(component)));
    const TypeInfo* info = it == _byType.end() ? nullptr : it->second;
    std::string unset;
    // Its name may since have been given to another type.
    if (!info || !info->type || *info->type != typeid(component)) return unset;
    for (const FieldInfo& field : info->fields) {
        // A required field without an isUnset check can't be tested and is passed over. Two
        // missing fields read as "'door', 'key'"; an empty result means none was found missing.
        if (!field.required || !field.isUnset || !field.isUnset(component)) continue;
        unset += (unset.empty() ? "'" : ", '") + field.name + "'";
    }
    return unset;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& t : _types) names.push_back(t->name);
    std::sort(names.begin(), names.end());
    return names;
}

// [SECTION] Record registry

RecordRegistry& RecordRegistry::Global() {
    static RecordRegistry registry;
    detail::RunStaticRegistrations();
    return registry;
}

// With describeNow false the record is only made known, and its description waits for a later Get
// or All. `name` counts only the first time a type is seen.
const RecordInfo& RecordRegistry::Get(const std::type_info& type, std::string name,
                                      Describer describe, bool describeNow) {
    std::lock_guard lock(_mutex);
    Entry* entry = nullptr;
    for (Entry& e : _entries)
        if (*e.info->type == type) entry = &e;
    if (!entry) {
        _entries.push_back({std::make_unique<RecordInfo>(), describe, false});
        entry = &_entries.back();
        entry->info->name = std::move(name);
        entry->info->type = &type;
    }
    RecordInfo& info = *entry->info;  // stable: the entry vector may grow while describing
    if (describeNow && !entry->described) {
        // Set before the describer runs, so a record that refers to itself gets its partly filled
        // info back instead of describing itself without end.
        entry->described = true;
        Describer d = entry->describe;
        d(info);
    }
    return info;
}

std::vector<const RecordInfo*> RecordRegistry::All() {
    std::lock_guard lock(_mutex);
    // Describing one record may make others known: go until none is left.
    for (size_t i = 0; i < _entries.size(); ++i) {
        // Entries are reached by index each time because a describer may add some, which can move
        // the vector's storage.
        if (_entries[i].described) continue;
        _entries[i].described = true;
        RecordInfo& info = *_entries[i].info;
        Describer d = _entries[i].describe;
        d(info);
    }
    std::vector<const RecordInfo*> all;
    for (const Entry& e : _entries) all.push_back(e.info.get());
    std::sort(all.begin(), all.end(),
              [](const RecordInfo* a, const RecordInfo* b) { return a->name < b->name; });
    return all;
}

// Goes through All, so a lookup by name first describes every record known so far.
const RecordInfo* RecordRegistry::Find(std::string_view name) {
    for (const RecordInfo* info : All())
        if (info->name == name) return info;
    return nullptr;
}

}  // namespace engine
