// The one place the two GL flavours differ. The desktop draws with OpenGL 3.3
// core (loaded through libepoxy), the browser with OpenGL ES 3.0 (WebGL 2,
// emscripten's own headers). Every shader is written once, in the language
// both share; kShaderHeader says which one the driver reads. Windowed build only.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define TIDYROW_GLES 1
#else
#include <epoxy/gl.h>
#define TIDYROW_GLES 0
#endif

namespace engine::render {

#if TIDYROW_GLES
// ES has no default precision for floats in fragment shaders nor for shadow
// samplers; highp everywhere keeps the two pictures the same.
inline constexpr const char* kShaderHeader =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DShadow;\n";
// ES resolves a multisampled picture only into a target of the same format,
// and the window's may differ (WebGL's has none of its own to match).
inline constexpr bool kResolveBeforeWindow = true;
#else
inline constexpr const char* kShaderHeader = "#version 330 core\n";
inline constexpr bool kResolveBeforeWindow = false;
#endif

}  // namespace engine::render
