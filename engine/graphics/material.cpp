/*
 * Stores a surface's colour, floats, textures and keywords, and builds materials from JSON files.
 * Floats and textures sit in vectors searched by id; the name overloads hash the name first, so
 * both ways reach the same entry. Edits made through the setters raise a version number that users
 * can compare. Loading goes from LoadAsset through ParseJson to FromJson, which fills a temporary
 * material, gathers problems as it goes and hands the result over only if it added none.
 */
#include "engine/graphics/material.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/animation/animator.h"
#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/parse_json.h"

namespace engine {

namespace {

// Lets GetTexture return a reference even when the property does not exist; a local string would
// be gone by the time the caller read it.
const std::string kNoTexture;
constexpr uintmax_t kMaxMaterialFileBytes = 1024 * 1024;

// Collects the problems of one value in the shape the field readers report them.
class MaterialReadContext : public LoadContext {
public:
    // Keeps references to the file name and the problem list, so both must outlive the context.
    // FromJson creates it on its own stack for one read.
    MaterialReadContext(const std::string& file, Assets* assets, Problems& problems)
        : _assets(assets), _file(file), _problems(problems) {}
    // Sets the place that later errors are reported at, so it has to be called before each value
    // is read.
    void At(std::string pointer) { _pointer = std::move(pointer); }
    void Error(std::string reason) override {
        _problems.push_back({_file, _pointer, std::move(reason)});
    }
    void DeferObject(std::string, std::function<void(SceneObject&)>) override {
        // Reported as a problem instead of being deferred, which makes FromJson reject the whole
        // material.
        Error("a material cannot refer to scene objects");
    }
    void DeferComponent(std::string, std::string_view, std::function<Component*(Component&)>,
                        std::function<void(Component*)>) override {
        Error("a material cannot refer to components");
    }
    // Colours may name the palette; a material read without content has none.
    Assets& GetAssets() override { return _assets ? *_assets : _noAssets; }
    const std::string& File() const override { return _file; }

private:
    Assets _noAssets{std::filesystem::path()};
    Assets* _assets;
    const std::string& _file;
    std::string _pointer;
    Problems& _problems;
};

// One step of a JSON pointer ("~" and "/" escaped as the pointer syntax wants).
std::string PointerOf(std::string_view key) {
    return "/" + PointerToken(key);
}

// A texture path must stay inside content/ and name a file that is there.
void CheckTexturePath(const nlohmann::json& v, const std::string& pointer, const std::string& file,
                      const Assets* assets, Problems& problems, std::string& out) {
    // The result is written only when every check passes, so callers start with an empty string
    // and take a still empty one to mean there is nothing to set. Without assets only the type is
    // checked.
    if (!v.is_string()) {
        problems.push_back({file, pointer, "expected a texture path (string)"});
        return;
    }
    const std::string path = v.get<std::string>();
    if (assets) {
        std::string whyNot;
        const auto resolved = assets->Resolve(path, whyNot);
        if (!resolved) {
            problems.push_back({file, pointer, whyNot});
            return;
        }
        // With an error code the check does not throw; a path that cannot be examined counts as
        // not found.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*resolved, ec)) {
            problems.push_back({file, pointer, "texture not found: " + path});
            return;
        }
    }
    out = path;
}

bool ReadFiniteFloat(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The range is tested while the value is still a double: 1e39 is finite there but beyond the
    // largest float, about 3.4e38, so it is refused before the cast.
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(d);
    return true;
}

bool ReadVec2(const nlohmann::json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2) return false;
    // If y is bad, x has already been written. The caller must go by the return value and not use
    // a half-read pair.
    return ReadFiniteFloat(v[0], out.x) && ReadFiniteFloat(v[1], out.y);
}

