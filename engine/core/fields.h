// Designer fields and named operations of component types, so scene files can
// create components by type name and set their fields, and the dump can show
// them. A type lists its fields in `static void Describe(Fields<T>&)` and
// registers with one line beside it, in its own .cpp:
//
//     TIDYROW_COMPONENT(HeroMove);
//
// A field the file does not set keeps its constructor default.
//
// Field value types are read and written through FieldTraits<M>; the common ones
// are here (bool, int, float, string, vectors, colours, Euler rotations, enums
// with EnumNames, object / transform / component references by id, lists and
// records). A module adds its own asset types by specialising FieldTraits with
// `TypeName()`, `Read(M&, const Json&, LoadContext&)` and, for the dump,
// `Write(const M&) -> Json` (templates, pictures and data assets do so).
//
// Records are plain structs described like components (`static void
// Describe(Fields<R>&)`); they are fields of their own, written as JSON
// objects, and lists of them are `std::vector<R>`.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"

namespace engine {

class Assets;

using Json = nlohmann::json;

// "~" and "/" escaped for a JSON pointer token.
std::string PointerToken(std::string_view key);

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
    // The scene being built, inside content/: the outermost file, the same
    // inside every template it uses (a file read alone is its own scene).
    virtual const std::string& ScenePath() const { return File(); }

    // Where inside the field's value the reader stands ("/2/icon" for the icon
    // of a list's third record): a JSON pointer suffix the loader appends.
    const std::string& PointerSuffix() const { return _suffix; }

    // Readers of nested values (lists, records) step in while they read a part.
    class Step {
    public:
        Step(LoadContext& ctx, std::string_view token) : _ctx(ctx), _size(ctx._suffix.size()) {
            ctx._suffix += '/';
            ctx._suffix += PointerToken(token);
        }
        Step(LoadContext& ctx, size_t index) : Step(ctx, std::string_view(std::to_string(index))) {}
        ~Step() { _ctx._suffix.resize(_size); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        LoadContext& _ctx;
        size_t _size;
    };

protected:
    // For contexts that read field after field: back to the field's own pointer.
    void ResetSuffix() { _suffix.clear(); }

private:
    std::string _suffix;
};

template <class T>
class Fields;
struct RecordInfo;

// [SECTION] Value readers and writers

namespace detail {
// Why a JSON number can be no field's value: every field holds a float or a
// 32-bit integer, so a number beyond a float's range or an integer at or beyond
// 2^63 (which would wrap) is refused, not turned into an infinity or -1.
// Null when the value is no such number.
inline const char* NumberOutOfRange(const Json& v) {
    if (v.is_number_float() && std::fabs(v.get<double>()) > static_cast<double>(FLT_MAX))
        return "number beyond the range of a float (about 3.4e38)";
    if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return "integer at or beyond 2^63";
    return nullptr;
}
// The same anywhere inside a value (lists, objects); `where` gets the pointer
// below the value, "" for the value itself.
const char* NumberOutOfRangeInside(const Json& v, std::string& where);
}  // namespace detail

template <class M, class Enable = void>
struct FieldTraits;  // specialise: TypeName(); Read(M&, const Json&, LoadContext&); optionally
                     // Write(const M&)

// For enums: specialise with a list of {value, "Name"} pairs.
template <class E>
struct EnumNames;

// True when FieldTraits<M> can write a value for the dump.
template <class M>
concept WritableField = requires(const M& m) {
    { FieldTraits<M>::Write(m) } -> std::convertible_to<Json>;
};

template <>
struct FieldTraits<bool> {
    static const char* TypeName() { return "bool"; }
    static void Read(bool& out, const Json& v, LoadContext& ctx) {
        if (!v.is_boolean()) return ctx.Error("expected a bool");
        out = v.get<bool>();
    }
    static Json Write(bool v) { return v; }
};

template <>
struct FieldTraits<int> {
    static const char* TypeName() { return "integer"; }
    static void Read(int& out, const Json& v, LoadContext& ctx) {
        if (!v.is_number_integer()) return ctx.Error("expected an integer");
        const bool tooBig =
            v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX);
        const auto n = v.get<int64_t>();
        if (tooBig || n < INT32_MIN || n > INT32_MAX)
            return ctx.Error("integer out of 32-bit range");
        out = static_cast<int>(n);
    }
    static Json Write(int v) { return v; }
};

