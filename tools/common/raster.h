// What the picture tools (tools/logo, tools/icons) share: straight-alpha
// colours, shapes as signed distances in pixels (negative inside) turned into
// coverage, and a PNG written aside and renamed, so a build reading the folder
// never sees half a picture. Header only: each tool is one file of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

// The tool includes stb_image_write.h first, with its implementation.
#ifndef INCLUDE_STB_IMAGE_WRITE_H
#include <stb_image_write.h>
#endif

namespace raster {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline Rgba Hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

// `top` laid over `under` (straight alpha).
inline Rgba Over(Rgba under, Rgba top) {
    const float a = top.a + under.a * (1.0f - top.a);
    if (a <= 0.0f) return {};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1.0f - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// Coverage of a signed distance (pixels, negative inside), one pixel soft.
inline float Smooth(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

inline float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A four-pointed sparkle of radius `r`.
inline float Sparkle(float x, float y, float cx, float cy, float r) {
    const float dx = std::fabs(x - cx) / r, dy = std::fabs(y - cy) / r;
    const float d = std::pow(dx, 0.5f) + std::pow(dy, 0.5f);
    return (d - 1.0f) * r * 0.5f;
}

inline uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Writes `pixels` (width × height, rows from the top) as a PNG at `path`:
// written aside first and renamed over it. False when it cannot be written.
inline bool WritePng(const std::string& path, int width, int height,
                     const std::vector<Rgba>& pixels) {
    std::vector<uint8_t> bytes(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        bytes[i * 4 + 0] = Byte(pixels[i].r);
        bytes[i * 4 + 1] = Byte(pixels[i].g);
        bytes[i * 4 + 2] = Byte(pixels[i].b);
        bytes[i * 4 + 3] = Byte(pixels[i].a);
    }
    const std::string partial = path + "." + std::to_string(getpid()) + ".part";
    if (!stbi_write_png(partial.c_str(), width, height, 4, bytes.data(), width * 4)) return false;
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace raster
