/*
 * Turns the running game's scenes into JSON text that can be compared between runs. WriteDump
 * drives it: the interface is measured, the active and the kept scene are walked from their roots
 * down through child transforms, and the resulting tree is laid out as text and written to the
 * file. Floating-point values are rounded on the way in, and the ordered JSON type keeps keys as
 * inserted, so equal states give equal text.
 */
#include "app/scene_dump.h"

#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/graphics/camera.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/font_files.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/font_faces.h"
#include "engine/ui/ui_layout.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Four decimals: enough to tell poses apart, few enough that float noise
// (0.30000001) does not show and dumps of equal runs compare equal.
double Rounded(float v) {
    // Widened to double before scaling, so 0.3f becomes 3000.0001, then 3000, then a plain 0.3. A
    // tiny negative such as -0.00001 rounds to -0, which the next line turns into 0.
    const double r = std::round(static_cast<double>(v) * 1e4) / 1e4;
    return r == 0.0 ? 0.0 : r;  // no "-0"
}

Json Vector(engine::Vec3 v) {
    return Json::array({Rounded(v.x), Rounded(v.y), Rounded(v.z)});
}

Json EulerDegrees(engine::Vec3 degrees) {
    Json out = Json::array();
    for (int i = 0; i < 3; ++i) {
        // Rounding comes before the wrap: 359.99999 rounds to 360 and then becomes 0, so a turn
        // just short of full reads the same as none. The other way round it would be dumped as
        // 360.
        double d = Rounded(degrees[i]);
        if (d >= 360.0) d -= 360.0;
        out.push_back(d == 0.0 ? 0.0 : d);
    }
    return out;
}

std::string TypeNameOf(const engine::Component& component) {
    if (!component.TypeName().empty()) return std::string(component.TypeName());
    const std::type_info& type = typeid(component);
    if (std::string_view name = engine::ComponentRegistry::Global().NameOf(type); !name.empty())
        return std::string(name);
    // Components made in code and never registered: the C++ name is the best we have.
    int status = 0;
    // __cxa_demangle returns memory from malloc, so the pointer frees it with std::free and not
    // with delete. If it fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

// A field's value as the dump writes it: numbers rounded like poses, so equal
// runs give equal dumps.
Json DumpValue(const nlohmann::json& v) {
    // Narrowed to float first, so a field goes through the same rounding as a pose. Integers,
    // booleans, strings and null reach the last line unchanged.
    if (v.is_number_float()) return Rounded(v.get<float>());
    if (v.is_array()) {
        Json out = Json::array();
        for (const auto& item : v) out.push_back(DumpValue(item));
        return out;
    }
    if (v.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : v.items()) out[key] = DumpValue(item);
        return out;
    }
    return Json(v);
}

Json DumpComponent(const engine::Component& component) {
    Json out = Json::object();
    out["type"] = TypeNameOf(component);
    if (!component.Id().empty()) out["id"] = component.Id();
    out["enabled"] = component.Enabled();
    // Every field `tidyrow types` lists for the type, under the same name.
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    const engine::TypeInfo* info = registry.Describe(component);
    // May still find nothing; the component is then dumped with its type, id and enabled flag
    // alone.
    if (!info) info = registry.Find(registry.NameOf(typeid(component)));  // added in code
    if (!info) return out;
    // Fields and states share one object with "type", "id" and "enabled", and assignment goes by
    // name: a repeated name would replace the earlier value.
    for (const engine::FieldInfo& field : info->fields)
        if (field.CanWrite()) out[field.name] = DumpValue(field.write(component));
    // Then what the game worked out while it ran (`types` marks these "dump only").
    for (const engine::StateInfo& state : info->states)
        out[state.name] = DumpValue(state.write(component));
    return out;
}

// Pretty-printed, but a container of plain values stays on one line: poses
// and components read at a glance, and a grep finds an object's whole pose.
bool IsFlat(const Json& value) {
    // Looks one level down. A position [1, 2, 3] is flat, but an object with an empty "children"
    // array is not, since an empty array still counts as structured.
    if (!value.is_structured()) return true;
    for (const Json& item : value)
        if (item.is_structured()) return false;
    return true;
}