// "name": "path" or {"path": "path", "scale": [x, y], "offset": [x, y]}; a null
// or empty path is no texture (a scale or offset may still be given).
void ReadTextureEntry(Material& m, const std::string& name, const nlohmann::json& v,
                      const std::string& at, const std::string& file, const Assets* assets,
                      Problems& problems) {
    std::string path;
    if (v.is_string()) {
        if (v.get_ref<const std::string&>().empty()) return;
        CheckTexturePath(v, at, file, assets, problems, path);
        if (!path.empty()) m.SetTexture(name, std::move(path));
        return;
    }
    if (!v.is_object()) {
        problems.push_back(
            {file, at, "expected a texture path or {\"path\", \"scale\", \"offset\"}"});
        return;
    }
    // The values are gathered first and applied after the loop, so the order of the keys in the
    // file has no effect.
    Vec2 scale(1.0f), offset(0.0f);
    bool hasScale = false, hasOffset = false;
    for (const auto& [key, value] : v.items()) {
        const std::string where = at + PointerOf(key);
        if (key == "path") {
            if (value.is_null() ||
                (value.is_string() && value.get_ref<const std::string&>().empty()))
                continue;
            CheckTexturePath(value, where, file, assets, problems, path);
        } else if (key == "scale") {
            // The flag is set only by a successful read, so a malformed pair is reported and never
            // applied.
            if (!(hasScale = ReadVec2(value, scale)))
                problems.push_back({file, where, "expected [x, y]"});
        } else if (key == "offset") {
            if (!(hasOffset = ReadVec2(value, offset)))
                problems.push_back({file, where, "expected [x, y]"});
        } else {
            problems.push_back(
                {file, where, "unknown key of a texture (expected path, scale, offset)"});
        }
    }
    if (!path.empty()) m.SetTexture(name, std::move(path));
    // Works without a path too: an entry with only a scale creates a property that has no texture,
    // and a path set later uses that scale.
    if (hasScale) m.SetTextureScale(name, scale);
    if (hasOffset) m.SetTextureOffset(name, offset);
}

}  // namespace

int Material::PropertyToId(std::string_view name) {
    return Animator::StringToHash(name);
}

int Material::MainTextureId() {
    // Hashed once, on the first call, and then reused. Being local to the function, it does not
    // depend on the order in which other static objects are initialised.
    static const int id = PropertyToId(kMainTexture);
    return id;
}
int Material::MainTilingId() {
    static const int id = PropertyToId(kMainTiling);
    return id;
}
int Material::DetailTextureId() {
    static const int id = PropertyToId(kDetailTexture);
    return id;
}
int Material::DetailScaleId() {
    static const int id = PropertyToId(kDetailScale);
    return id;
}
int Material::DetailTilingId() {
    static const int id = PropertyToId(kDetailTiling);
    return id;
}

void Material::SetColor(Color color) {
    _color = color;
    // Counts as a change even when the colour is the same, since the old value is not compared.
    ++_version;
}

// [SECTION] Floats

Material::FloatProperty* Material::FindFloat(int id) {
    // The pointer leads into the vector, so it is good only until a float is added.
    for (FloatProperty& f : _floats)
        if (f.id == id) return &f;
    return nullptr;
}

const Material::FloatProperty* Material::FindFloat(int id) const {
    for (const FloatProperty& f : _floats)
        if (f.id == id) return &f;
    return nullptr;
}

float Material::GetFloat(int id, float fallback) const {
    const FloatProperty* f = FindFloat(id);
    return f ? f->value : fallback;
}

bool Material::HasFloat(int id) const {
    return FindFloat(id) != nullptr;
}

void Material::SetFloat(std::string_view name, float value) {
    const int id = PropertyToId(name);
    SetFloat(id, value);
    // The id overload has just updated or added this entry, so the search cannot return null. A
    // float first set by id gets its name here, and the version has gone up only once.
    FloatProperty* f = FindFloat(id);
    if (f->name.empty()) f->name = name;
}

void Material::SetFloat(int id, float value) {
    ++_version;
    if (FloatProperty* f = FindFloat(id)) {
        f->value = value;
        return;
    }
    // Only the id is known here, so the name stays empty until the float is set by name.
    _floats.push_back({id, {}, value});
}

