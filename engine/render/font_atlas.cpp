#include "engine/render/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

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

#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace engine::render {

// [SECTION] Finding the font files

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> SystemFontFolders() {
    std::vector<fs::path> folders = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                     "/usr/share/fonts/TTF", "/usr/share/fonts/truetype",
                                     "/usr/local/share/fonts"};
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        folders.push_back(fs::path(xdg) / "fonts");
    if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(fs::path(home) / ".local/share/fonts");
        folders.push_back(fs::path(home) / ".fonts");
    }
    folders.push_back("/Library/Fonts");
    folders.push_back("/System/Library/Fonts");
    return folders;
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A plain file name in the folders (and one level below /usr/share/fonts, where
// distributions keep a folder per family).
fs::path FindInFolders(const std::string& name, const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders)
        if (IsFile(folder / name)) return folder / name;
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts/truetype", "/usr/share/fonts"}) {
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && IsFile(it->path() / name)) return it->path() / name;
    }
    return {};
}

fs::path FindFont(const std::vector<std::string>& names, const std::vector<fs::path>& folders,
                  Assets& assets, Log& log) {
    for (const std::string& name : names) {
        if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
            // A path inside content/; never outside it.
            std::string whyNot;
            const auto file = assets.Resolve(name, whyNot);
            if (!file) {
                log.Error("fonts.json: font {}: {}", name, whyNot);
                continue;
            }
            if (IsFile(*file)) return *file;
            continue;
        }
        if (name.empty() || name == "." || name == "..") continue;
        if (fs::path found = FindInFolders(name, folders); !found.empty()) return found;
    }
    return {};
}

std::vector<std::string> ReadNames(const nlohmann::json& json, const char* key, Log& log) {
    std::vector<std::string> names;
    if (!json.contains(key)) return names;
    const auto& list = json[key];
    if (!list.is_array()) {
        log.Error("fonts.json: /{}: expected a list of font file names", key);
        return names;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].is_string()) {
            names.push_back(list[i].get<std::string>());
        } else {
            log.Error("fonts.json: /{}/{}: expected a font file name", key, i);
        }
    }
    return names;
}

}  // namespace

FontFiles FindFontFiles(Assets& assets, Log& log) {
    std::vector<std::string> regular, bold;
    std::vector<fs::path> folders;
    std::string noList;
    const fs::path listFile =
        assets.Resolve("fonts.json", noList).value_or(assets.ContentDir() / "fonts.json");
    if (IsFile(listFile)) {
        std::ifstream in(listFile);
        const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            log.Error("fonts.json: (file): not a JSON object; using the default fonts");
        } else {
            regular = ReadNames(json, "regular", log);
            bold = ReadNames(json, "bold", log);
            for (const std::string& folder : ReadNames(json, "folders", log)) {
                if (fs::path(folder).is_absolute()) {
                    folders.emplace_back(folder);
                    continue;
                }
                std::string whyNot;
                if (auto inside = assets.Resolve(folder, whyNot)) {
                    folders.push_back(*inside);
                } else {
                    log.Error("fonts.json: folder {}: {}", folder, whyNot);
                }
            }
        }
    }
    regular.push_back("DejaVuSans.ttf");
    bold.push_back("DejaVuSans-Bold.ttf");
    for (fs::path& f : SystemFontFolders()) folders.push_back(std::move(f));

    FontFiles files;
    files.regular = FindFont(regular, folders, assets, log);
    files.bold = FindFont(bold, folders, assets, log);
    if (files.bold.empty()) files.bold = files.regular;
    return files;
}

// [SECTION] The atlas

struct FontAtlas::Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float ScaleFor(int pixelSize) const {
        return stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    }
};

FontAtlas::FontAtlas(Log& log) : _log(log) {}

FontAtlas::~FontAtlas() {
    if (_texture) glDeleteTextures(1, &_texture);
}

std::unique_ptr<FontAtlas::Face> FontAtlas::ReadFace(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    auto face = std::make_unique<FontAtlas::Face>();
    face->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (face->data.empty()) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(face->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) return nullptr;
    return face;
}

const FontAtlas::Face* FontAtlas::FaceFor(FontStyle style) const {
    const auto& face = _fonts[static_cast<int>(style)];
    return face ? face.get() : _fonts[0].get();
}

bool FontAtlas::Init(const FontFiles& files) {
    if (files.regular.empty()) {
        _log.Error(
            "no font found (content/fonts.json and the system font folders): text is not drawn");
        return false;
    }
    _fonts[0] = ReadFace(files.regular);
    if (!_fonts[0]) {
        _log.Error("font {} cannot be read: text is not drawn", files.regular.string());
        return false;
    }
    _fonts[1] = files.bold == files.regular ? nullptr : ReadFace(files.bold);
    if (!_fonts[1] && files.bold != files.regular)
        _log.Warn("bold font {} cannot be read: using the regular one", files.bold.string());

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

bool FontAtlas::Place(int w, int h, int& x, int& y) {
    constexpr int kPad = 1;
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
    const Face* face = FaceFor(style);
    if (!face) return kNone;
    pixelSize = std::clamp(pixelSize, 1, 512);
    const uint64_t key =
        (static_cast<uint64_t>(style) << 62) | (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = _glyphs.find(key); it != _glyphs.end()) return it->second;

    const float scale = face->ScaleFor(pixelSize);
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face->info, static_cast<int>(codepoint), &advance, &bearing);
    Glyph g;
    g.advance = static_cast<float>(advance) * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&face->info, static_cast<int>(codepoint), scale, scale, &x0, &y0,
                                &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    int ax = 0, ay = 0;
    if (w > 0 && h > 0 && Place(w, h, ax, ay)) {
        _scratch.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        stbtt_MakeCodepointBitmap(&face->info, _scratch.data(), w, h, w, scale, scale,
                                  static_cast<int>(codepoint));
        glBindTexture(GL_TEXTURE_2D, _texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, w, h, GL_RED, GL_UNSIGNED_BYTE, _scratch.data());
        // stb's box is y down from the baseline; ours is y up.
        g.x0 = static_cast<float>(x0);
        g.x1 = static_cast<float>(x1);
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
        pending = g;
        return pending;
    }
    return _glyphs.emplace(key, g).first->second;
}

float FontAtlas::Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&face->info, static_cast<int>(left),
                                                            static_cast<int>(right))) *
           face->ScaleFor(std::clamp(pixelSize, 1, 512));
}

float FontAtlas::Ascent(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    return static_cast<float>(ascent) * face->ScaleFor(std::clamp(pixelSize, 1, 512));
}

float FontAtlas::Descent(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    return static_cast<float>(-descent) * face->ScaleFor(std::clamp(pixelSize, 1, 512));
}

float FontAtlas::LineHeight(FontStyle style, int pixelSize) const {
    const Face* face = FaceFor(style);
    if (!face) return 0.0f;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    return static_cast<float>(ascent - descent + gap) *
           face->ScaleFor(std::clamp(pixelSize, 1, 512));
}

}  // namespace engine::render
