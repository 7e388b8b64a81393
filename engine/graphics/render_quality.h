// How much the renderer spends on a frame: shadows, their softness, smoothed
// edges (multisampling), lighting per pixel or per vertex, and the share of
// the window's pixels the 3D picture is drawn at (the interface always gets
// every pixel). Three levels:
//   low     no shadows, lit at the vertices, no smoothing
//   medium  hard shadows (1024 texels), lit at the vertices, no smoothing
//   high    soft shadows (2048), lit per pixel, 4× multisampling
// The default is chosen from the GL driver, so a machine without a GPU (a
// software rasteriser) starts at a level it can hold. Data only: the windowed
// renderer reads it.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class QualityLevel { Low, Medium, High };

struct RenderQuality {
    QualityLevel level = QualityLevel::High;
    bool shadows = true;       // the sun's shadow map (a scene's light must also ask for shadows)
    int shadowMapSize = 2048;  // texels a side
    bool softShadows = true;   // nine filtered taps; otherwise one
    bool perPixelLighting =
        true;              // otherwise lit at the vertices, shadows and textures still per pixel
    int multisamples = 4;  // 0 (none) or a power of two
    float resolutionScale = 1.0f;  // 0.5..1 of the window's pixels a side for the 3D picture

    // The settings of a level.
    static RenderQuality For(QualityLevel level);
};

// "low", "medium", "high"; nullopt for anything else.
std::optional<QualityLevel> ParseQualityLevel(std::string_view name);
const char* QualityLevelName(QualityLevel level);

// Whether a GL_RENDERER string names a software rasteriser (no GPU).
bool IsSoftwareRenderer(std::string_view glRenderer);
// What a machine with that driver can hold: low for software rasterisers, high otherwise.
QualityLevel DefaultQualityLevel(std::string_view glRenderer);

}  // namespace engine
