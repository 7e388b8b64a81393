/*
 * Turns a quality level into render settings, converts levels to and from their names, and picks a
 * starting level from the GL driver's name. All functions are stateless.
 */
#include "engine/graphics/render_quality.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

RenderQuality RenderQuality::For(QualityLevel level) {
    // Starts from the struct's defaults, which are the High settings. That is why the High case
    // sets nothing, and why changing a default changes High.
    RenderQuality q;
    q.level = level;
    switch (level) {
        // Measured on a software rasteriser (docs/benchmarks.md): the shadow
        // map is the largest single cost, then multisampling, then pixel lighting.
        case QualityLevel::Low:
            q.shadows = false;
            q.shadowMapSize = 1024;
            q.softShadows = false;
            q.perPixelLighting = false;
            q.multisamples = 0;
            q.resolutionScale = 1.0f;
            break;
        case QualityLevel::Medium:
            q.shadows = true;
            q.shadowMapSize = 1024;
            q.softShadows = false;
            q.perPixelLighting = false;
            q.multisamples = 0;
            q.resolutionScale = 1.0f;
            break;
        case QualityLevel::High:
            break;
    }
    return q;
}

std::optional<QualityLevel> ParseQualityLevel(std::string_view name) {
    if (name == "low") return QualityLevel::Low;
    if (name == "medium") return QualityLevel::Medium;
    if (name == "high") return QualityLevel::High;
    return std::nullopt;
}

const char* QualityLevelName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return "low";
        case QualityLevel::Medium:
            return "medium";
        case QualityLevel::High:
            return "high";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "high";
}

bool IsSoftwareRenderer(std::string_view glRenderer) {
    // Works on a lowercase copy and looks for a part of the name, so "llvmpipe (LLVM)" and
    // "LLVMPIPE" both match.
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* name :
         {"llvmpipe", "softpipe", "software", "swrast", "swiftshader", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

QualityLevel DefaultQualityLevel(std::string_view glRenderer) {
    // An unrecognised or empty driver name counts as hardware and gets High.
    return IsSoftwareRenderer(glRenderer) ? QualityLevel::Low : QualityLevel::High;
}

}  // namespace engine
