// The interface's fonts as data: the regular and bold faces read from their
// files with stb_truetype, measured for text layout in every build and
// rasterised to bitmaps for the windowed build's glyph atlas. Headless runs
// read them only to tell the dump whether texts fit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/ui_layout.h"

namespace engine {

// The two font files; `bold` is the regular one when there is no bold.
struct FontFiles {
    std::filesystem::path regular;  // empty when none was found
    std::filesystem::path bold;
};

class FontFaces final : public TextMetrics {
public:
    FontFaces();
    ~FontFaces() override;
    FontFaces(const FontFaces&) = delete;
    FontFaces& operator=(const FontFaces&) = delete;

    // Reads the files. False with `error` when the regular one cannot be read
    // (nothing is then measured); a bold one that cannot be read leaves the
    // regular one for bold text, with `warning` set.
    bool Load(const FontFiles& files, std::string& error, std::string& warning);

    bool HasFont() const override { return _faces[0] != nullptr; }
    float Advance(FontStyle style, int pixelSize, uint32_t codepoint) override;
    float Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const override;
    float Ascent(FontStyle style, int pixelSize) const override;
    float Descent(FontStyle style, int pixelSize) const override;
    float LineHeight(FontStyle style, int pixelSize) const override;

    // The glyph's bitmap box at `pixelSize`, pixels round the pen position, y
    // down from the baseline; all 0 for a glyph with nothing to draw.
    void GlyphBox(FontStyle style, int pixelSize, uint32_t codepoint, int& x0, int& y0, int& x1,
                  int& y1) const;
    // Draws the glyph's coverage (0..255) into `out`, `width` × `height` bytes
    // as GlyphBox gave them.
    void Rasterize(FontStyle style, int pixelSize, uint32_t codepoint, unsigned char* out,
                   int width, int height) const;

private:
    struct Face;
    static std::unique_ptr<Face> ReadFace(const std::filesystem::path& file);
    const Face* FaceFor(FontStyle style) const;

    std::unique_ptr<Face> _faces[2];
};

}  // namespace engine