template <>
struct FieldTraits<float> {
    static const char* TypeName() { return "number"; }
    static void Read(float& out, const Json& v, LoadContext& ctx) {
        if (!v.is_number()) return ctx.Error("expected a number");
        if (const char* why = detail::NumberOutOfRange(v)) return ctx.Error(why);
        out = v.get<float>();
    }
    static Json Write(float v) { return v; }
};

template <>
struct FieldTraits<std::string> {
    static const char* TypeName() { return "string"; }
    static void Read(std::string& out, const Json& v, LoadContext& ctx) {
        if (!v.is_string()) return ctx.Error("expected a string");
        out = v.get<std::string>();
    }
    static Json Write(const std::string& v) { return v; }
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
        if (const char* why = detail::NumberOutOfRange(v[i])) {
            ctx.Error(std::string(why) + " at index " + std::to_string(i));
            return false;
        }
    }
    for (int i = 0; i < N; ++i) out[i] = v[i].get<float>();
    return true;
}
template <int N>
inline Json WriteFloats(const float* v) {
    Json out = Json::array();
    for (int i = 0; i < N; ++i) out.push_back(v[i]);
    return out;
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
    static const char* TypeName() { return "[x, y]"; }
    static void Read(Vec2& out, const Json& v, LoadContext& ctx) {
        detail::ReadFloats<2>(&out.x, v, ctx);
    }
    static Json Write(const Vec2& v) { return detail::WriteFloats<2>(&v.x); }
};
template <>
struct FieldTraits<Vec3> {
    static const char* TypeName() { return "[x, y, z]"; }
    static void Read(Vec3& out, const Json& v, LoadContext& ctx) {
        detail::ReadFloats<3>(&out.x, v, ctx);
    }
    static Json Write(const Vec3& v) { return detail::WriteFloats<3>(&v.x); }
};
// Colours: [r, g, b], [r, g, b, a] (0..1), "#rrggbb" / "#rrggbbaa", or a name of the
// palette, "gold" or "panel/80" (engine/core/palette.h). Written as [r, g, b, a].
template <>
struct FieldTraits<Vec4> {
    static const char* TypeName() { return "colour (#rrggbb, a palette name) or [x, y, z, w]"; }
    static void Read(Vec4& out, const Json& v, LoadContext& ctx);
    static Json Write(const Vec4& v) { return detail::WriteFloats<4>(&v.x); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<Quat> {
    static const char* TypeName() { return "Euler degrees [x, y, z]"; }
    static void Read(Quat& out, const Json& v, LoadContext& ctx) {
        Vec3 e;
        if (detail::ReadFloats<3>(&e.x, v, ctx)) out = EulerDegrees(e);
    }
    static Json Write(const Quat& v) {
        const Vec3 e = ToEulerDegrees(v);
        return detail::WriteFloats<3>(&e.x);
    }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string TypeName() { return "one of " + Names(); }
    static void Read(E& out, const Json& v, LoadContext& ctx) {
        if (v.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::kNames) {
                if (v.get<std::string>() == name) {
                    out = value;
                    return;
                }
            }
        } else if (v.is_number_integer() && !detail::NumberOutOfRange(v)) {
            for (const auto& [value, name] : EnumNames<E>::kNames) {
                if (v.get<int64_t>() == static_cast<int64_t>(value)) {
                    out = value;
                    return;
                }
            }
        }
        ctx.Error("expected one of: " + Names());
    }
    static Json Write(E v) {
        for (const auto& [value, name] : EnumNames<E>::kNames)
            if (value == v) return name;
        return static_cast<int64_t>(v);  // a value the names do not list
    }

private:
    static std::string Names() {
        std::string names;
        for (const auto& [value, name] : EnumNames<E>::kNames)
            names += (names.empty() ? "" : ", ") + std::string(name);
        return names;
    }
};

namespace detail {
// How the dump names a referenced object: its id (qualified inside template
// copies), or for an object without one {"path": "Parent/Child"} of names.
Json ObjectReference(const SceneObject* object);
// A component: its own id, else how its object is named.
Json ComponentReference(const Component* component);
}  // namespace detail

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
    static Json Write(const SceneObject* v) { return detail::ObjectReference(v); }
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
    static Json Write(const Transform* v) {
        return detail::ObjectReference(v ? &v->Object() : nullptr);
    }
};

