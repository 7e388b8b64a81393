// Materials: how a surface looks, shared by every renderer that names the same
// file. A colour, an optional main texture, and named float and texture
// properties and keywords read by the standard shader. Loaded through Assets
// from JSON; a renderer can take a private copy to change at run time.
//
// The standard shader reads:
//   "_MainTex"               the main texture (the file's "texture"), × colour
//   "_MainTexTiling"         float, repeats of the main texture across the uvs (1)
//   "_DetailAlbedoMap"       texture, multiplied ×2 over the base while the
//                            keyword "_DETAIL_MULX2" is on
//   "_DetailAlbedoMapScale"  float, strength of the detail: 0 none, 1 full (1)
//   "_DetailTiling"          float, repeats of the detail texture (1)
// Colours are written as they should look on screen (sRGB), like picked colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/scene/problem.h"

namespace engine {

class Assets;

class Material {
public:
    static constexpr std::string_view kMainTexture = "_MainTex";
    static constexpr std::string_view kDetailTexture = "_DetailAlbedoMap";
    static constexpr std::string_view kDetailScale = "_DetailAlbedoMapScale";
    static constexpr std::string_view kDetailKeyword = "_DETAIL_MULX2";

    Color GetColor() const { return _color; }
    void SetColor(Color color);

    // Content path of the main texture; empty for none.
    const std::string& MainTexture() const { return _mainTexture; }

    // The named float, or `fallback` when the material has none by that name.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    bool HasFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);

    // Content path of a named texture ("_MainTex" is the main one); empty for none.
    const std::string& GetTexture(std::string_view name) const;
    // An empty path removes the texture.
    void SetTexture(std::string_view name, std::string contentPath);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& Keywords() const { return _keywords; }

    const std::vector<std::pair<std::string, float>>& Floats() const { return _floats; }
    const std::vector<std::pair<std::string, std::string>>& Textures() const { return _textures; }

    // Goes up with every change, so a renderer can tell an edited material.
    uint32_t Version() const { return _version; }

    // Reads a material from its JSON form:
    //   {"color": "#rrggbb" | [r,g,b(,a)], "texture": "path.png",
    //    "floats": {"name": number}, "textures": {"name": "path.png"},
    //    "keywords": ["NAME"]}
    // Texture paths must name files inside content/ (checked when `assets` is
    // given). False, with one problem per fault and `out` untouched, on bad data.
    static bool FromJson(const nlohmann::json& json, const std::string& file, const Assets* assets,
                         Material& out, Problems& problems);

    // The Assets loader: parses the file; null with problems when it is bad.
    static std::shared_ptr<Material> LoadAsset(const std::filesystem::path& file,
                                               const std::string& contentPath, Assets& assets,
                                               Problems& problems);

private:
    Color _color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string _mainTexture;
    std::vector<std::pair<std::string, float>> _floats;
    std::vector<std::pair<std::string, std::string>> _textures;
    std::vector<std::string> _keywords;
    uint32_t _version = 0;
};

}  // namespace engine
