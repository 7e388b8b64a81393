#include "engine/graphics/material.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/scene/assets.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_file.h"

namespace engine {

namespace {

const std::string kNoTexture;

// Collects the problems of one value in the shape the field readers report them.
class MaterialReadContext : public LoadContext {
public:
    MaterialReadContext(const std::string& file, Problems& problems) : _file(file), _problems(problems) {}
    void At(std::string pointer) { _pointer = std::move(pointer); }
    void Error(std::string reason) override { _problems.push_back({_file, _pointer, std::move(reason)}); }
    void DeferObject(std::string, std::function<void(SceneObject&)>) override {
        Error("a material cannot refer to scene objects");
    }
    void DeferComponent(std::string, std::string_view, std::function<Component*(Component&)>,
                        std::function<void(Component*)>) override {
        Error("a material cannot refer to components");
    }
    // Material values are plain data; no reader asks for assets.
    Assets& GetAssets() override { return _noAssets; }
    const std::string& File() const override { return _file; }

private:
    Assets _noAssets{std::filesystem::path()};
    const std::string& _file;
    std::string _pointer;
    Problems& _problems;
};

// One step of a JSON pointer ("~" and "/" escaped as the pointer syntax wants).
std::string PointerOf(std::string_view key) { return "/" + PointerToken(key); }

// A texture path must stay inside content/ and name a file that is there.
void CheckTexturePath(const nlohmann::json& v, const std::string& pointer, const std::string& file,
                      const Assets* assets, Problems& problems, std::string& out) {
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
        std::error_code ec;
        if (!std::filesystem::is_regular_file(*resolved, ec)) {
            problems.push_back({file, pointer, "texture not found: " + path});
            return;
        }
    }
    out = path;
}

}  // namespace

void Material::SetColor(Color color) {
    _color = color;
    ++_version;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    for (const auto& [n, v] : _floats)
        if (n == name) return v;
    return fallback;
}

bool Material::HasFloat(std::string_view name) const {
    return std::any_of(_floats.begin(), _floats.end(), [&](const auto& f) { return f.first == name; });
}

void Material::SetFloat(std::string_view name, float value) {
    ++_version;
    for (auto& [n, v] : _floats) {
        if (n == name) {
            v = value;
            return;
        }
    }
    _floats.emplace_back(std::string(name), value);
}

const std::string& Material::GetTexture(std::string_view name) const {
    if (name == kMainTexture) return _mainTexture;
    for (const auto& [n, path] : _textures)
        if (n == name) return path;
    return kNoTexture;
}

void Material::SetTexture(std::string_view name, std::string contentPath) {
    ++_version;
    if (name == kMainTexture) {
        _mainTexture = std::move(contentPath);
        return;
    }
    auto it = std::find_if(_textures.begin(), _textures.end(), [&](const auto& t) { return t.first == name; });
    if (contentPath.empty()) {
        if (it != _textures.end()) _textures.erase(it);
    } else if (it != _textures.end()) {
        it->second = std::move(contentPath);
    } else {
        _textures.emplace_back(std::string(name), std::move(contentPath));
    }
}

void Material::EnableKeyword(std::string_view keyword) {
    if (IsKeywordEnabled(keyword)) return;
    _keywords.emplace_back(keyword);
    ++_version;
}

void Material::DisableKeyword(std::string_view keyword) {
    if (std::erase_if(_keywords, [&](const std::string& k) { return k == keyword; }) > 0) ++_version;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(_keywords.begin(), _keywords.end(), keyword) != _keywords.end();
}

bool Material::FromJson(const nlohmann::json& json, const std::string& file, const Assets* assets,
                        Material& out, Problems& problems) {
    const size_t before = problems.size();
    if (!json.is_object()) {
        problems.push_back({file, "", "a material is a JSON object"});
        return false;
    }
    Material m;
    MaterialReadContext ctx(file, problems);
    for (const auto& [key, value] : json.items()) {
        const std::string at = PointerOf(key);
        if (key == "color") {
            ctx.At(at);
            FieldTraits<Vec4>::Read(m._color, value, ctx);
        } else if (key == "texture") {
            CheckTexturePath(value, at, file, assets, problems, m._mainTexture);
        } else if (key == "floats") {
            if (!value.is_object()) {
                problems.push_back({file, at, "expected an object of name: number"});
                continue;
            }
            for (const auto& [name, v] : value.items()) {
                if (!v.is_number()) {
                    problems.push_back({file, at + PointerOf(name), "expected a number"});
                    continue;
                }
                m._floats.emplace_back(name, v.get<float>());
            }
        } else if (key == "textures") {
            if (!value.is_object()) {
                problems.push_back({file, at, "expected an object of name: texture path"});
                continue;
            }
            for (const auto& [name, v] : value.items()) {
                std::string path;
                CheckTexturePath(v, at + PointerOf(name), file, assets, problems, path);
                if (path.empty()) continue;
                if (name == kMainTexture) {
                    m._mainTexture = path;
                } else {
                    m._textures.emplace_back(name, path);
                }
            }
        } else if (key == "keywords") {
            if (!value.is_array()) {
                problems.push_back({file, at, "expected a list of keyword names"});
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_string() || value[i].get<std::string>().empty()) {
                    problems.push_back({file, at + "/" + std::to_string(i), "expected a keyword name"});
                    continue;
                }
                if (!m.IsKeywordEnabled(value[i].get<std::string>())) m._keywords.push_back(value[i].get<std::string>());
            }
        } else {
            problems.push_back(
                {file, at, "unknown material field (expected color, texture, floats, textures, keywords)"});
        }
    }
    if (problems.size() != before) return false;
    out = std::move(m);
    return true;
}

std::shared_ptr<Material> Material::LoadAsset(const std::filesystem::path& file, const std::string& contentPath,
                                              Assets& assets, Problems& problems) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problems.push_back({contentPath, "", "cannot open the material file"});
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        problems.push_back({contentPath, "", std::string("not valid JSON: ") + e.what()});
        return nullptr;
    }
    auto material = std::make_shared<Material>();
    if (!FromJson(json, contentPath, &assets, *material, problems)) return nullptr;
    return material;
}

}  // namespace engine
