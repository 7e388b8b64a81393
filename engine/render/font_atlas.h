// Text glyphs for the widgets: the regular and bold fonts found through
// content/fonts.json and the system font folders, rasterised with stb_truetype
// at the exact pixel size they are drawn at (so text is crisp at any window
// size) into one atlas texture. Windowed build only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.h"

namespace engine {
class Assets;
class Log;
}  // namespace engine

namespace engine::render {

enum class FontStyle { Regular = 0, Bold = 1 };

struct Glyph {
    // Quad around the pen position in pixels, y up from the baseline.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;     // pixels to the next pen position
    bool visible = false;  // false for spaces and glyphs the atlas had no room for
};

// Where the fonts are looked for: the font files named in content/fonts.json
//   {"regular": ["DejaVuSans.ttf"], "bold": ["DejaVuSans-Bold.ttf"],
//    "folders": ["fonts", "/usr/share/fonts/truetype/dejavu"]}
// (plain file names are searched in the folders; names with a "/" are paths
// inside content/; relative folders are inside content/), then the usual
// system font folders. Without fonts.json the DejaVu Sans pair is looked for.
struct FontFiles {
    std::filesystem::path regular;  // empty when none was found
    std::filesystem::path bold;     // the regular one when no bold was found
};
FontFiles FindFontFiles(Assets& assets, Log& log);

class FontAtlas {
public:
    explicit FontAtlas(Log& log);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Reads the fonts and makes the atlas texture (needs a GL context). False,
    // with one logged error, when no font could be read: text is then not drawn.
    bool Init(const FontFiles& files);
    bool HasFont() const { return _fonts[0] != nullptr; }
    GLuint Texture() const { return _texture; }
    int AtlasSize() const { return kAtlasSize; }

    // Once per frame, before any glyph: empties the atlas if it ran full, so
    // the glyphs of this frame are rasterised afresh.
    void BeginFrame();

    // The glyph of `codepoint` at `pixelSize` (1..512), rasterised on first use.
    const Glyph& GetGlyph(FontStyle style, int pixelSize, uint32_t codepoint);
    // Extra advance between two codepoints, pixels.
    float Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const;
    // Distance from the baseline up to the top of tall letters, and down to the
    // bottom of descenders (positive), and from one baseline to the next.
    float Ascent(FontStyle style, int pixelSize) const;
    float Descent(FontStyle style, int pixelSize) const;
    float LineHeight(FontStyle style, int pixelSize) const;

private:
    static constexpr int kAtlasSize = 2048;
    struct Face;

    static std::unique_ptr<Face> ReadFace(const std::filesystem::path& file);
    const Face* FaceFor(FontStyle style) const;
    bool Place(int w, int h, int& x, int& y);
    void Clear();

    Log& _log;
    std::unique_ptr<Face> _fonts[2];
    GLuint _texture = 0;
    std::unordered_map<uint64_t, Glyph> _glyphs;
    std::vector<unsigned char> _scratch;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    bool _full = false;
};

}  // namespace engine::render