namespace detail {
// The name a reference message uses for a wanted component type: its registered
// name, else its C++ name (interfaces are not registered).
std::string ComponentTypeLabel(const std::type_info& type);
// The C++ name of a type, demangled.
std::string CppTypeName(const std::type_info& type);
}  // namespace detail

// Pointers to components (or to interfaces that components implement).
template <class C>
struct FieldTraits<C*, std::enable_if_t<std::is_class_v<C> && !std::is_same_v<C, SceneObject> &&
                                        !std::is_same_v<C, Transform>>> {
    static std::string TypeName() {
        return detail::ComponentTypeLabel(typeid(C)) +
               " (component id, or id of an object with one)";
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
    static Json Write(const C* v) {
        if constexpr (std::is_base_of_v<Component, C>) {
            return detail::ComponentReference(v);
        } else {
            return detail::ComponentReference(dynamic_cast<const Component*>(v));
        }
    }
};

template <class M>
struct FieldTraits<std::vector<M>> {
    static std::string TypeName() { return std::string("list of ") + FieldTraits<M>::TypeName(); }
    static void Read(std::vector<M>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) return ctx.Error("expected a list");
        out.clear();
        // Sized up front: deferred references keep the address of each element.
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Step step(ctx, i);
            FieldTraits<M>::Read(out[i], v[i], ctx);
        }
    }
    static Json Write(const std::vector<M>& v) requires WritableField<M> {
        Json out = Json::array();
        for (const M& item : v) out.push_back(FieldTraits<M>::Write(item));
        return out;
    }
};

// [SECTION] Records

// A record: a plain struct (not a component) that describes its fields.
template <class R>
concept DescribedRecord =
    std::is_class_v<R> && !std::is_base_of_v<Component, R> && requires(Fields<R> & f) {
    R::Describe(f);
};

// The name of a record in `tidyrow types` and in messages: `R::kRecordName` if
// the struct gives one, else its C++ name without namespaces and enclosing classes.
template <class R>
std::string RecordName();

template <DescribedRecord R>
struct FieldTraits<R> {
    static std::string TypeName() { return RecordName<R>(); }
    // A JSON object of the record's fields; the ones it leaves out keep their defaults.
    static void Read(R& out, const Json& v, LoadContext& ctx);
    static Json Write(const R& v);
};

// [SECTION] Type descriptions

struct FieldInfo {
    std::string name;
    std::string typeName;
    // Reads the file's value into `object`: a component (passed as its
    // Component*) or a record. Readers may run during validation on a component
    // that belongs to no object, on the loading worker: they set the object's
    // own values and call nothing else.
    std::function<void(void* object, const Json&, LoadContext&)> readAt;
    // The value as the dump shows it; empty for a field that cannot be shown.
    std::function<Json(const void* object)> writeAt;
    // The file must set it (for a reference: to an id, not null).
    bool required = false;
    // One line for designers (`tidyrow types`); empty where the code gives none.
    std::string description{};

    void read(Component& c, const Json& v, LoadContext& ctx) const { readAt(&c, v, ctx); }
    bool CanWrite() const { return static_cast<bool>(writeAt); }
    Json write(const Component& c) const { return writeAt(&c); }
    // For references of components: true while the pointer is null. A required
    // reference still null when the component is created keeps it off.
    std::function<bool(const Component&)> isUnset = {};
};

