// Textures by content path, decoded with stb_image and uploaded once. A file
// that is missing or cannot be decoded logs one error and draws as white, so a
// bad picture never stops the game. Windowed build only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/render/gl.h"

namespace engine {
class Assets;
class Log;
}  // namespace engine

namespace engine::render {

class TextureCache {
public:
    TextureCache(Assets& assets, Log& log) : _assets(assets), _log(log) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Makes the fallback textures; needs a current GL context.
    void Init();
    // The texture for a content path (repeating, mip-mapped, colours as sRGB);
    // White() for an empty path or a file that cannot be had.
    GLuint Get(std::string_view contentPath);
    // The same, with `fallback` for an empty path or a file that cannot be had
    // (a detail layer falls back to NeutralGrey(), which changes nothing).
    GLuint Get(std::string_view contentPath, GLuint fallback);
    GLuint White() const { return _white; }
    // Mid grey: a detail texture that changes nothing.
    GLuint NeutralGrey() const { return _grey; }

private:
    GLuint Load(const std::string& contentPath);

    Assets& _assets;
    Log& _log;
    GLuint _white = 0;
    GLuint _grey = 0;
    std::unordered_map<std::string, GLuint> _byPath;  // 0 caches a failure
    std::string _lookup;
};

}  // namespace engine::render