// Appends to `out` and starts without an indent, because the caller has already written it, or the
// key, on the current line. No newline follows the value either; DumpText adds the last one.
void Write(const Json& value, int depth, std::string& out) {
    // Game texts are not checked for UTF-8; a bad byte must not lose the dump.
    auto scalar = [](const Json& v) {
        return v.dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    if (!value.is_structured()) {
        out += scalar(value);
        return;
    }
    const bool object = value.is_object();
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    if (IsFlat(value)) {
        out += object ? "{" : "[";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            if (object) out += scalar(Json(it.key())) + ": ";
            out += scalar(*it);
        }
        out += object ? "}" : "]";
        return;
    }
    // Items stand one level deeper than the bracket that closes them: at depth 0 they get two
    // spaces and the closing bracket none.
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    out += object ? "{\n" : "[\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        out += indent;
        if (object) out += scalar(Json(it.key())) + ": ";
        Write(*it, depth + 1, out);
    }
    out += "\n" + std::string(static_cast<size_t>(depth) * 2, ' ') + (object ? "}" : "]");
}

}  // namespace

std::string DumpText(const Json& dump) {
    std::string out;
    Write(dump, 0, out);
    out += '\n';
    return out;
}

Json DumpObject(const engine::SceneObject& object) {
    const engine::Transform& transform = object.GetTransform();
    Json out = Json::object();
    out["id"] = object.Id();
    out["name"] = object.Name();
    out["activeSelf"] = object.ActiveSelf();
    out["activeInHierarchy"] = object.ActiveInHierarchy();
    out["position"] = Vector(transform.Position());
    out["rotation"] = EulerDegrees(transform.EulerAngles());
    out["scale"] = Vector(transform.LossyScale());
    Json components = Json::array();
    for (const auto& component : object.Components())
        components.push_back(DumpComponent(*component));
    out["components"] = std::move(components);
    Json children = Json::array();
    // Recurses through the whole subtree, inactive objects included; the two active flags tell
    // them apart.
    for (const engine::Transform* child : transform.Children())
        children.push_back(DumpObject(child->Object()));
    out["children"] = std::move(children);
    return out;
}

Json DumpScene(const engine::Scene& scene) {
    Json out = Json::object();
    out["name"] = scene.Name();
    out["buildIndex"] = scene.BuildIndex();
    Json objects = Json::array();
    for (const engine::SceneObject* root : scene.Roots()) objects.push_back(DumpObject(*root));
    out["objects"] = std::move(objects);
    return out;
}

Json DumpScenes(engine::Runtime& runtime) {
    Json out = Json::object();
    out["frame"] = runtime.GetTime().FrameCount();
    // Rounded to six decimals in double, because Rounded would narrow the time to float and keep
    // four: a frame of 1/60 s reads 0.016667.
    out["t"] = std::round(runtime.GetTime().Elapsed() * 1e6) / 1e6;
    out["activeScene"] = DumpScene(runtime.ActiveScene());
    out["keptScene"] = DumpScene(runtime.KeptScene());
    return out;
}

void MeasureInterface(engine::Runtime& runtime, int width, int height) {
    engine::FontFaces fonts;
    std::string error, warning;
    // Missing fonts cost a warning and not the dump: the measuring below goes ahead with what was
    // loaded.
    if (!fonts.Load(engine::FindFontFiles(runtime.Scenes().GetAssets(), runtime.GetLog()), error,
                    warning))
        runtime.GetLog().Warn("the dump cannot tell whether texts fit: {}", error);
    else if (!warning.empty())
        runtime.GetLog().Warn("{}", warning);
    engine::Scene* scenes[] = {&runtime.ActiveScene(), &runtime.KeptScene()};
    engine::MeasureInterface(scenes, engine::Camera::Main(runtime), width, height, fonts);
}

bool WriteDump(engine::Runtime& runtime, const std::filesystem::path& path, int width, int height,
               std::string& error) {
    // The screen size reaches the dump through this call alone, so it has to come before the
    // scenes are read.
    MeasureInterface(runtime, width, height);
    // The text is complete before the file is opened and truncated, so an exception while building
    // it leaves an earlier dump intact.
    const std::string text = DumpText(DumpScenes(runtime));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot open the dump file " + path.string();
        return false;
    }
    file << text;
    // Closing flushes the buffer, so a full disk may show only now; testing the stream before this
    // could miss it.
    file.close();
    if (!file) {
        error = "cannot write the dump file " + path.string();
        return false;
    }
    return true;
}

}  // namespace app
