/*
 * Turns content paths into GL textures and remembers the outcome by path, failures included. Get
 * looks a path up and calls Load only the first time; Load resolves the file, decodes it and
 * uploads it with mipmaps. Init has to run before Get, because the one-argument Get hands out
 * _white as its fallback. The stb_image implementation is compiled in here with static linkage,
 * for PNG and JPEG only.
 */
#include "engine/render/textures.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine::render {

namespace {

GLuint MakeSolid(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char pixel[4] = {r, g, b, 255};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // sRGB like every picture, so the shader reads all textures the same way.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // A filter without mipmaps is required: only level 0 exists, and GL's default minifying filter
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

}  // namespace

TextureCache::~TextureCache() {
    // Deleting needs the GL context still current, so the cache must go before the context does.
    for (auto& [path, t] : _byPath)
        if (t) glDeleteTextures(1, &t);
    if (_white) glDeleteTextures(1, &_white);
    if (_grey) glDeleteTextures(1, &_grey);
}

void TextureCache::Init() {
    _white = MakeSolid(255, 255, 255);
    _grey = MakeSolid(128, 128, 128);
}

GLuint TextureCache::Get(std::string_view contentPath) {
    return Get(contentPath, _white);
}

GLuint TextureCache::Get(std::string_view contentPath, GLuint fallback) {
    if (contentPath.empty()) return fallback;
    _lookup.assign(contentPath);  // reuses its buffer: no allocation per frame
    auto it = _byPath.find(_lookup);
    // A failed Load stores 0 here, so later calls neither read the file nor log again.
    if (it == _byPath.end()) it = _byPath.emplace(_lookup, Load(_lookup)).first;
    // The fallback is chosen per call, not cached: one bad path can give white to one caller and
    // grey to another.
    return it->second ? it->second : fallback;
}

GLuint TextureCache::Load(const std::string& contentPath) {
    std::string whyNot;
    const auto file = _assets.Resolve(contentPath, whyNot);
    if (!file) {
        _log.Error("texture {}: {}", contentPath, whyNot);
        return 0;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds, which matches the GL_RGBA upload;
    // channels only receives the file's own count.
    unsigned char* pixels = stbi_load(file->string().c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        _log.Error("texture {}: cannot be read ({})", contentPath, stbi_failure_reason());
        return 0;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Pictures are authored as seen on screen; sRGB storage gives the shader linear values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

}  // namespace engine::render