// A value the game works out while it runs (where the layout put a widget,
// what a stack carries): the dump shows it after the fields, `tidyrow types`
// lists it as shown only, and no file may set it.
struct StateInfo {
    std::string name;
    std::string typeName;
    std::string description;
    std::function<Json(const Component&)> write;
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

inline const FieldInfo* FindFieldIn(const std::vector<FieldInfo>& fields, std::string_view n) {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Something a component needs elsewhere in its scene (a service-giving
// component, the main camera), checked by `tidyrow check` on scenes.
struct SceneNeed {
    std::string type;      // a registered component type that gives it
    std::string what;      // for the message: "the input service"
    bool earlier = false;  // it must be made before the needing component (its Awake runs first)
    // Whether a component entry of `type` gives it, from the entry's JSON (null: any does).
    std::function<bool(const Json&)> accepts;
};

struct TypeInfo {
    std::string name;
    const std::type_info* type = nullptr;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<StateInfo> states;
    std::vector<OperationInfo> operations;
    std::vector<SiblingRule> siblingRules;
    std::vector<SceneNeed> needs;
    // What the type needs of the scenes after its own in the build list ("the
    // levels to load"); empty when nothing.
    std::string needsLaterScenes;
    const FieldInfo* FindField(std::string_view n) const { return FindFieldIn(fields, n); }
    const OperationInfo* FindOperation(std::string_view n) const {
        for (const auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

struct RecordInfo {
    std::string name;
    const std::type_info* type = nullptr;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view n) const { return FindFieldIn(fields, n); }
};

namespace detail {
template <class M>
struct RecordsOf {
    static void Note() {}
};
}  // namespace detail

template <class T>
class Fields {
public:
    explicit Fields(TypeInfo& info)
        : _fields(info.fields),
          _states(&info.states),
          _operations(&info.operations),
          _siblingRules(&info.siblingRules),
          _needs(&info.needs),
          _needsLaterScenes(&info.needsLaterScenes) {}
    explicit Fields(RecordInfo& info) : _fields(info.fields) {}

    // A designer field read from the file under `name`.
    template <class M>
    Fields& Add(std::string_view name, M T::*member) {
        detail::RecordsOf<M>::Note();
        FieldInfo info{std::string(name),
                       std::string(FieldTraits<M>::TypeName()),
                       [member](void* p, const Json& v, LoadContext& ctx) {
                           FieldTraits<M>::Read(Self(p).*member, v, ctx);
                       },
                       {}};
        if constexpr (WritableField<M>)
            info.writeAt = [member](const void* p) {
                return Json(FieldTraits<M>::Write(Self(p).*member));
            };
        if constexpr (std::is_pointer_v<M> && std::is_base_of_v<Component, T>)
            info.isUnset = [member](const Component& c) {
                return static_cast<const T&>(c).*member == nullptr;
            };
        _fields.push_back(std::move(info));
        return *this;
    }
    // A field with a custom reader (for setters, or values that need checking).
    // Follow it with Writes(...) so the dump shows the field.
    Fields& AddCustom(std::string_view name, std::string_view typeName,
                      std::function<void(T&, const Json&, LoadContext&)> read) {
        _fields.push_back({std::string(name),
                           std::string(typeName),
                           [read = std::move(read)](void* p, const Json& v, LoadContext& ctx) {
                               read(Self(p), v, ctx);
                           },
                           {}});
        return *this;
    }
    // How the dump shows the field added last: a member or getter of T (a
    // pointer to member, or a callable taking const T&) whose value has a
    // FieldTraits writer, or a callable that returns the JSON itself.
    template <class Getter>
    Fields& Writes(Getter getter) {
        if (_fields.empty()) return *this;
        _fields.back().writeAt = [getter](const void* p) -> Json {
            using R = std::remove_cvref_t<std::invoke_result_t<Getter, const T&>>;
            if constexpr (std::is_same_v<R, Json>) {
                return std::invoke(getter, Self(p));
            } else {
                return FieldTraits<R>::Write(std::invoke(getter, Self(p)));
            }
        };
        return *this;
    }
    // A line about the field added last, for `tidyrow types`.
    Fields& About(std::string description) {
        if (!_fields.empty()) _fields.back().description = std::move(description);
        return *this;
    }
    // Marks the field added last as one the file must set.
    Fields& Required() {
        if (!_fields.empty()) _fields.back().required = true;
        return *this;
    }
    // The object must also carry a component that `satisfiedBy` accepts; a
    // file without one gets the problem `reason` at this component.
    Fields& NeedsSibling(
        std::string reason,
        std::function<bool(const Component& sibling, const Json& entry)> satisfiedBy) {
        static_assert(std::is_base_of_v<Component, T>, "only components have sibling rules");
        _siblingRules->push_back({std::move(reason), std::move(satisfiedBy)});
        return *this;
    }
    // The scene must also hold a component of `type` (made before this one when
    // `earlier`), for `what` this type takes from it; `tidyrow check` reports a
    // scene that lacks it. `accepts` picks the entries that count.
    Fields& NeedsInScene(std::string type, std::string what, bool earlier = false,
                         std::function<bool(const Json&)> accepts = {}) {
        static_assert(std::is_base_of_v<Component, T>, "only components have needs");
        _needs->push_back({std::move(type), std::move(what), earlier, std::move(accepts)});
        return *this;
    }
    // The type loads scenes that come after its own in the build list (`what`
    // they are, for the message): `tidyrow check` reports a list that ends at its scene.
    Fields& NeedsLaterScenes(std::string what) {
        static_assert(std::is_base_of_v<Component, T>, "only components have needs");
        *_needsLaterScenes = std::move(what);
        return *this;
    }
    // A run-time value the dump shows after the fields (see StateInfo): a
    // getter of T (a pointer to member, or a callable taking const T&) whose
    // value has a FieldTraits writer, or a callable that returns the JSON itself.
    template <class Getter>
    Fields& State(std::string_view name, std::string_view typeName, std::string description,
                  Getter getter) {
        static_assert(std::is_base_of_v<Component, T>, "only components have states");
        _states->push_back({std::string(name), std::string(typeName), std::move(description),
                            [getter](const Component& c) -> Json {
                                const T& self = static_cast<const T&>(c);
                                using R =
                                    std::remove_cvref_t<std::invoke_result_t<Getter, const T&>>;
                                if constexpr (std::is_same_v<R, Json>) {
                                    return std::invoke(getter, self);
                                } else {
                                    return FieldTraits<R>::Write(std::invoke(getter, self));
                                }
                            }});
        return *this;
    }
    // A named operation buttons can be bound to.
    Fields& Operation(std::string_view name, void (T::*method)()) {
        static_assert(std::is_base_of_v<Component, T>, "only components have operations");
        _operations->push_back({std::string(name), false,
                                [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
        return *this;
    }
    Fields& Operation(std::string_view name, void (T::*method)(int)) {
        static_assert(std::is_base_of_v<Component, T>, "only components have operations");
        _operations->push_back({std::string(name), true, [method](Component& c, int arg) {
                                    (static_cast<T&>(c).*method)(arg);
                                }});
        return *this;
    }

private:
    // Components travel as Component*, records as themselves.
    static T& Self(void* p) {
        if constexpr (std::is_base_of_v<Component, T>) {
            return static_cast<T&>(*static_cast<Component*>(p));
        } else {
            return *static_cast<T*>(p);
        }
    }
    static const T& Self(const void* p) { return Self(const_cast<void*>(p)); }

    std::vector<FieldInfo>& _fields;
    std::vector<StateInfo>* _states = nullptr;
    std::vector<OperationInfo>* _operations = nullptr;
    std::vector<SiblingRule>* _siblingRules = nullptr;
    std::vector<SceneNeed>* _needs = nullptr;
    std::string* _needsLaterScenes = nullptr;
};

// [SECTION] Registries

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
    // The two halves of Register: the name first, the fields once every name is known.
    template <class T>
    void Declare(std::string_view name) {
        TypeInfo& info = Emplace(name);
        info.type = &typeid(T);
        _byType[std::type_index(typeid(T))] = &info;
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
        info->states.clear();
        info->operations.clear();
        info->siblingRules.clear();
        info->needs.clear();
        info->needsLaterScenes.clear();
        Fields<T> fields(*info);
        T::Describe(fields);
    }

    const TypeInfo* Find(std::string_view name) const;
    // The registered description of a live component, or null.
    const TypeInfo* Describe(const Component& component) const;
    std::vector<std::string> Names() const;
    // The registered name of a C++ type (for components added in code); empty if none.
    std::string_view NameOf(const std::type_info& type) const;
    // The required references of a live component that are still null, as
    // "'a', 'b'"; empty when all are set or the type is not registered.
    std::string UnsetRequiredReferences(const Component& component) const;

private:
    TypeInfo& Emplace(std::string_view name);
    TypeInfo* FindByType(const std::type_info& type);
    static void SetTypeName(Component& c, const char* name);
    std::vector<std::unique_ptr<TypeInfo>> _types;
    // The latest registration of each C++ type, for the check at every
    // component's creation (written only while registering).
    std::unordered_map<std::type_index, const TypeInfo*> _byType;
};

// Every record type the registered components and data assets use, described
// on first use (so `tidyrow types` can list them).
class RecordRegistry {
public:
    static RecordRegistry& Global();

    // R's description, made the first time it is asked for.
    template <DescribedRecord R>
    static const RecordInfo& Of() {
        static const RecordInfo& info = Global().Get(typeid(R), RecordName<R>(), &DescribeInto<R>);
        return info;
    }
    // Makes R known without describing it yet (a field of type R was added).
    template <DescribedRecord R>
    static void Note() {
        Global().Get(typeid(R), RecordName<R>(), &DescribeInto<R>, /*describe=*/false);
    }

    // Every known record, described, by name.
    std::vector<const RecordInfo*> All();
    // A known record by name (described), or null.
    const RecordInfo* Find(std::string_view name);

private:
    using Describer = void (*)(RecordInfo&);
    template <class R>
    static void DescribeInto(RecordInfo& info) {
        Fields<R> fields(info);
        R::Describe(fields);
    }
    const RecordInfo& Get(const std::type_info& type, std::string name, Describer describe,
                          bool describeNow = true);

    struct Entry {
        std::unique_ptr<RecordInfo> info;
        Describer describe = nullptr;
        bool described = false;
    };
    std::recursive_mutex _mutex;
    std::vector<Entry> _entries;
};

namespace detail {
template <DescribedRecord R>
struct RecordsOf<R> {
    static void Note() { RecordRegistry::Note<R>(); }
};
template <class M>
struct RecordsOf<std::vector<M>> {
    static void Note() { RecordsOf<M>::Note(); }
};
// The last name of a demangled C++ type: "a::B::C" gives "C".
std::string LastNameOf(const std::type_info& type);
}  // namespace detail

template <class R>
std::string RecordName() {
    if constexpr (requires { R::kRecordName; }) {
        return std::string(R::kRecordName);
    } else {
        return detail::LastNameOf(typeid(R));
    }
}

template <DescribedRecord R>
void FieldTraits<R>::Read(R& out, const Json& v, LoadContext& ctx) {
    const RecordInfo& info = RecordRegistry::Of<R>();
    if (!v.is_object()) return ctx.Error("expected an object with the fields of " + info.name);
    for (const auto& [key, value] : v.items()) {
        LoadContext::Step step(ctx, key);
        const FieldInfo* field = info.FindField(key);
        if (!field) {
            ctx.Error("unknown field '" + key + "' of " + info.name);
            continue;
        }
        field->readAt(&out, value, ctx);
    }
    for (const FieldInfo& field : info.fields) {
        if (!field.required) continue;
        auto it = v.find(field.name);
        if (it == v.end() || it->is_null())
            ctx.Error("missing required field '" + field.name + "' (" + field.typeName + ") of " +
                      info.name);
    }
}

template <DescribedRecord R>
Json FieldTraits<R>::Write(const R& v) {
    const RecordInfo& info = RecordRegistry::Of<R>();
    Json out = Json::object();
    for (const FieldInfo& field : info.fields)
        if (field.CanWrite()) out[field.name] = field.writeAt(&v);
    return out;
}

}  // namespace engine

// One line beside a component class, in its own .cpp and inside its namespace:
// registers it under its class name, as scene files write it.
#define TIDYROW_COMPONENT(Type)                                                          \
    static const ::engine::detail::StaticRegistration TIDYROW_UNIQUE(tidyrowComponent_)( \
        [] { ::engine::ComponentRegistry::Global().Declare<Type>(#Type); },              \
        [] { ::engine::ComponentRegistry::Global().DescribeFields<Type>(); })
