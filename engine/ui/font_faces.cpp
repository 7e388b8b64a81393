/*
 * Loads up to two font faces into memory and answers measuring and drawing requests from them
 * through stb_truetype. Every request picks a face by style, falls back to the regular one, and
 * turns the font's own units into pixels with a scale worked out from the pixel size. Load has to
 * succeed first; without a face, measures are 0 and drawing does nothing. Nothing is cached here,
 * so each call asks the font again.
 */
#include "engine/ui/font_faces.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

struct FontFaces::Face {
    // stb_truetype keeps a pointer into these bytes inside info, so they must stay unchanged and
    // live as long as info is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, gap = 0;  // font units
    float ScaleFor(int pixelSize) const {
        // The scale makes ascent minus descent span pixelSize: with ascent 1900 and descent -500,
        // size 24 gives 24 / 2400 = 0.01.
        return stbtt_ScaleForPixelHeight(&info, static_cast<float>(std::clamp(pixelSize, 1, 512)));
    }
};

std::unique_ptr<FontFaces::Face> FontFaces::ReadFace(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto face = std::make_unique<FontFaces::Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->data.empty()) return nullptr;
    // Index 0 takes the first font of a collection file; a negative offset means the data holds no
    // such font.
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) return nullptr;
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->gap);
    return face;
}

// Defaulted here, where Face is complete, because destroying the unique_ptr members needs its full
// definition.
FontFaces::FontFaces() = default;
FontFaces::~FontFaces() = default;

bool FontFaces::Load(const FontFiles& files, std::string& error, std::string& warning) {
    // Both faces go first, so a failed load leaves no old font behind.
    _faces[0].reset();
    _faces[1].reset();
    if (files.regular.empty()) {
        error = "no font found (content/fonts.json and the system font folders)";
        return false;
    }
    _faces[0] = ReadFace(files.regular);
    if (!_faces[0]) {
        error = "font " + files.regular.string() + " cannot be read";
        return false;
    }
    // When both paths are the same the second slot stays empty and FaceFor supplies the regular
    // face, which avoids holding the file twice.
    if (!files.bold.empty() && files.bold != files.regular) {
        _faces[1] = ReadFace(files.bold);
        if (!_faces[1])
            warning = "bold font " + files.bold.string() + " cannot be read: using the regular one";
    }
    return true;
}

const FontFaces::Face* FontFaces::FaceFor(FontStyle style) const {
    // The style's value is the array index, so it has to be 0 or 1.
    const auto& face = _faces[static_cast<int>(style)];
    return face ? face.get() : _faces[0].get();
}

float FontFaces::Advance(FontStyle style, int pixelSize, uint32_t codepoint) {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face->info, static_cast<int>(codepoint), &advance, &bearing);
    return static_cast<float>(advance) * face->ScaleFor(pixelSize);
}

float FontFaces::Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&face->info, static_cast<int>(left),
                                                            static_cast<int>(right))) *
           face->ScaleFor(pixelSize);
}

float FontFaces::Ascent(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    return face ? static_cast<float>(face->ascent) * face->ScaleFor(pixelSize) : 0.0f;
}

float FontFaces::Descent(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    // Fonts store descent as a negative height below the baseline; the sign is turned to give a
    // positive distance.
    return face ? static_cast<float>(-face->descent) * face->ScaleFor(pixelSize) : 0.0f;
}

float FontFaces::LineHeight(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    return face ? static_cast<float>(face->ascent - face->descent + face->gap) *
                      face->ScaleFor(pixelSize)
                : 0.0f;
}

void FontFaces::GlyphBox(FontStyle style, int pixelSize, uint32_t codepoint, int& x0, int& y0,
                         int& x1, int& y1) const {
    x0 = y0 = x1 = y1 = 0;
    const Face* face = FaceFor(style);
    if (!face) return;
    const float scale = face->ScaleFor(pixelSize);
    stbtt_GetCodepointBitmapBox(&face->info, static_cast<int>(codepoint), scale, scale, &x0, &y0,
                                &x1, &y1);
}

void FontFaces::Rasterize(FontStyle style, int pixelSize, uint32_t codepoint, unsigned char* out,
                          int width, int height) const {
    const Face* face = FaceFor(style);
    if (!face || width <= 0 || height <= 0) return;
    const float scale = face->ScaleFor(pixelSize);
    // The width is also passed as the stride, so rows are packed without gaps and out needs width
    // times height bytes.
    stbtt_MakeCodepointBitmap(&face->info, out, width, height, width, scale, scale,
                              static_cast<int>(codepoint));
}

}  // namespace engine
