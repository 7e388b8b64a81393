// Designer fields and named operations of component types, so scene files can
// create components by type name and set their fields. A type lists its fields
// in `static void Describe(Fields<T>&)` and registers with one line beside it,
// in its own .cpp, inside its namespace:
//
//     TIDYROW_COMPONENT(HeroMove);
//
// A field the file does not set keeps its constructor default.
//
// Field value types are read through FieldTraits<M>; the common ones are here
// (bool, int, float, string, vectors, colours, Euler rotations, enums with
// EnumNames, object / transform / component references by id, lists). A module
// adds its own asset types by specialising FieldTraits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"

namespace engine {

class Assets;

// What a field reader may ask of the loader while it reads one value.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // A problem with the value being read (the loader adds file and JSON pointer).
    virtual void Error(std::string reason) = 0;
    // Calls `assign` with the object of this scene that has `id`, once every
    // object exists. A dangling id is an error; `assign` is then not called.
    virtual void DeferObject(std::string id, std::function<void(SceneObject&)> assign) = 0;
    // The same for a component: `id` names a component id, or an object whose
    // first component that `pick` accepts is taken.
    virtual void DeferComponent(std::string id, std::string_view typeName,
                                std::function<Component*(Component&)> pick,
                                std::function<void(Component*)> assign) = 0;
    virtual Assets& GetAssets() = 0;
    // The path of the file being read, inside content/.
    virtual const std::string& File() const = 0;
};

using Json = nlohmann::json;

// [SECTION] Value readers

template <class M, class Enable = void>
struct FieldTraits;  // specialise: static const char* TypeName(); static void Read(M&, const Json&, LoadContext&);

// For enums: specialise with a list of {value, "Name"} pairs.
template <class E>
struct EnumNames;

template <>
struct FieldTraits<bool> {
    static const char* TypeName() { return "bool"; }
    static void Read(bool& out, const Json& v, LoadContext& ctx) {
        if (!v.is_boolean()) return ctx.Error("expected a bool");
        out = v.get<bool>();
    }
};

template <>
struct FieldTraits<int> {
    static const char* TypeName() { return "integer"; }
    static void Read(int& out, const Json& v, LoadContext& ctx) {
        if (!v.is_number_integer()) return ctx.Error("expected an integer");
        const auto n = v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) return ctx.Error("integer out of 32-bit range");
        out = static_cast<int>(n);
    }
};

template <>
struct FieldTraits<float> {
    static const char* TypeName() { return "number"; }
    static void Read(float& out, const Json& v, LoadContext& ctx) {
        if (!v.is_number()) return ctx.Error("expected a number");
        out = v.get<float>();
    }
};

template <>
struct FieldTraits<std::string> {
    static const char* TypeName() { return "string"; }
    static void Read(std::string& out, const Json& v, LoadContext& ctx) {
        if (!v.is_string()) return ctx.Error("expected a string");
        out = v.get<std::string>();
    }
};

namespace detail {
template <int N>
inline bool ReadFloats(float* out, const Json& v, LoadContext& ctx) {
    if (!v.is_array() || v.size() != N) {
        ctx.Error("expected an array of " + std::to_string(N) + " numbers");
        return false;
    }
    for (int i = 0; i < N; ++i) {
        if (!v[i].is_number()) {
            ctx.Error("expected an array of " + std::to_string(N) + " numbers");
            return false;
        }
    }
    for (int i = 0; i < N; ++i) out[i] = v[i].get<float>();
    return true;
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
    static const char* TypeName() { return "[x, y]"; }
    static void Read(Vec2& out, const Json& v, LoadContext& ctx) { detail::ReadFloats<2>(&out.x, v, ctx); }
};
template <>
struct FieldTraits<Vec3> {
    static const char* TypeName() { return "[x, y, z]"; }
    static void Read(Vec3& out, const Json& v, LoadContext& ctx) { detail::ReadFloats<3>(&out.x, v, ctx); }
};
// Colours: [r, g, b], [r, g, b, a] (0..1) or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldTraits<Vec4> {
    static const char* TypeName() { return "colour or [x, y, z, w]"; }
    static void Read(Vec4& out, const Json& v, LoadContext& ctx);
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
    static const char* TypeName() { return "Euler degrees [x, y, z]"; }
    static void Read(Quat& out, const Json& v, LoadContext& ctx) {
        Vec3 e;
        if (detail::ReadFloats<3>(&e.x, v, ctx)) out = EulerDegrees(e);
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* TypeName() { return "name"; }
    static void Read(E& out, const Json& v, LoadContext& ctx) {
        if (v.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::kNames) {
                if (v.get<std::string>() == name) {
                    out = value;
                    return;
                }
            }
        } else if (v.is_number_integer()) {
            for (const auto& [value, name] : EnumNames<E>::kNames) {
                if (v.get<int64_t>() == static_cast<int64_t>(value)) {
                    out = value;
                    return;
                }
            }
        }
        std::string names;
        for (const auto& [value, name] : EnumNames<E>::kNames) names += (names.empty() ? "" : ", ") + std::string(name);
        ctx.Error("expected one of: " + names);
    }
};

