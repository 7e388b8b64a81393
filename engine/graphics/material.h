// Materials: how a surface looks. A colour, named float and texture properties
// (each texture with a scale and an offset of its uvs) and keywords, read by
// the standard shader. A material file loads once through Assets; renderers
// share it (see MeshRenderer for what "shared" means at run time) or take a
// private copy. Properties are named by strings or by the ids PropertyToId
// makes of them, the same ids whichever way they were set.
//
// The standard shader reads:
//   "_MainTex"               the main texture (the file's "texture"), × colour
//   "_MainTexTiling"         float, repeats of the main texture across the uvs (1)
//   "_DetailAlbedoMap"       texture, multiplied ×2 over the base while the
//                            keyword "_DETAIL_MULX2" is on
//   "_DetailAlbedoMapScale"  float, strength of the detail: 0 none, 1 full (1)
//   "_DetailTiling"          float, repeats of the detail texture (1)
// A texture's own scale and offset apply on top of the tiling floats.
// Colours are written as they should look on screen (sRGB), like picked colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "engine/core/problem.h"

namespace engine {

class Assets;

class Material {
public:
    static constexpr std::string_view kMainTexture = "_MainTex";
    static constexpr std::string_view kMainTiling = "_MainTexTiling";
    static constexpr std::string_view kDetailTexture = "_DetailAlbedoMap";
    static constexpr std::string_view kDetailScale = "_DetailAlbedoMapScale";
    static constexpr std::string_view kDetailTiling = "_DetailTiling";
    static constexpr std::string_view kDetailKeyword = "_DETAIL_MULX2";

    // The id of a property name: the runtime's one name hash, so an id can be
    // worked out once (a class-wide constant) and used for every material.
    static int PropertyToId(std::string_view name);

    Color GetColor() const { return _color; }
    void SetColor(Color color);

    // Content path of the main texture; empty for none.
    const std::string& MainTexture() const { return GetTexture(MainTextureId()); }

    // The float, or `fallback` when the material has none by that name or id.
    float GetFloat(std::string_view name, float fallback = 0.0f) const {
        return GetFloat(PropertyToId(name), fallback);
    }
    float GetFloat(int id, float fallback = 0.0f) const;
    bool HasFloat(std::string_view name) const { return HasFloat(PropertyToId(name)); }
    bool HasFloat(int id) const;
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);

    // Content path of a texture ("_MainTex" is the main one); empty for none.
    const std::string& GetTexture(std::string_view name) const {
        return GetTexture(PropertyToId(name));
    }
    const std::string& GetTexture(int id) const;
    bool HasTexture(int id) const { return !GetTexture(id).empty(); }
    // A content path inside content/ (not checked here: a file that cannot be
    // read draws white and logs once). An empty path removes the texture.
    void SetTexture(std::string_view name, std::string contentPath);
    void SetTexture(int id, std::string contentPath);

    // How often a texture repeats across the uvs (1, 1) and where it starts
    // (0, 0). Kept when the texture itself is changed or removed.
    Vec2 GetTextureScale(std::string_view name) const {
        return GetTextureScale(PropertyToId(name));
    }
    Vec2 GetTextureScale(int id) const;
    void SetTextureScale(std::string_view name, Vec2 scale) {
        SetTextureScale(PropertyToId(name), scale, name);
    }
    void SetTextureScale(int id, Vec2 scale) { SetTextureScale(id, scale, {}); }
    Vec2 GetTextureOffset(std::string_view name) const {
        return GetTextureOffset(PropertyToId(name));
    }
    Vec2 GetTextureOffset(int id) const;
    void SetTextureOffset(std::string_view name, Vec2 offset) {
        SetTextureOffset(PropertyToId(name), offset, name);
    }
    void SetTextureOffset(int id, Vec2 offset) { SetTextureOffset(id, offset, {}); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& Keywords() const { return _keywords; }

    struct FloatProperty {
        int id = 0;
        std::string name;  // empty when it was only ever set by id
        float value = 0.0f;
    };
    struct TextureProperty {
        int id = 0;
        std::string name;
        std::string path;  // empty: no texture, only its scale and offset are set
        Vec2 scale{1.0f, 1.0f};
        Vec2 offset{0.0f, 0.0f};
    };
    const std::vector<FloatProperty>& Floats() const { return _floats; }
    // Only the properties that hold a texture.
    size_t TextureCount() const;
    const std::vector<TextureProperty>& TextureProperties() const { return _textures; }

    // Goes up with every change, so a renderer can tell an edited material.
    uint32_t Version() const { return _version; }

    // The ids of the properties the standard shader reads.
    static int MainTextureId();
    static int MainTilingId();
    static int DetailTextureId();
    static int DetailScaleId();
    static int DetailTilingId();

    // Reads a material from its JSON form:
    //   {"color": "#rrggbb" | a palette name | [r,g,b(,a)], "texture": "path.png",
    //    "floats": {"name": number},
    //    "textures": {"name": "path.png" | {"path": "path.png", "scale": [x, y], "offset": [x,
    //    y]}}, "keywords": ["NAME"]}
    // Texture paths must name files inside content/ (checked when `assets` is
    // given). False, with one problem per fault and `out` untouched, on bad data.
    static bool FromJson(const nlohmann::json& json, const std::string& file, Assets* assets,
                         Material& out, Problems& problems);

    // The Assets loader: parses the file; null with problems when it is bad.
    static std::shared_ptr<Material> LoadAsset(const std::filesystem::path& file,
                                               const std::string& contentPath, Assets& assets,
                                               Problems& problems);

private:
    FloatProperty* FindFloat(int id);
    const FloatProperty* FindFloat(int id) const;
    TextureProperty* FindTexture(int id);
    const TextureProperty* FindTexture(int id) const;
    TextureProperty& TextureSlot(int id, std::string_view name);
    void SetTextureScale(int id, Vec2 scale, std::string_view name);
    void SetTextureOffset(int id, Vec2 offset, std::string_view name);

    Color _color{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<FloatProperty> _floats;
    std::vector<TextureProperty> _textures;
    std::vector<std::string> _keywords;
    uint32_t _version = 0;
};

}  // namespace engine
