// The windowed build's renderer: draws the live mesh renderers, lights, line
// renderers and particle bursts of a runtime (read from its GraphicsRegistry,
// never by searching the scene), then the canvases. Primitive meshes are made
// once and shared; renderers with the same material and mesh are drawn in one
// instanced call. A directional sun casts a soft shadow map, the scene's
// ambient colour is a sky light from above, spot and point lights add colour,
// and a gentle fog fades the distance into the background colour.
// Needs a current OpenGL 3.3 core context for everything but construction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/math.h"
#include "engine/render/ui_renderer.h"

namespace engine {
class Material;
class Runtime;
}  // namespace engine

namespace engine::render {

class FontAtlas;
class TextureCache;

class Renderer {
public:
    explicit Renderer(Runtime& runtime);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Shaders, meshes, the shadow map, fonts. False with `error` when the GL
    // context cannot run them.
    bool Init(std::string& error);

    // Draws the scene and its canvases into the default framebuffer of
    // `width` × `height` pixels; particles advance by `seconds` (0 while paused).
    // Overlays (joystick, pause panel) go through Ui() before EndFrame().
    void Render(int width, int height, float seconds);
    // Draws the queued interface; call once after Render and any overlays.
    void EndFrame();

    UiRenderer& Ui() { return *_ui; }

    // The picture last drawn, top row first, 3 bytes a pixel.
    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgb) const;

    // What the last frame drew (for benchmarks and the debug log).
    struct Stats {
        int meshRenderers = 0;   // instances drawn in the colour pass
        int culled = 0;          // live renderers outside the view
        int drawCalls = 0;
        int shadowCasters = 0;
        int particles = 0;
    };
    const Stats& LastStats() const { return _stats; }

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        float boundingRadius = 0.0f;
    };
    struct Instance {
        Mat4 model;
        Vec4 color;
        Vec4 extra;  // x: receives shadows
    };
    struct DrawItem {
        const Material* material;
        uint32_t instance;
        uint8_t mesh;
        bool transparent;
    };
    struct Batch {
        const Material* material;
        uint8_t mesh;
        bool transparent;
        uint32_t first, count;  // in the instance buffer
    };
    struct Particle {
        Vec3 position, velocity;
        Vec4 color;
        float size, age, lifetime, gravity;
    };
    struct SimpleVertex {
        Vec3 position;
        Vec4 color;
        Vec2 uv;
        float mode;  // 0 flat colour, 1 soft round particle
    };
    struct FrameView;

    bool BuildShaders(std::string& error);
    void BuildMeshes();
    void BuildShadowMap();
    void SetInstanceAttributes(uint32_t first) const;
    void CollectMeshes(const FrameView& view);
    void DrawShadows(const FrameView& view);
    void DrawOpaqueAndTransparent(const FrameView& view);
    void ApplyMaterial(const Material* material);
    void SimulateParticles(float seconds);
    void DrawLinesAndParticles(const FrameView& view);

    Runtime& _runtime;
    std::unique_ptr<TextureCache> _textures;
    std::unique_ptr<FontAtlas> _fonts;
    std::unique_ptr<UiRenderer> _ui;

    GLuint _standard = 0, _shadow = 0, _simple = 0;
    struct StandardUniforms {
        GLint viewProj, lightViewProj, normalOffset, matColor, mainTex, mainTiling, detailTex, detailTiling,
            detailScale, detailOn, shadowMap, shadowOn, shadowTexel, sunDir, sunColor, skyColor, groundColor,
            lightCount, lightPos, lightDir, lightColor, cameraPos, fogColor, fogRange;
    } _u{};
    GLint _uShadowViewProj = -1;
    GLint _uSimpleViewProj = -1, _uSimpleCamera = -1, _uSimpleFogColor = -1, _uSimpleFogRange = -1;

    std::array<Mesh, 7> _meshes{};
    GLuint _instanceVbo = 0;
    size_t _instanceCapacity = 0;
    GLuint _shadowFbo = 0, _shadowTexture = 0;
    int _shadowSize = 2048;
    GLuint _simpleVao = 0, _simpleVbo = 0;
    size_t _simpleCapacity = 0;

    // Per-frame lists, kept between frames so steady frames allocate nothing.
    std::vector<DrawItem> _items;
    std::vector<Instance> _unsorted;   // one per drawn or shadow-casting renderer, in registry order
    std::vector<Instance> _instances;  // as uploaded: batches in order, then the casters
    uint32_t _casterFirst = 0;
    std::vector<Batch> _batches;
    std::array<std::vector<uint32_t>, 7> _casters;
    std::vector<Particle> _particles;
    std::vector<SimpleVertex> _simpleVertices;
    Stats _stats;
    uint32_t _randomState = 0x9E3779B9u;  // the renderer's own: drawing must not move the game's random numbers
};

}  // namespace engine::render