template <>
struct FieldTraits<SceneObject*> {
    static const char* TypeName() { return "object id"; }
    static void Read(SceneObject*& out, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if (!v.is_string()) return ctx.Error("expected an object id (string)");
        ctx.DeferObject(v.get<std::string>(), [&out](SceneObject& o) { out = &o; });
    }
};

template <>
struct FieldTraits<Transform*> {
    static const char* TypeName() { return "object id"; }
    static void Read(Transform*& out, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if (!v.is_string()) return ctx.Error("expected an object id (string)");
        ctx.DeferObject(v.get<std::string>(), [&out](SceneObject& o) { out = &o.GetTransform(); });
    }
};

namespace detail {
// The name a reference message uses for a wanted component type: its registered
// name, else its C++ name (interfaces are not registered).
std::string ComponentTypeLabel(const std::type_info& type);
}  // namespace detail

// Pointers to components (or to interfaces that components implement).
template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_class_v<C> && !std::is_same_v<C, SceneObject> &&
                                        !std::is_same_v<C, Transform>>> {
    static std::string TypeName() {
        return detail::ComponentTypeLabel(typeid(C)) + " (component id, or id of an object with one)";
    }
    static void Read(C*& out, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return;
        }
        if (!v.is_string()) return ctx.Error("expected a component or object id (string)");
        ctx.DeferComponent(
            v.get<std::string>(), detail::ComponentTypeLabel(typeid(C)),
            [](Component& c) -> Component* { return dynamic_cast<C*>(&c) ? &c : nullptr; },
            [&out](Component* c) { out = dynamic_cast<C*>(c); });
    }
};

template <class M>
struct FieldTraits<std::vector<M>> {
    static std::string TypeName() { return std::string("list of ") + FieldTraits<M>::TypeName(); }
    static void Read(std::vector<M>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) return ctx.Error("expected a list");
        out.clear();
        // Reserve up front: deferred references keep the address of each element.
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) FieldTraits<M>::Read(out[i], v[i], ctx);
    }
};

// [SECTION] Type descriptions

struct FieldInfo {
    std::string name;
    std::string typeName;
    // Reads the file's value into the component. Readers may run during
    // validation on a component that belongs to no object, on the loading
    // worker: they set the component's own values and call nothing else.
    std::function<void(Component&, const Json&, LoadContext&)> read;
    // The file must set it (for a reference: to an id, not null).
    bool required = false;
};

struct OperationInfo {
    std::string name;
    bool takesInt = false;
    std::function<void(Component&, int)> call;
};

// Something a component needs beside it on its own object (a trigger volume,
// say). Checked when the file is read: `satisfiedBy` sees each other component
// of the object, as a fresh one of its type and the file's entry for it.
struct SiblingRule {
    std::string reason;
    std::function<bool(const Component& sibling, const Json& entry)> satisfiedBy;
};