// [SECTION] Textures

Material::TextureProperty* Material::FindTexture(int id) {
    for (TextureProperty& t : _textures)
        if (t.id == id) return &t;
    return nullptr;
}

const Material::TextureProperty* Material::FindTexture(int id) const {
    for (const TextureProperty& t : _textures)
        if (t.id == id) return &t;
    return nullptr;
}

Material::TextureProperty& Material::TextureSlot(int id, std::string_view name) {
    // Finds the property or adds one with no path, scale (1, 1) and offset (0, 0). The reference
    // is valid only until the texture list next grows or shrinks, so callers use it at once.
    TextureProperty* t = FindTexture(id);
    if (!t) {
        _textures.push_back({id, std::string(name), {}, {1.0f, 1.0f}, {0.0f, 0.0f}});
        t = &_textures.back();
    } else if (t->name.empty() && !name.empty()) {
        t->name = name;
    }
    return *t;
}

const std::string& Material::GetTexture(int id) const {
    const TextureProperty* t = FindTexture(id);
    return t ? t->path : kNoTexture;
}

void Material::SetTexture(std::string_view name, std::string contentPath) {
    const int id = PropertyToId(name);
    // Removing a texture that was never set must not create a property for it. The version still
    // goes up, as it does in the id overload.
    if (contentPath.empty() && !FindTexture(id)) {
        ++_version;
        return;
    }
    // Comes first so that the name is stored; the id overload then finds this entry, sets the path
    // and raises the version.
    TextureSlot(id, name);
    SetTexture(id, std::move(contentPath));
}

void Material::SetTexture(int id, std::string contentPath) {
    ++_version;
    TextureProperty* t = FindTexture(id);
    // Nothing to remove, so no empty entry is made.
    if (!t && contentPath.empty()) return;
    if (!t) t = &TextureSlot(id, {});
    // Clearing the path of a property with scale (2, 2) keeps the entry, and the next texture set
    // there repeats twice. With the default scale and offset the entry goes away.
    t->path = std::move(contentPath);
    // A property that holds nothing of its own is dropped.
    if (t->path.empty() && t->scale == Vec2(1.0f) && t->offset == Vec2(0.0f))
        std::erase_if(_textures, [id](const TextureProperty& p) { return p.id == id; });
}

size_t Material::TextureCount() const {
    // Entries that carry only a scale or an offset are left out, so this can be less than the size
    // of TextureProperties().
    return static_cast<size_t>(
        std::count_if(_textures.begin(), _textures.end(),
                      [](const TextureProperty& t) { return !t.path.empty(); }));
}

Vec2 Material::GetTextureScale(int id) const {
    const TextureProperty* t = FindTexture(id);
    return t ? t->scale : Vec2(1.0f);
}

Vec2 Material::GetTextureOffset(int id) const {
    const TextureProperty* t = FindTexture(id);
    return t ? t->offset : Vec2(0.0f);
}

void Material::SetTextureScale(int id, Vec2 scale, std::string_view name) {
    ++_version;
    // Adds the property if it is new, so a scale may be set before its texture.
    TextureSlot(id, name).scale = scale;
}

void Material::SetTextureOffset(int id, Vec2 offset, std::string_view name) {
    ++_version;
    TextureSlot(id, name).offset = offset;
}

// [SECTION] Keywords

void Material::EnableKeyword(std::string_view keyword) {
    // Keeps the list free of duplicates and leaves the version alone when nothing changes, unlike
    // the float and texture setters.
    if (IsKeywordEnabled(keyword)) return;
    _keywords.emplace_back(keyword);
    ++_version;
}

