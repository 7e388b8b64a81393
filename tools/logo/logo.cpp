// tidyrow_logo: draws the game's logo (the name in round, warm letters on a
// badge, with a few sparkles of a freshly tidied plot) into a PNG the loading
// screen shows. Run by the build: tidyrow_logo FONT.ttf OUTPUT.png. The
// picture is the same, byte for byte, on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "common/raster.h"

namespace {

using raster::Hex;
using raster::Over;
using raster::Rgba;
using raster::RoundedBox;
using raster::Smooth;
using raster::Sparkle;

constexpr int kWidth = 960;
constexpr int kHeight = 420;

// The name's coverage, 0..1 per pixel, centred at (cx, baseline).
std::vector<float> Letters(const std::vector<unsigned char>& font, const char* text, float px,
                           float cx, float baseline) {
    std::vector<float> cover(kWidth * kHeight, 0.0f);
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, font.data(), stbtt_GetFontOffsetForIndex(font.data(), 0)))
        return cover;
    const float scale = stbtt_ScaleForPixelHeight(&info, px);
    float width = 0.0f;
    for (const char* c = text; *c; ++c) {
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, *c, &advance, &lsb);
        width += advance * scale;
        if (c[1]) width += stbtt_GetCodepointKernAdvance(&info, c[0], c[1]) * scale;
    }
    float pen = cx - width / 2.0f;
    int index = 0;
    for (const char* c = text; *c; ++c, ++index) {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* bitmap =
            stbtt_GetCodepointBitmap(&info, scale, scale, *c, &w, &h, &xoff, &yoff);
        // Letters bob a little, as if they were tidied into a row by hand.
        const float bob = 8.0f * std::sin(index * 1.7f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int X = static_cast<int>(std::lround(pen)) + xoff + x;
                const int Y = static_cast<int>(std::lround(baseline + bob)) + yoff + y;
                if (X < 0 || Y < 0 || X >= kWidth || Y >= kHeight) continue;
                float& v = cover[Y * kWidth + X];
                v = std::max(v, bitmap[y * w + x] / 255.0f);
            }
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, *c, &advance, &lsb);
        pen += advance * scale;
        if (c[1]) pen += stbtt_GetCodepointKernAdvance(&info, c[0], c[1]) * scale;
    }
    return cover;
}

// The coverage grown by `radius` pixels (a round pen around the letters).
std::vector<float> Grow(const std::vector<float>& cover, int radius) {
    std::vector<float> out(cover.size(), 0.0f);
    std::vector<std::pair<int, int>> disk;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) disk.emplace_back(dx, dy);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (cover[y * kWidth + x] <= 0.0f) continue;
            const float v = cover[y * kWidth + x];
            for (auto [dx, dy] : disk) {
                const int X = x + dx, Y = y + dy;
                if (X < 0 || Y < 0 || X >= kWidth || Y >= kHeight) continue;
                float& o = out[Y * kWidth + X];
                o = std::max(o, v);
            }
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tidyrow_logo FONT.ttf OUTPUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (font.empty()) {
        std::fprintf(stderr, "tidyrow_logo: cannot read the font %s\n", argv[1]);
        return 1;
    }
    const std::vector<float> fill = Letters(font, "Tidyrow", 190.0f, kWidth / 2.0f, 268.0f);
    const std::vector<float> outline = Grow(fill, 11);
    const std::vector<float> shadow = Grow(fill, 13);

    std::vector<Rgba> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            Rgba c;
            // The badge: a cream card with a grass-green rim and a deeper green lawn below.
            const float card = RoundedBox(fx, fy, kWidth / 2.0f, kHeight / 2.0f, 455, 190, 70);
            c = Over(c, Hex(0x2f8f46, Smooth(card)));
            const float inner = RoundedBox(fx, fy, kWidth / 2.0f, kHeight / 2.0f, 437, 172, 54);
            const float t = fy / kHeight;
            Rgba cream = Hex(0xfff6d8);
            cream.g -= 0.06f * t;
            cream.b -= 0.12f * t;
            c = Over(c, Rgba{cream.r, cream.g, cream.b, Smooth(inner)});
            const float lawn = std::max(inner, -(fy - 318.0f - 10.0f * std::sin(fx / 55.0f)));
            c = Over(c, Hex(0x6cc24a, Smooth(lawn)));
            // The letters: a soft shadow, a dark rim, warm yellow to orange inside.
            const int sx = std::max(0, x - 6), sy = std::max(0, y - 9);
            c = Over(c, Hex(0x1c3b24, 0.35f * shadow[sy * kWidth + sx]));
            c = Over(c, Hex(0x24512f, outline[y * kWidth + x]));
            const float k = std::clamp((fy - 120.0f) / 170.0f, 0.0f, 1.0f);
            Rgba letter{1.0f, 0.86f - 0.24f * k, 0.38f - 0.2f * k, fill[y * kWidth + x]};
            c = Over(c, letter);
            // A shine across the top of the letters.
            if (fy < 190.0f) c = Over(c, Rgba{1, 1, 1, 0.25f * fill[y * kWidth + x]});
            // Sparkles of a plot just cleaned.
            constexpr float kSparkles[4][3] = {{120.0f, 92.0f, 30.0f},
                                               {842.0f, 104.0f, 24.0f},
                                               {790.0f, 60.0f, 13.0f},
                                               {176.0f, 54.0f, 12.0f}};
            for (const auto& s : kSparkles)
                c = Over(c, Hex(0xffd54a, Smooth(Sparkle(fx, fy, s[0], s[1], s[2]))));
            pixels[y * kWidth + x] = c;
        }
    if (!raster::WritePng(argv[2], kWidth, kHeight, pixels)) {
        std::fprintf(stderr, "tidyrow_logo: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
