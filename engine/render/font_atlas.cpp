/*
 * Rasterises each glyph on first use into one single-channel texture and remembers its quad and
 * texture coordinates. GetGlyph looks in the map first; on a miss Place finds a spot and the
 * pixels are uploaded there. When Place runs out of room it only sets _full, and BeginFrame does
 * the emptying, so coordinates handed out earlier in a frame stay valid until that frame is drawn.
 */
#include "engine/render/font_atlas.h"

#include <algorithm>
#include <string>

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine::render {

FontAtlas::FontAtlas(Log& log) : _log(log) {}

FontAtlas::~FontAtlas() {
    // Needs the GL context still current; _texture is 0 when Init did not get as far as making it.
    if (_texture) glDeleteTextures(1, &_texture);
}

bool FontAtlas::Init(const FontFiles& files) {
    std::string error, warning;
    if (!_faces.Load(files, error, warning)) {
        _log.Error("{}: text is not drawn", error);
        return false;
    }
    if (!warning.empty()) _log.Warn("{}", warning);

    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D, _texture);
    std::vector<unsigned char> zeros(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 zeros.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    _glyphs.reserve(1024);
    return true;
}

void FontAtlas::BeginFrame() {
    if (_full) Clear();
}

void FontAtlas::Clear() {
    // Old glyphs stay in the texture until overwritten; nothing points at them now.
    _glyphs.clear();
    _shelfX = _shelfY = _shelfHeight = 0;
    _full = false;
}

// Fills shelves left to right, each as tall as its tallest glyph. The one-pixel pad keeps linear
// filtering from mixing neighbours. With _shelfX at 2040, a glyph 10 wide needs 2051 > 2048 and
// starts a new shelf.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
    constexpr int kPad = 1;
    // Larger than the whole atlas: _full stays unset, since emptying would not help.
    if (w + kPad > kAtlasSize || h + kPad > kAtlasSize) return false;
    if (_shelfX + w + kPad > kAtlasSize) {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    if (_shelfY + h + kPad > kAtlasSize) {
        _full = true;
        return false;
    }
    x = _shelfX;
    y = _shelfY;
    _shelfX += w + kPad;
    _shelfHeight = std::max(_shelfHeight, h + kPad);
    return true;
}

const Glyph& FontAtlas::GetGlyph(FontStyle style, int pixelSize, uint32_t codepoint) {
    static const Glyph kNone{};
    if (!_faces.HasFont()) return kNone;
    // Clamped before the key is built, so sizes 600 and 512 share one entry. The key holds the
    // codepoint in bits 0 to 31, the size from bit 32 and the style in the top two, which leaves
    // room for four styles.
    pixelSize = std::clamp(pixelSize, 1, 512);
    const uint64_t key =
        (static_cast<uint64_t>(style) << 62) | (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

    Glyph g;
    // Set before any packing, so text measures the same when a glyph is blank or finds no room.
    g.advance = _faces.Advance(style, pixelSize, codepoint);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    _faces.GlyphBox(style, pixelSize, codepoint, x0, y0, x1, y1);
    const int w = x1 - x0, h = y1 - y0;
    int ax = 0, ay = 0;
    if (w > 0 && h > 0 && Place(w, h, ax, ay)) {
        _scratch.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        _faces.Rasterize(style, pixelSize, codepoint, _scratch.data(), w, h);
        glBindTexture(GL_TEXTURE_2D, _texture);
        // Rows are packed tightly; at GL's default alignment of 4, a glyph 5 wide would be read as
        // 8 bytes a row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, w, h, GL_RED, GL_UNSIGNED_BYTE, _scratch.data());
        // stb's box is y down from the baseline; ours is y up.
        g.x0 = static_cast<float>(x0);
        g.x1 = static_cast<float>(x1);
        // A box from y0 = -12 to y1 = 3 becomes a quad from -3 to 12.
        g.y0 = static_cast<float>(-y1);
        g.y1 = static_cast<float>(-y0);
        const float inv = 1.0f / kAtlasSize;
        g.u0 = static_cast<float>(ax) * inv;
        g.u1 = static_cast<float>(ax + w) * inv;
        g.v0 = static_cast<float>(ay + h) * inv;  // bottom of the quad
        g.v1 = static_cast<float>(ay) * inv;      // top of the quad
        g.visible = true;
    } else if (w > 0 && h > 0) {
        // No room this frame: drawn from the next frame, after the atlas is emptied.
        static Glyph pending;
        // Not put in the map, so the next request tries again. The one static is shared: the
        // reference holds only until another glyph finds no room.
        pending = g;
        return pending;
    }
    // Map references survive later insertions, so this one holds until Clear.
    return _glyphs.emplace(key, g).first->second;
}

}  // namespace engine::render