void Material::DisableKeyword(std::string_view keyword) {
    // The version goes up only if the keyword was really on.
    if (std::erase_if(_keywords, [&](const std::string& k) { return k == keyword; }) > 0)
        ++_version;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

// [SECTION] Files

bool Material::FromJson(const nlohmann::json& json, const std::string& file, Assets* assets,
                        Material& out, Problems& problems) {
    // The list may already hold problems from other files, so success means that none were added
    // here, not that the list is empty.
    const size_t before = problems.size();
    if (!json.is_object()) {
        problems.push_back({file, "", "a material is a JSON object"});
        return false;
    }
    Material m;
    MaterialReadContext ctx(file, assets, problems);
    for (const auto& [key, value] : json.items()) {
        const std::string at = PointerOf(key);
        if (key == "color") {
            ctx.At(at);
            // The reader reports a bad colour through the context instead of returning a result,
            // and the count at the end catches it.
            FieldTraits<Vec4>::Read(m._color, value, ctx);
        } else if (key == "texture") {
            std::string path;
            CheckTexturePath(value, at, file, assets, problems, path);
            // Stored under the same property as a "_MainTex" entry in "textures". The JSON object
            // iterates in key order, so "textures" comes later and its path wins if both are
            // given.
            if (!path.empty()) m.SetTexture(kMainTexture, std::move(path));
        } else if (key == "floats") {
            if (!value.is_object()) {
                problems.push_back({file, at, "expected an object of name: number"});
                continue;
            }
            for (const auto& [name, v] : value.items()) {
                float number = 0.0f;
                if (!ReadFiniteFloat(v, number)) {
                    problems.push_back({file, at + PointerOf(name),
                                        "expected a number (finite, within float range)"});
                    // Skips only this entry, so one load reports every bad number in the file.
                    continue;
                }
                m.SetFloat(name, number);
            }
        } else if (key == "textures") {
            if (!value.is_object()) {
                problems.push_back(
                    {file, at,
                     "expected an object of name: texture path or {path, scale, offset}"});
                continue;
            }
            for (const auto& [name, v] : value.items())
                ReadTextureEntry(m, name, v, at + PointerOf(name), file, assets, problems);
        } else if (key == "keywords") {
            if (!value.is_array()) {
                problems.push_back({file, at, "expected a list of keyword names"});
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) {
                // The type is tested first because get<std::string>() throws on a value that is
                // not a string.
                if (!value[i].is_string() || value[i].get<std::string>().empty()) {
                    problems.push_back(
                        {file, at + "/" + std::to_string(i), "expected a keyword name"});
                    continue;
                }
                // A repeated keyword is dropped without a problem: ["A", "A"] enables A once.
                if (!m.IsKeywordEnabled(value[i].get<std::string>()))
                    m._keywords.push_back(value[i].get<std::string>());
            }
        } else {
            problems.push_back(
                {file, at,
                 "unknown material field (expected color, texture, floats, textures, keywords)"});
        }
    }
    // Until this check passes only the temporary has been changed, so the caller's material
    // survives a bad file intact.
    if (problems.size() != before) return false;
    out = std::move(m);
    return true;
}

std::shared_ptr<Material> Material::LoadAsset(const std::filesystem::path& file,
                                              const std::string& contentPath, Assets& assets,
                                              Problems& problems) {
    // Only a plain file of a sensible size: a pipe or a device would block or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        problems.push_back({contentPath, "", "not a regular file"});
        return nullptr;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxMaterialFileBytes) {
        problems.push_back({contentPath, "",
                            "the material file is larger than " +
                                std::to_string(kMaxMaterialFileBytes / 1024) + " KB"});
        return nullptr;
    }
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problems.push_back({contentPath, "", "cannot open the material file"});
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json json;
    if (!ParseJson(text.str(), contentPath, json, problems)) return nullptr;
    auto material = std::make_shared<Material>();
    // Assets are passed on, so each texture path is also checked against the files on disk. If one
    // is missing, the whole material fails to load.
    if (!FromJson(json, contentPath, &assets, *material, problems)) return nullptr;
    return material;
}

}  // namespace engine