struct TypeInfo {
    std::string name;
    const std::type_info* type = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::vector<SiblingRule> siblingRules;
    const FieldInfo* FindField(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const OperationInfo* FindOperation(std::string_view n) const {
        for (const auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

template <class T>
class Fields {
public:
    explicit Fields(TypeInfo& info) : _info(info) {}

    // A designer field read from the file under `name`.
    template <class M>
    Fields& Add(std::string_view name, M T::*member) {
        _info.fields.push_back({std::string(name), std::string(FieldTraits<M>::TypeName()),
                                [member](Component& c, const Json& v, LoadContext& ctx) {
                                    FieldTraits<M>::Read(static_cast<T&>(c).*member, v, ctx);
                                }});
        return *this;
    }
    // A field with a custom reader (for setters, or values that need checking).
    Fields& AddCustom(std::string_view name, std::string_view typeName,
                      std::function<void(T&, const Json&, LoadContext&)> read) {
        _info.fields.push_back({std::string(name), std::string(typeName),
                                [read = std::move(read)](Component& c, const Json& v, LoadContext& ctx) {
                                    read(static_cast<T&>(c), v, ctx);
                                }});
        return *this;
    }
    // Marks the field added last as one the file must set.
    Fields& Required() {
        if (!_info.fields.empty()) _info.fields.back().required = true;
        return *this;
    }
    // The object must also carry a component that `satisfiedBy` accepts; a
    // file without one gets the problem `reason` at this component.
    Fields& NeedsSibling(std::string reason,
                         std::function<bool(const Component& sibling, const Json& entry)> satisfiedBy) {
        _info.siblingRules.push_back({std::move(reason), std::move(satisfiedBy)});
        return *this;
    }
    // A named operation buttons can be bound to.
    Fields& Operation(std::string_view name, void (T::*method)()) {
        _info.operations.push_back(
            {std::string(name), false, [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    Fields& Operation(std::string_view name, void (T::*method)(int)) {
        _info.operations.push_back({std::string(name), true, [method](Component& c, int arg) {
                                        (static_cast<T&>(c).*method)(arg);
                                    }});
        return *this;
    }

private:
    TypeInfo& _info;
};

// Every component type a scene file may name.
class ComponentRegistry {
public:
    // Runs the registrations queued by TIDYROW_COMPONENT first.
    static ComponentRegistry& Global();

    // T needs a default constructor and `static void Describe(Fields<T>&)`.
    // A second registration of a name replaces the first.
    template <class T>
    void Register(std::string_view name) {
        Declare<T>(name);
        DescribeFields<T>();
    }
    // The two halves of Register: the name first, the fields once every name is
    // known (a field's description may name another registered type).
    template <class T>
    void Declare(std::string_view name) {
        TypeInfo& info = Emplace(name);
        info.type = &typeid(T);
        info.create = [n = info.name.c_str()]() -> std::unique_ptr<Component> {
            auto c = std::make_unique<T>();
            SetTypeName(*c, n);
            return c;
        };
    }
    template <class T>
    void DescribeFields() {
        TypeInfo* info = FindByType(typeid(T));
        if (!info) return;
        info->fields.clear();
        info->operations.clear();
        Fields<T> fields(*info);
        T::Describe(fields);
    }

    const TypeInfo* Find(std::string_view name) const;
    // The registered description of a live component, or null.
    const TypeInfo* Describe(const Component& component) const;
    std::vector<std::string> Names() const;
    // The registered name of a C++ type (for components added in code); empty if none.
    std::string_view NameOf(const std::type_info& type) const;

private:
    TypeInfo& Emplace(std::string_view name);
    TypeInfo* FindByType(const std::type_info& type);
    static void SetTypeName(Component& c, const char* name);
    std::vector<std::unique_ptr<TypeInfo>> _types;
};

}  // namespace engine

// One line beside a component class, in its own .cpp and inside its namespace:
// registers it under its class name, as scene files write it.
#define TIDYROW_COMPONENT(Type)                                                          \
    static const ::engine::detail::StaticRegistration TIDYROW_UNIQUE(tidyrowComponent_)( \
        [] { ::engine::ComponentRegistry::Global().Declare<Type>(#Type); },              \
        [] { ::engine::ComponentRegistry::Global().DescribeFields<Type>(); })
