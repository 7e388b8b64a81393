// Text glyphs for the widgets: the interface's fonts (engine/ui/font_faces.h,
// found through engine/scene/font_files.h) rasterised at the exact pixel size
// they are drawn at (so text is crisp at any window size) into one atlas
// texture. Windowed build only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.h"

#include "engine/ui/font_faces.h"

namespace engine {
class Log;
}  // namespace engine

namespace engine::render {

struct Glyph {
    // Quad around the pen position in pixels, y up from the baseline.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;     // pixels to the next pen position
    bool visible = false;  // false for spaces and glyphs the atlas had no room for
};

// Measures text as FontFaces does (the layout's metrics), from glyphs it keeps.
class FontAtlas final : public TextMetrics {
public:
    explicit FontAtlas(Log& log);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Reads the fonts and makes the atlas texture (needs a GL context). False,
    // with one logged error, when no font could be read: text is then not drawn.
    bool Init(const FontFiles& files);
    bool HasFont() const override { return _faces.HasFont(); }
    GLuint Texture() const { return _texture; }
    int AtlasSize() const { return kAtlasSize; }

    // Once per frame, before any glyph: empties the atlas if it ran full, so
    // the glyphs of this frame are rasterised afresh.
    void BeginFrame();

    // The glyph of `codepoint` at `pixelSize` (1..512), rasterised on first use.
    const Glyph& GetGlyph(FontStyle style, int pixelSize, uint32_t codepoint);

    float Advance(FontStyle style, int pixelSize, uint32_t codepoint) override {
        return GetGlyph(style, pixelSize, codepoint).advance;
    }
    float Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const override {
        return _faces.Kerning(style, pixelSize, left, right);
    }
    float Ascent(FontStyle style, int pixelSize) const override {
        return _faces.Ascent(style, pixelSize);
    }
    float Descent(FontStyle style, int pixelSize) const override {
        return _faces.Descent(style, pixelSize);
    }
    float LineHeight(FontStyle style, int pixelSize) const override {
        return _faces.LineHeight(style, pixelSize);
    }

private:
    static constexpr int kAtlasSize = 2048;

    bool Place(int w, int h, int& x, int& y);
    void Clear();

    Log& _log;
    FontFaces _faces;
    GLuint _texture = 0;
    std::unordered_map<uint64_t, Glyph> _glyphs;
    std::vector<unsigned char> _scratch;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    bool _full = false;
};

}  // namespace engine::render
