/*
 * Reads colours from JSON and keeps the list of component types a scene file can name. Emplace
 * makes or resets the entry of a name, and the lookups scan the list by name or by C++ type.
 * Entries are held by pointer, so an entry's address stays good while the list grows.
 */
#include "engine/scene/fields.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <cxxabi.h>

namespace engine {

void FieldTraits<Vec4>::Read(Vec4& out, const Json& v, LoadContext& ctx) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The digits are checked first because std::stoi would throw on a pair like "zz" and take
        // "1z" as 1.
        const bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                        std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
        if (!ok) return ctx.Error("expected a colour like \"#rrggbb\" or \"#rrggbbaa\"");
        auto byte = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        // "#ff8000" gives 255/255, 128/255 and 0, about (1, 0.5, 0), with alpha 1 because there is
        // no fourth pair.
        out = Vec4(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
        return;
    }
    if (v.is_array() && v.size() == 3) {
        // Read into a local, so `out` keeps its old value when the read fails.
        Vec3 rgb;
        if (detail::ReadFloats<3>(&rgb.x, v, ctx)) out = Vec4(rgb, 1.0f);
        return;
    }
    detail::ReadFloats<4>(&out.x, v, ctx);
}

std::string detail::ComponentTypeLabel(const std::type_info& type) {
    if (std::string_view name = ComponentRegistry::Global().NameOf(type); !name.empty()) return std::string(name);
    int status = 0;
    // The demangler allocates with malloc, so the text is copied into the label before the buffer
    // is freed; free accepts the null of a failed call.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string label = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return label;
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    detail::RunStaticRegistrations();
    return registry;
}

TypeInfo& ComponentRegistry::Emplace(std::string_view name) {
    // A known name is reset in place: pointers to its entry stay valid, but what the earlier
    // registration filled in is gone.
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

void ComponentRegistry::SetTypeName(Component& c, const char* name) { c._typeName = name; }

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
    for (const auto& t : _types)
        if (t->name == name) return t.get();
    return nullptr;
}

const TypeInfo* ComponentRegistry::Describe(const Component& component) const {
    // A component without a type name has no entry to look up.
    return component.TypeName().empty() ? nullptr : Find(component.TypeName());
}

std::string_view ComponentRegistry::NameOf(const std::type_info& type) const {
    // An entry whose type is not set is skipped. The returned view points into the entry, so it
    // must not be kept across a new Emplace of that name.
    for (const auto& t : _types)
        if (t->type && *t->type == type) return t->name;
    return {};
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& t : _types) names.push_back(t->name);
    // Sorted, so the result does not depend on the order of registration.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
