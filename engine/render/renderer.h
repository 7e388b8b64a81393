// The windowed build's renderer: draws the live mesh renderers, lights, line
// renderers and particle bursts of a runtime (read from its GraphicsRegistry,
// never by searching the scene), then the canvases. Primitive meshes are made
// once and shared; renderers with the same material and mesh part are drawn
// in one instanced call, solid ones front to back. A directional sun casts a
// shadow map, the scene's ambient colour is a sky light from above, spot and
// point lights add colour, and a gentle fog fades the distance into the
// background colour. How much of that a frame spends is the RenderQuality.
// Needs a current OpenGL 3.3 core context for everything but construction.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/graphics/render_quality.h"
#include "engine/render/gl.h"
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

    // What the following frames spend; may change between any two frames.
    void SetQuality(const RenderQuality& quality);
    const RenderQuality& Quality() const { return _quality; }

    // Draws the scene and its canvases into the default framebuffer of
    // `width` × `height` pixels; particles advance by `seconds` (0 while paused).
    // Overlays (joystick, pause panel) go through Ui() before EndFrame().
    void Render(int width, int height, float seconds);
    // Draws the queued interface; call once after Render and any overlays.
    void EndFrame();

    UiRenderer& Ui() { return *_ui; }

    // The picture last drawn, top row first, 3 bytes a pixel.
    bool ReadPixels(int width, int height, std::vector<uint8_t>& rgb) const;

    // Waits for the driver after each pass and notes its time in LastStats()
    // (benchmarks: it stops the driver overlapping passes, so frames get slower).
    void SetTimePasses(bool on) { _timePasses = on; }

    // What the last frame drew (for benchmarks and the debug log).
    struct Stats {
        int meshRenderers = 0;  // renderers drawn in the colour pass
        int culled = 0;         // live renderers outside the view
        int drawCalls = 0;
        int shadowCasters = 0;
        int particles = 0;
        int sceneWidth = 0, sceneHeight = 0;  // pixels the 3D picture was drawn at
        // With SetTimePasses: milliseconds of each pass, the driver's work included.
        double shadowMs = 0, opaqueMs = 0, effectsMs = 0, worldUiMs = 0, resolveMs = 0,
               interfaceMs = 0;
    };
    const Stats& LastStats() const { return _stats; }

private:
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        struct Range {
            GLsizei first = 0, count = 0;
        };
        std::array<Range, 2> parts{};
        int partCount = 1;
        float boundingRadius = 0.0f;
    };
    struct Instance {
        Mat4 model;
        Vec4 color;
        Vec4 extra;  // x: receives shadows
    };
    static constexpr uint8_t kWholeMesh = 0xFF;
    struct DrawItem {
        const Material* material;
        uint32_t instance;
        float order;  // solid: front to back; see-through: back to front
        uint8_t mesh;
        uint8_t part;   // kWholeMesh or a part index
        uint8_t layer;  // 0, or how many materials deep a layer over the last part lies
        bool transparent;
    };
    struct Batch {
        const Material* material;
        uint8_t mesh, part, layer;
        bool transparent;
        uint32_t first, count;  // in the instance buffer
        float order;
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

    // A variant of the standard program: the defines it was built with, as bits.
    enum VariantBit : unsigned {
        kVertexLit = 1,
        kShadows = 2,
        kSoftShadows = 4,
        kExtraLights = 8,
        kMainTexture = 16,
        kDetail = 32,
    };
    static constexpr unsigned kVariantCount = 64;
    struct StandardProgram {
        GLuint program = 0;
        bool failed = false;
        uint64_t frameSet = 0;  // the frame whose per-frame uniforms it holds
        GLint viewProj, shadowMatrix, normalOffset, matColor, mainTex, mainST, detailTex, detailST,
            detailScale, shadowMap, shadowTexel, sunDir, sunColor, skyColor, groundColor,
            lightCount, lightPos, lightDir, lightColor, cameraPos, fogColor, fogRange;
    };

    // Where the 3D picture is drawn when it cannot go straight to the window.
    struct Target {
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
    };

    bool BuildShaders(std::string& error);
    StandardProgram* Variant(unsigned bits);
    void BuildMeshes();
    void BuildShadowMap(int size);
    void EnsureTarget(Target& target, int width, int height, int samples, bool depth);
    static void FreeTarget(Target& target);
    void SetInstanceAttributes(uint32_t first) const;
    void CollectMeshes(const FrameView& view);
    void DrawShadows(const FrameView& view);
    void DrawOpaqueAndTransparent(const FrameView& view);
    unsigned MaterialBits(const Material* material) const;
    void SetFrameUniforms(StandardProgram& p, const FrameView& view);
    void ApplyMaterial(const StandardProgram& p, const Material* material);
    void SimulateParticles(float seconds);
    void DrawLinesAndParticles(const FrameView& view);
    double PassMilliseconds();

    Runtime& _runtime;
    RenderQuality _quality;
    std::unique_ptr<TextureCache> _textures;
    std::unique_ptr<FontAtlas> _fonts;
    std::unique_ptr<UiRenderer> _ui;

    std::array<StandardProgram, kVariantCount> _variants{};
    GLuint _shadow = 0, _simple = 0;
    GLint _uShadowViewProj = -1;
    GLint _uSimpleViewProj = -1, _uSimpleCamera = -1, _uSimpleFogColor = -1, _uSimpleFogRange = -1;
    uint64_t _frame = 0;
    bool _frameShadows = false, _frameExtraLights = false;  // what this frame's variants include

    std::array<Mesh, 7> _meshes{};
    GLuint _instanceVbo = 0;
    size_t _instanceCapacity = 0;
    GLuint _shadowFbo = 0, _shadowTexture = 0;
    int _shadowSize = 0;
    Target _sceneTarget, _resolveTarget;
    GLuint _simpleVao = 0, _simpleVbo = 0;
    size_t _simpleCapacity = 0;

    // Per-frame lists, kept between frames so steady frames allocate nothing.
    std::vector<DrawItem> _items;
    std::vector<Instance> _unsorted;  // one per drawn or shadow-casting renderer, in registry order
    std::vector<Instance> _instances;  // as uploaded: batches in order, then the casters
    uint32_t _casterFirst = 0;
    std::vector<Batch> _batches;
    std::array<std::vector<uint32_t>, 7> _casters;
    std::vector<Particle> _particles;
    std::vector<SimpleVertex> _simpleVertices;
    Stats _stats;
    bool _timePasses = false;
    double _passStart = 0.0;
    uint32_t _randomState =
        0x9E3779B9u;  // the renderer's own: drawing must not move the game's random numbers
};

}  // namespace engine::render
