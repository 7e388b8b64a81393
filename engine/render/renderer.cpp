/*
 * Draws one frame of the active scene with OpenGL: a sun shadow map, instanced meshes, lines and
 * particles, then the interface. Render gathers the camera and lights into a FrameView,
 * CollectMeshes turns the renderers into sorted batches and one shared instance buffer, and the
 * draw passes read both. Surface programs are built per set of features by Variant, kept, and
 * given their per-frame values once a frame. Init has to succeed before Render, and EndFrame
 * closes the interface work Render began. With smoothing or a reduced resolution the 3D picture is
 * drawn off-screen and copied to the window before the screen canvases go on top.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_registry.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_burst.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_util.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/shaders.h"
#include "engine/render/textures.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/font_files.h"
#include "engine/scene/scene_manager.h"

namespace engine::render {

namespace {

// Sizes the light arrays in FrameView; once eight extra lights are taken, the rest of the
// registry's list is ignored for that frame.
constexpr int kMaxExtraLights = 8;
// One limit for all bursts together. SimulateParticles stops adding at it, so the storage reserved
// in Init is enough.
constexpr size_t kMaxParticles = 4096;
constexpr float kShadowDistanceMetres = 60.0f;
constexpr float kShadowBackMetres =
    40.0f;  // casters behind the shadowed area still throw shadows into it
// Shortened to the far clip distance when that is nearer, so the fog has reached its end before
// geometry is cut off.
constexpr float kFogEndMetres = 180.0f;
constexpr float kFogMax = 0.65f;

// Approximates the screen-to-linear curve with a plain power, so 0.5 becomes about 0.218. Negative
// components are raised to 0 first, because pow of a negative base is undefined.
Vec3 ToLinear(Vec3 c) {
    return glm::pow(glm::max(c, Vec3(0.0f)), Vec3(2.2f));
}

// The six planes of a view-projection, as (normal, distance) with the inside positive.
std::array<Vec4, 6> FrustumPlanes(const Mat4& m) {
    // GLM indexes column first, so m[column][row] has to be gathered across the columns to get a
    // row. A point is inside when -w <= x, y, z <= w in clip space; row3 + row0, for instance, is
    // the test w + x >= 0.
    const Vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    std::array<Vec4, 6> planes = {row3 + row0, row3 - row0, row3 + row1,
                                  row3 - row1, row3 + row2, row3 - row2};
    // With a normal of length 1 the plane test yields a true distance, which SphereOutside can
    // compare with a radius.
    for (Vec4& p : planes) p /= glm::length(Vec3(p));
    return planes;
}

// True only when the sphere lies wholly behind one plane. A sphere just past a corner of the
// frustum can still count as inside, which costs a draw but loses nothing visible.
bool SphereOutside(const std::array<Vec4, 6>& planes, Vec3 centre, float radius) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return true;
    return false;
}

// The longest of the three axis columns, so that for a rotated and scaled model a bounding sphere
// still encloses the mesh: a scale of (1, 3, 2) gives 3. Squares are compared and the root is
// taken once.
float MaxAxisScale(const Mat4& m) {
    return std::sqrt(std::max({glm::dot(Vec3(m[0]), Vec3(m[0])), glm::dot(Vec3(m[1]), Vec3(m[1])),
                               glm::dot(Vec3(m[2]), Vec3(m[2]))}));
}

}  // namespace

// Everything one frame needs to know about the camera and the lights.
struct Renderer::FrameView {
    // Size of the 3D picture in pixels, which is the off-screen target's when one is in use and
    // the window's otherwise.
    int width = 1, height = 1;
    Mat4 view{1.0f}, projection{1.0f}, viewProj{1.0f};
    std::array<Vec4, 6> planes{};
    Vec3 cameraPos{0.0f}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};
    float fieldOfView = 60.0f, nearClip = 0.3f, farClip = 500.0f;
    Vec3 background{0.0f};                   // as seen on screen
    Vec3 skyColor{0.0f}, groundColor{0.0f};  // linear
    // The way the sunlight travels, not the way to the sun. Without a directional light this
    // default stays and sunColor stays black.
    Vec3 sunDir{0.0f, -1.0f, 0.0f};
    Vec3 sunColor{0.0f};  // linear, times intensity
    bool shadows = false;
    Mat4 lightViewProj{1.0f};
    std::array<Vec4, 6> lightPlanes{};
    // Width of one shadow map texel in world units; SetFrameUniforms derives the normal offset
    // from it.
    float shadowTexelWorld = 0.0f;
    int lightCount = 0;
    // The fourth components carry extra data: lightPos.w the kind (0 directional, 1 spot, 2
    // anything else), lightDir.w the cosine of half the spot angle, lightColor.w the range.
    // Entries from lightCount on are unused.
    Vec4 lightPos[kMaxExtraLights]{}, lightDir[kMaxExtraLights]{}, lightColor[kMaxExtraLights]{};
    Vec3 fogRange{0.0f};
};

// [SECTION] Set-up

Renderer::Renderer(Runtime& runtime) : _runtime(runtime) {}

// Needs the GL context to be current still. The interface goes first because it was built on
// references to the fonts and textures. Names that are 0 were not created, as after an Init that
// stopped early, and are skipped.
Renderer::~Renderer() {
    _ui.reset();
    _fonts.reset();
    _textures.reset();
    for (Mesh& m : _meshes) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
    }
    if (_instanceVbo) glDeleteBuffers(1, &_instanceVbo);
    if (_simpleVbo) glDeleteBuffers(1, &_simpleVbo);
    if (_simpleVao) glDeleteVertexArrays(1, &_simpleVao);
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    if (_shadowTexture) glDeleteTextures(1, &_shadowTexture);
    FreeTarget(_sceneTarget);
    FreeTarget(_resolveTarget);
    for (StandardProgram& p : _variants)
        if (p.program) glDeleteProgram(p.program);
    for (GLuint p : {_shadow, _simple})
        if (p) glDeleteProgram(p);
}

bool Renderer::Init(std::string& error) {
#if !TIDYROW_GLES
    // The browser's context is WebGL 2 or none at all.
    if (epoxy_gl_version() < 33) {
        // epoxy reports ten times the major version plus the minor, so 32 is printed as 3.2.
        error = "OpenGL 3.3 is needed; this context offers " +
                std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
#endif
    // The order from here on matters: SetQuality takes a non-zero _shadow as the sign that GL
    // objects may be made, and the interface needs the fonts and textures to exist. Whatever was
    // made before a failure stays in the members for the destructor.
    if (!BuildShaders(error)) return false;
    BuildMeshes();
    Assets& assets = _runtime.Scenes().GetAssets();
    _textures = std::make_unique<TextureCache>(assets, _runtime.GetLog());
    _textures->Init();
    _fonts = std::make_unique<FontAtlas>(_runtime.GetLog());
    _fonts->Init(FindFontFiles(assets, _runtime.GetLog()));  // without a font, text is skipped
    _ui = std::make_unique<UiRenderer>(_runtime, *_fonts, *_textures);
    if (!_ui->Init(error)) return false;

    glGenVertexArrays(1, &_simpleVao);
    glGenBuffers(1, &_simpleVbo);
    glBindVertexArray(_simpleVao);
    // The vertex array records this buffer along with each attribute pointer, so
    // DrawLinesAndParticles can refill the buffer under the same name without describing the
    // layout again.
    glBindBuffer(GL_ARRAY_BUFFER, _simpleVbo);
    const auto stride = static_cast<GLsizei>(sizeof(SimpleVertex));
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SimpleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(SimpleVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(SimpleVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(SimpleVertex, mode)));
    glBindVertexArray(0);

    // Starting capacities that keep ordinary frames from allocating. They are not limits, except
    // for the particles, which SimulateParticles caps at the same number.
    _items.reserve(4096);
    _instances.reserve(4096);
    _unsorted.reserve(4096);
    _batches.reserve(256);
    for (auto& c : _casters) c.reserve(1024);
    _particles.reserve(kMaxParticles);
    _simpleVertices.reserve(4096);
    // Applies whatever quality was stored before Init, this time with a context to ask for the
    // sample limit and to build the shadow map and programs in.
    SetQuality(_quality);
    // The programs a frame of this quality needs, made now rather than in the first frames.
    if (!Variant(MaterialBits(nullptr))) {
        // Other variants may fail and only cost the batches that use them, but without this one
        // even a surface with no material could not be drawn.
        error = "the standard surface program does not build (see the log)";
        return false;
    }
    return true;
}

// May be called before or after Init. Out-of-range values are pulled in rather than refused: a
// shadow map of 8192 becomes 4096, a scale of 0.3 becomes 0.5.
void Renderer::SetQuality(const RenderQuality& quality) {
    _quality = quality;
    _quality.shadowMapSize = std::clamp(_quality.shadowMapSize, 256, 4096);
    _quality.resolutionScale = std::clamp(_quality.resolutionScale, 0.5f, 1.0f);
    if (!_shadow) return;  // before Init: applied there
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
    // not allow. Zero samples means no smoothing.
    _quality.multisamples = std::clamp(_quality.multisamples, 0, std::max(maxSamples, 0));
    // Switching shadows off keeps the existing map, so switching them on again at the same size
    // builds nothing.
    if (_quality.shadows && _shadowSize != _quality.shadowMapSize)
        BuildShadowMap(_quality.shadowMapSize);
    // Warm the four variants a frame of this quality uses most.
    unsigned base = _quality.perPixelLighting ? 0u : unsigned(kVertexLit);
    // Has to follow the same rules as MaterialBits, or the programs warmed here would not be the
    // ones the frames ask for. Variants with extra lights are left to be built on first use.
    if (_quality.shadows) base |= kShadows | (_quality.softShadows ? unsigned(kSoftShadows) : 0u);
    if (_textures)
        for (unsigned extra :
             {0u, unsigned(kMainTexture), unsigned(kDetail), unsigned(kMainTexture | kDetail)})
            Variant(base | extra);
}

// Builds only the two fixed programs. Their uniform locations do not change after linking, so they
// are looked up once here instead of every frame.
bool Renderer::BuildShaders(std::string& error) {
    _shadow = BuildProgram("shadow", shaders::kShadowVertex, shaders::kShadowFragment, error);
    if (!_shadow) return false;
    _simple = BuildProgram("lines and particles", shaders::kSimpleVertex, shaders::kSimpleFragment,
                           error);
    if (!_simple) return false;

    _uShadowViewProj = Uniform(_shadow, "uLightViewProj");
    _uSimpleViewProj = Uniform(_simple, "uViewProj");
    _uSimpleCamera = Uniform(_simple, "uCameraPos");
    _uSimpleFogColor = Uniform(_simple, "uFogColor");
    _uSimpleFogRange = Uniform(_simple, "uFogRange");
    return true;
}

// Gives the program for a set of feature bits and builds it on the first request, which can make
// that frame slower. Returns null when the build has failed, and remembers that, so the compiler
// is not run again every frame. The mask keeps the index inside the table only if kVariantCount is
// a power of two.
Renderer::StandardProgram* Renderer::Variant(unsigned bits) {
    StandardProgram& p = _variants[bits & (kVariantCount - 1)];
    if (p.program) return &p;
    if (p.failed) return nullptr;
    // Each flag is defined as either 1 or 0, so the shaders can test it with #if; an #ifdef would
    // be true in every variant. The bits kShadows | kDetail give SHADOWS 1 and DETAIL 1 and the
    // other four 0.
    std::string defines;
    for (const auto& [bit, name] :
         {std::pair{kVertexLit, "VERTEX_LIT"}, std::pair{kShadows, "SHADOWS"},
          std::pair{kSoftShadows, "SOFT_SHADOWS"}, std::pair{kExtraLights, "EXTRA_LIGHTS"},
          std::pair{kMainTexture, "MAIN_TEX"}, std::pair{kDetail, "DETAIL"}})
        defines += std::string("#define ") + name + ((bits & bit) ? " 1\n" : " 0\n");
    const std::string vertex = defines + shaders::kLightingChunk + shaders::kStandardVertex;
    const std::string fragment = defines + shaders::kLightingChunk + shaders::kStandardFragment;
    std::string error;
    p.program = BuildProgram("standard", vertex.c_str(), fragment.c_str(), error);
    if (!p.program) {
        // Logged once; batches that would use it are skipped rather than drawn wrong.
        p.failed = true;
        _runtime.GetLog().Error("renderer: surface variant {} does not build: {}", bits, error);
        return nullptr;
    }
    const GLuint g = p.program;
    p.viewProj = Uniform(g, "uViewProj");
    p.shadowMatrix = Uniform(g, "uShadowMatrix");
    p.normalOffset = Uniform(g, "uNormalOffset");
    p.matColor = Uniform(g, "uMatColor");
    p.mainTex = Uniform(g, "uMainTex");
    p.mainST = Uniform(g, "uMainST");
    p.detailTex = Uniform(g, "uDetailTex");
    p.detailST = Uniform(g, "uDetailST");
    p.detailScale = Uniform(g, "uDetailScale");
    p.shadowMap = Uniform(g, "uShadowMap");
    p.shadowTexel = Uniform(g, "uShadowTexel");
    p.sunDir = Uniform(g, "uSunDir");
    p.sunColor = Uniform(g, "uSunColor");
    p.skyColor = Uniform(g, "uSkyColor");
    p.groundColor = Uniform(g, "uGroundColor");
    p.lightCount = Uniform(g, "uLightCount");
    p.lightPos = Uniform(g, "uLightPos");
    p.lightDir = Uniform(g, "uLightDir");
    p.lightColor = Uniform(g, "uLightColor");
    p.cameraPos = Uniform(g, "uCameraPos");
    p.fogColor = Uniform(g, "uFogColor");
    p.fogRange = Uniform(g, "uFogRange");
    // Texture units are fixed: 0 main, 1 detail, 2 shadow map, as ApplyMaterial and
    // DrawOpaqueAndTransparent bind them. A program remembers its sampler values, so setting them
    // once is enough. Unbinding it afterwards does not disturb a draw loop in progress, since a
    // variant just built differs from the loop's current one and is bound next.
    glUseProgram(g);
    glUniform1i(p.mainTex, 0);
    glUniform1i(p.detailTex, 1);
    glUniform1i(p.shadowMap, 2);
    glUseProgram(0);
    // Marks the per-frame uniforms as not yet sent, so the next SetFrameUniforms uploads them.
    p.frameSet = 0;
    return &p;
}

// The enum value of a primitive is its index in _meshes, and CollectMeshes looks meshes up the
// same way. The instance buffer is made before the loop because every vertex array below refers to
// it.
void Renderer::BuildMeshes() {
    glGenBuffers(1, &_instanceVbo);
    for (int i = 0; i < kPrimitiveMeshCount; ++i) {
        const MeshData data = BuildPrimitive(static_cast<PrimitiveMesh>(i));
        Mesh& m = _meshes[static_cast<size_t>(i)];
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        m.boundingRadius = data.boundingRadius;
        // At least one part, so that partCount - 1 in CollectMeshes cannot become a negative
        // index.
        m.partCount =
            std::clamp(static_cast<int>(data.parts.size()), 1, static_cast<int>(m.parts.size()));
        // The whole mesh stands as part 0 until the loop below replaces it with the real ranges.
        m.parts[0] = {0, m.indexCount};
        for (int p = 0; p < static_cast<int>(data.parts.size()) && p < m.partCount; ++p)
            m.parts[static_cast<size_t>(p)] = {
                static_cast<GLsizei>(data.parts[static_cast<size_t>(p)].firstIndex),
                static_cast<GLsizei>(data.parts[static_cast<size_t>(p)].indexCount)};
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        // Unlike the array buffer binding, the index buffer binding belongs to the vertex array,
        // so it has to be made while m.vao is bound and must not be undone before m.vao is
        // released.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(MeshVertex, uv)));
        // Per-instance attributes: pointed at this frame's part of the instance buffer at each
        // draw.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
        // Locations 3 to 6 take the four columns of the model matrix, 7 the colour and 8 the extra
        // values. A divisor of 1 moves them on once per instance instead of once per vertex.
        for (GLuint loc = 3; loc <= 8; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        glBindVertexArray(0);
    }
}

// Makes instance 0 of the next draw read entry `first` of the instance buffer. Neither GL 3.3 nor
// ES 3.0 can pass a base instance to a draw call, so the attribute pointers are moved instead. The
// pointers are stored in the bound vertex array, so the mesh's own must be bound before this call.
void Renderer::SetInstanceAttributes(uint32_t first) const {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = static_cast<size_t>(first) * sizeof(Instance);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    // A matrix attribute takes four locations in a row, one per column.
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, model) +
                                                            column * sizeof(Vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, extra)));
}

// Replaces any earlier map and leaves the window's framebuffer bound. _shadowSize keeps the built
// size, which the viewport, the texel snapping and the shader's texel step all use.
void Renderer::BuildShadowMap(int size) {
    if (_shadowFbo) glDeleteFramebuffers(1, &_shadowFbo);
    if (_shadowTexture) glDeleteTextures(1, &_shadowTexture);
    _shadowSize = size;
    glGenTextures(1, &_shadowTexture);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _shadowSize, _shadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup now returns the outcome of comparing a reference with the stored depth, as shadow
    // samplers require, and linear filtering can blend neighbouring outcomes. ES 3.0 permits
    // linear filtering of a depth texture only with this mode on.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowTexture, 0);
    // There is no colour attachment, and GL 3.3 calls a framebuffer incomplete if its draw or read
    // buffer names a missing one. The plural glDrawBuffers is the form ES has as well.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Keeps the target while size and sample count match and remakes it otherwise. `depth` is not part
// of that match, so a given target has to be requested with the same value each time, as the scene
// and resolve targets are. After a failure t.fbo is 0, which callers must test.
void Renderer::EnsureTarget(Target& t, int width, int height, int samples, bool depth) {
    if (t.fbo && t.width == width && t.height == height && t.samples == samples) return;
    FreeTarget(t);
    t.width = width;
    t.height = height;
    t.samples = samples;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    // With 0 samples this is ordinary single-sample storage, so one call serves both smoothed and
    // plain targets.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    if (depth) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        _runtime.GetLog().Error(
            "renderer: an off-screen target of {}x{} ({} samples) cannot be made; drawing "
            "straight to the window",
            width, height, samples);
        FreeTarget(t);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::FreeTarget(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteRenderbuffers(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    // Forgetting the names means a second call deletes nothing, and EnsureTarget sees that it has
    // to build anew.
    t = Target{};
}

// Gives the time since the previous call and restarts the clock, so each call in Render closes the
// pass just before it. glFinish waits until the queued drawing is done, otherwise only the issuing
// of commands would be measured. That wait slows the frame, so without _timePasses nothing happens
// and the result is 0.
double Renderer::PassMilliseconds() {
    if (!_timePasses) return 0.0;
    glFinish();
    const double now = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const double spent = now - _passStart;
    _passStart = now;
    return spent;
}

// [SECTION] One frame

void Renderer::Render(int width, int height, float seconds) {
    _stats = {};
    // A size of 0 would break the aspect ratio division and the off-screen targets below.
    width = std::max(width, 1);
    height = std::max(height, 1);
    Scene& scene = _runtime.ActiveScene();
    Camera* camera = Camera::Main(_runtime);
    const Color background = camera ? camera->BackgroundColor(scene) : scene.Settings().clearColor;
    // Raised before anything is drawn, so that each program's frameSet is out of date and its
    // uniforms are sent again.
    ++_frame;
    _passStart = 0.0;
    // Only starts the clock; the value it returns is meaningless here and is dropped.
    PassMilliseconds();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // glClear respects the depth mask, so with writes switched off the depth buffer would keep its
    // old contents.
    glDepthMask(GL_TRUE);
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Runs before the camera check, so bursts are still taken up and particles still age while the
    // scene has no camera.
    SimulateParticles(seconds);
    _ui->Begin(width, height);
    if (!camera) {
        _ui->DrawScreenCanvases();
        return;
    }

    // The 3D picture goes off-screen when it is smoothed or drawn at fewer
    // pixels; the window then gets it scaled up, and the interface on top at full size.
    const int sceneWidth =
        std::max(1, static_cast<int>(std::lround(width * _quality.resolutionScale)));
    const int sceneHeight =
        std::max(1, static_cast<int>(std::lround(height * _quality.resolutionScale)));
    // At 1920 x 1080 a scale of 0.5 gives a 960 x 540 picture and takes the off-screen path. Full
    // scale without smoothing draws straight into the window and saves the copy.
    const bool offScreen =
        _quality.multisamples > 0 || sceneWidth != width || sceneHeight != height;
    if (offScreen) EnsureTarget(_sceneTarget, sceneWidth, sceneHeight, _quality.multisamples, true);
    // If the target could not be made, the frame falls back to the window at its full size, and
    // the statistics report that size.
    const bool useTarget = offScreen && _sceneTarget.fbo != 0;
    _stats.sceneWidth = useTarget ? sceneWidth : width;
    _stats.sceneHeight = useTarget ? sceneHeight : height;

    FrameView v;
    v.width = _stats.sceneWidth;
    v.height = _stats.sceneHeight;
    v.fieldOfView = camera->fieldOfView;
    v.nearClip = camera->nearClip;
    v.farClip = camera->farClip;
    v.view = camera->ViewMatrix();
    // Takes the window's shape, not that of the rounded scene size, because the picture is
    // stretched over the window in the end.
    v.projection = camera->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
    v.viewProj = v.projection * v.view;
    v.planes = FrustumPlanes(v.viewProj);
    const Transform& ct = camera->GetTransform();
    v.cameraPos = ct.Position();
    v.cameraRight = ct.Right();
    v.cameraUp = ct.Up();
    v.cameraForward = ct.Forward();
    v.background = Vec3(background);
    v.skyColor = ToLinear(Vec3(scene.Settings().ambient));
    // The scene holds a single ambient colour; the light from below is a darker, warmer tint of
    // it.
    v.groundColor = v.skyColor * Vec3(0.42f, 0.38f, 0.33f);
    const float fogEnd = std::min(kFogEndMetres, v.farClip);
    // A far clip of 100 gives (25, 100, 0.65); at 180 or beyond it is (45, 180, 0.65).
    v.fogRange = Vec3(0.25f * fogEnd, fogEnd, kFogMax);

    // The sun: the first directional light with shadows, else the first directional one.
    const Light* sun = nullptr;
    for (const Light* l : _runtime.Graphics().Lights())
        if (l->type == LightType::Directional && l->shadows) {
            sun = l;
            break;
        }
    if (!sun)
        for (const Light* l : _runtime.Graphics().Lights())
            if (l->type == LightType::Directional) {
                sun = l;
                break;
            }
    if (sun) {
        v.sunDir = glm::normalize(sun->GetTransform().Forward());
        v.sunColor = ToLinear(Vec3(sun->color)) * std::max(sun->intensity, 0.0f);
        // Needs the light, the quality setting and an existing map to agree. Everything about
        // shadows later in the frame hangs on this one flag.
        v.shadows = sun->shadows && _quality.shadows && _shadowFbo != 0;
    }
    // Directional lights other than the sun land here too, as type 0. Lights with no intensity are
    // passed over so that they do not use up a slot.
    for (const Light* l : _runtime.Graphics().Lights()) {
        if (l == sun || v.lightCount >= kMaxExtraLights || l->intensity <= 0.0f) continue;
        const int i = v.lightCount++;
        const float type = l->type == LightType::Directional ? 0.0f
                           : l->type == LightType::Spot      ? 1.0f
                                                             : 2.0f;
        // A spot angle of 60 degrees gives a half angle of 30 and a stored cosine of about 0.866.
        // The clamp keeps the half angle above 0 and below 90 degrees.
        const float halfAngle = 0.5f * std::clamp(l->spotAngle, 1.0f, 179.0f) * kDegToRad;
        v.lightPos[i] = Vec4(l->GetTransform().Position(), type);
        v.lightDir[i] = Vec4(glm::normalize(l->GetTransform().Forward()), std::cos(halfAngle));
        v.lightColor[i] = Vec4(ToLinear(Vec3(l->color)) * l->intensity, std::max(l->range, 0.01f));
    }

    if (v.shadows) {
        // A sphere round the near part of the view, seen from the sun; its centre
        // snapped to whole shadow texels so the edges do not crawl as the camera moves.
        const float farShadow = std::min(kShadowDistanceMetres, v.farClip);
        // Half the view's height at distance 1, so a corner at distance d lies d * tanY up or
        // down. With a field of view of 60 degrees and d = 60 that is about 34.6.
        const float tanY = std::tan(0.5f * v.fieldOfView * kDegToRad);
        const float tanX = tanY * static_cast<float>(v.width) / static_cast<float>(v.height);
        Vec3 corners[8];
        int c = 0;
        for (float d : {v.nearClip, farShadow})
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f})
                    corners[c++] = v.cameraPos + v.cameraForward * d +
                                   v.cameraRight * (sx * d * tanX) + v.cameraUp * (sy * d * tanY);
        Vec3 centre(0.0f);
        for (const Vec3& p : corners) centre += p / 8.0f;
        float radius = 0.0f;
        for (const Vec3& p : corners) radius = std::max(radius, glm::length(p - centre));
        // Turning the camera leaves the radius the same apart from rounding noise. Going up to a
        // whole number, 47.3 to 48, absorbs that noise; otherwise the texel size would change a
        // little every frame and the snapping below would not hold.
        radius = std::ceil(radius);
        // lookAt needs an up vector that is not parallel to the view direction, so a nearly
        // vertical sun uses the z axis.
        const Vec3 up = std::abs(v.sunDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
        // A pure rotation about the world origin. The snapping grid must stay fixed in the world;
        // one measured from the moving centre would travel with the camera.
        const Mat4 turn = glm::lookAtLH(Vec3(0.0f), v.sunDir, up);
        // The map spans the sphere's diameter: a radius of 48 on a map of 2048 gives 96 / 2048,
        // about 0.047 per texel.
        const float texel = 2.0f * radius / static_cast<float>(_shadowSize);
        Vec3 local = Vec3(turn * Vec4(centre, 1.0f));
        // Only the two axes across the map are snapped, since moving along the light's direction
        // does not shift where a point lands on it.
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        centre = Vec3(glm::inverse(turn) * Vec4(local, 1.0f));
        // Set back far enough to take in casters in front of the sphere. With a radius of 48 the
        // eye is 88 from the centre and the sphere fills the depths 40 to 136, which is also the
        // far plane.
        const Vec3 eye = centre - v.sunDir * (radius + kShadowBackMetres);
        const Mat4 lightView = glm::lookAtLH(eye, centre, up);
        const Mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f,
                                               2.0f * radius + kShadowBackMetres);
        v.lightViewProj = lightProj * lightView;
        v.lightPlanes = FrustumPlanes(v.lightViewProj);
        v.shadowTexelWorld = texel;
    }

    // Kept as members because MaterialBits chooses variants without seeing the FrameView, so both
    // must be set before any batch is drawn.
    _frameShadows = v.shadows;
    _frameExtraLights = v.lightCount > 0;
    // Fills the instance buffer that both the shadow pass and the colour pass read, so it has to
    // come before either of them.
    CollectMeshes(v);
    if (v.shadows) DrawShadows(v);
    _stats.shadowMs = PassMilliseconds();
    // DrawShadows leaves its own framebuffer and viewport bound, so both are set again whether or
    // not a target is used.
    glBindFramebuffer(GL_FRAMEBUFFER, useTarget ? _sceneTarget.fbo : 0);
    glViewport(0, 0, v.width, v.height);
    if (useTarget) {
        // The clear at the start of the frame touched only the window, so the target needs its
        // own.
        glDepthMask(GL_TRUE);
        glClearColor(background.r, background.g, background.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    DrawOpaqueAndTransparent(v);
    _stats.opaqueMs = PassMilliseconds();
    DrawLinesAndParticles(v);
    _stats.effectsMs = PassMilliseconds();
    UiView ui;
    ui.view = v.view;
    ui.projection = v.projection;
    ui.fieldOfViewDegrees = v.fieldOfView;
    ui.nearClip = v.nearClip;
    ui.cameraRight = v.cameraRight;
    ui.cameraUp = v.cameraUp;
    // The height of the picture the world canvases are drawn into, not the window's.
    ui.height = v.height;
    // Drawn before the copy below, so world canvases are smoothed and scaled along with the scene,
    // unlike the screen canvases.
    _ui->DrawWorldCanvases(ui);
    _stats.worldUiMs = PassMilliseconds();

    if (useTarget) {
        // A smoothed picture is first resolved at its own size (GL cannot scale
        // while it resolves), then scaled onto the window.
        GLuint from = _sceneTarget.fbo;
        if (_sceneTarget.samples > 0 &&
            (sceneWidth != width || sceneHeight != height || kResolveBeforeWindow)) {
            // Skipped when sizes match and the window can take a resolve directly; the blit
            // further down then does it in one step.
            EnsureTarget(_resolveTarget, sceneWidth, sceneHeight, 0, false);
            if (_resolveTarget.fbo) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, _sceneTarget.fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveTarget.fbo);
                glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight,
                                  GL_COLOR_BUFFER_BIT, GL_NEAREST);
                from = _resolveTarget.fbo;
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const bool sameSize = sceneWidth == width && sceneHeight == height;
        // Nearest copies pixels exactly at equal size; linear filtering is wanted only when the
        // picture is scaled up.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Back to window pixels for the screen canvases, which are not affected by the resolution
        // scale.
        glViewport(0, 0, width, height);
    }
    _stats.resolveMs = PassMilliseconds();
    _ui->DrawScreenCanvases();
}

// To be called after Render, since it ends what _ui->Begin opened there. The time it stores runs
// from Render's last reading, so it includes the screen canvases.
void Renderer::EndFrame() {
    _ui->End();
    _stats.interfaceMs = PassMilliseconds();
}

// [SECTION] Meshes

void Renderer::CollectMeshes(const FrameView& v) {
    // Works in stages: cull and list the slots, sort them, merge neighbours into batches, then
    // upload all instances at once. Clearing keeps the capacity of the vectors from the frame
    // before.
    _items.clear();
    _unsorted.clear();
    for (auto& c : _casters) c.clear();
    for (const MeshRenderer* r : _runtime.Graphics().MeshRenderers()) {
        const auto meshIndex = static_cast<uint8_t>(r->mesh);
        // An enum value outside the known primitives would index past _meshes.
        if (meshIndex >= kPrimitiveMeshCount) continue;
        const Mesh& mesh = _meshes[meshIndex];
        const Mat4& model = r->GetTransform().LocalToWorld();
        const float radius = mesh.boundingRadius * MaxAxisScale(model);
        // The translation column is the object's origin, the same point boundingRadius was
        // measured from.
        const Vec3 centre(model[3]);
        const bool inView = !SphereOutside(v.planes, centre, radius);
        // Tested against the light's planes separately, since an object outside the picture can
        // still throw its shadow into it.
        const bool casts =
            r->castShadows && v.shadows && !SphereOutside(v.lightPlanes, centre, radius);
        if (!inView && !casts) {
            ++_stats.culled;
            continue;
        }
        const auto alphaOf = [r](const Material* m) {
            return r->color.a * (m ? m->GetColor().a : 1.0f);
        };
        // All slots of a renderer and its entry among the casters share this index, so its matrix
        // and colour are gathered once and copied into place later.
        const auto index = static_cast<uint32_t>(_unsorted.size());
        _unsorted.push_back(
            {model, r->color, Vec4(r->receiveShadows ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f)});
        if (inView) {
            // Depth along the viewing direction rather than straight-line distance; it is negative
            // behind the camera.
            const float distance = glm::dot(centre - v.cameraPos, v.cameraForward);
            const int slots = r->MaterialCount();
            if (slots <= 1) {
                const Material* m = r->RenderMaterial(0);
                const bool transparent = alphaOf(m) < 0.999f;
                // Negating the distance lets one ascending sort serve both kinds: see-through
                // objects at 5 and 20 become -5 and -20, so the farther one comes first.
                _items.push_back({m, index, transparent ? -distance : distance, meshIndex,
                                  kWholeMesh, 0, transparent});
            } else {
                // Slot i paints part i; slots past the last part are layers over it.
                for (int slot = 0; slot < slots; ++slot) {
                    const Material* m = r->RenderMaterial(slot);
                    const bool transparent = alphaOf(m) < 0.999f;
                    // For a mesh of two parts with three slots, slots 0 and 1 paint parts 0 and 1
                    // at layer 0, and slot 2 paints part 1 again at layer 1.
                    const int part = std::min(slot, mesh.partCount - 1);
                    const auto layer = static_cast<uint8_t>(slot - part);
                    _items.push_back({m, index, transparent ? -distance : distance, meshIndex,
                                      static_cast<uint8_t>(part), layer, transparent});
                }
            }
            ++_stats.meshRenderers;
        } else {
            // Also counts objects that are kept only for their shadow, so culled means not in the
            // picture.
            ++_stats.culled;
        }
        // The depth map has no partial shadows, so an object casts fully or not at all, judged by
        // the alpha of its first slot alone.
        if (casts && alphaOf(r->RenderMaterial(0)) > 0.5f) _casters[meshIndex].push_back(index);
    }
    // Solid first, layers after what they lie on, grouped so that one material
    // and mesh part is one call; see-through ones last, back to front.
    std::sort(_items.begin(), _items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        // Depth alone decides here; grouping by material first would break the back-to-front order
        // that blending needs.
        if (a.transparent) return a.order < b.order;
        if (a.layer != b.layer) return a.layer < b.layer;
        // std::less gives pointers to unrelated objects a consistent order, which the plain <
        // operator does not promise.
        if (a.material != b.material) return std::less<const Material*>()(a.material, b.material);
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.part < b.part;
    });

    // The instance buffer: the colour pass in batch order, then the casters by mesh.
    _instances.clear();
    _batches.clear();
    // Merges an item only with the batch directly before it, so see-through items keep their
    // order. Items with keys A, A, B give batches with first 0, count 2 and first 2, count 1, and
    // each batch's instances lie side by side in the buffer.
    for (const DrawItem& item : _items) {
        const Batch* last = _batches.empty() ? nullptr : &_batches.back();
        if (!last || last->material != item.material || last->mesh != item.mesh ||
            last->part != item.part || last->layer != item.layer ||
            last->transparent != item.transparent)
            _batches.push_back({item.material, item.mesh, item.part, item.layer, item.transparent,
                                static_cast<uint32_t>(_instances.size()), 0, item.order});
        Batch& b = _batches.back();
        ++b.count;
        // For a solid batch this is its nearest item. For a see-through one, with negated
        // distances, it is the farthest.
        b.order = std::min(b.order, item.order);
        _instances.push_back(_unsorted[item.instance]);
    }
    // Solid batches nearest first, so a software rasteriser shades fewer hidden pixels.
    const auto firstTransparent = std::find_if(_batches.begin(), _batches.end(),
                                               [](const Batch& b) { return b.transparent; });
    // (std::sort with a full order: a stable sort would take a buffer from the heap every frame.)
    std::sort(_batches.begin(), firstTransparent, [](const Batch& a, const Batch& b) {
        // The layer still comes first, or a near layer could be drawn before the surface it lies
        // on. The instances stay where they are when batches move, because each batch carries its
        // own `first`, which is also unique and so settles ties.
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.first < b.first;
    });
    // DrawShadows finds the casters from here by walking the lists in this same mesh order.
    _casterFirst = static_cast<uint32_t>(_instances.size());
    for (const auto& list : _casters)
        for (uint32_t index : list) _instances.push_back(_unsorted[index]);
    _stats.shadowCasters = static_cast<int>(_instances.size() - _casterFirst);

    // With nothing to upload there are no batches and no casters either, so the draw passes do not
    // read the old buffer.
    if (_instances.empty()) return;
    // Grows rarely (half as much again as needed); otherwise the same size, and
    // giving the driver fresh storage each frame spares it waiting on the last one.
    if (_instances.size() > _instanceCapacity)
        _instanceCapacity = std::max(_instances.size() * 3 / 2, size_t(1024));
    glBindBuffer(GL_ARRAY_BUFFER, _instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity * sizeof(Instance)),
                 nullptr, GL_STREAM_DRAW);
    // Fills only the used front of the storage just allocated; the rest is spare room.
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(_instances.size() * sizeof(Instance)),
                    _instances.data());
}

// Draws depth only, one instanced call per mesh type, from the instances CollectMeshes placed
// after _casterFirst. Leaves the shadow framebuffer bound.
void Renderer::DrawShadows(const FrameView& v) {
    glBindFramebuffer(GL_FRAMEBUFFER, _shadowFbo);
    glViewport(0, 0, _shadowSize, _shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides: thin boxes and planes must cast too.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths away from the light, more so on slopes, so that a lit surface does
    // not shadow itself through rounding.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(_shadow);
    glUniformMatrix4fv(_uShadowViewProj, 1, GL_FALSE, glm::value_ptr(v.lightViewProj));
    uint32_t first = _casterFirst;
    for (size_t mesh = 0; mesh < _casters.size(); ++mesh) {
        const auto count = static_cast<GLsizei>(_casters[mesh].size());
        if (count == 0) continue;
        glBindVertexArray(_meshes[mesh].vao);
        SetInstanceAttributes(first);
        glDrawElementsInstanced(GL_TRIANGLES, _meshes[mesh].indexCount, GL_UNSIGNED_INT, nullptr,
                                count);
        ++_stats.drawCalls;
        // With _casterFirst at 10 and counts of 3, 0 and 5, the draws start at 10 and 13; an empty
        // list takes no room.
        first += static_cast<uint32_t>(count);
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Combines what the whole frame shares with what the material uses, giving the key for Variant. A
// null material has only the shared bits. Soft shadows are set only together with shadows, so no
// separate variant arises for a combination without effect.
unsigned Renderer::MaterialBits(const Material* m) const {
    unsigned bits = 0;
    if (!_quality.perPixelLighting) bits |= kVertexLit;
    if (_frameShadows) bits |= kShadows | (_quality.softShadows ? kSoftShadows : 0u);
    if (_frameExtraLights) bits |= kExtraLights;
    if (!m) return bits;
    if (m->HasTexture(Material::MainTextureId())) bits |= kMainTexture;
    // A detail layer that is off, has no texture or has faded to nothing costs nothing.
    if (m->IsKeywordEnabled(Material::kDetailKeyword) &&
        m->HasTexture(Material::DetailTextureId()) &&
        m->GetFloat(Material::DetailScaleId(), 1.0f) > 0.0f)
        bits |= kDetail;
    return bits;
}

// The program must already be in use, since glUniform writes to the current one. Uniform values
// stay with their program, so one upload a frame is enough however often the draw loop returns to
// it. Uniforms a variant lacks have location -1, which GL ignores.
void Renderer::SetFrameUniforms(StandardProgram& p, const FrameView& v) {
    if (p.frameSet == _frame) return;
    p.frameSet = _frame;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(v.viewProj));
    // Light clip space to shadow-map texture space, 0..1 on every axis.
    const Mat4 toTexture =
        glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    // The scale acts first, then the shift, so -1, 0 and 1 become 0, 0.5 and 1.
    const Mat4 shadowMatrix = toTexture * v.lightViewProj;
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform1f(p.normalOffset, v.shadowTexelWorld * 1.5f);
    glUniform1f(p.shadowTexel, 1.0f / static_cast<float>(std::max(_shadowSize, 1)));
    glUniform3fv(p.sunDir, 1, glm::value_ptr(v.sunDir));
    glUniform3fv(p.sunColor, 1, glm::value_ptr(v.sunColor));
    glUniform3fv(p.skyColor, 1, glm::value_ptr(v.skyColor));
    glUniform3fv(p.groundColor, 1, glm::value_ptr(v.groundColor));
    glUniform1i(p.lightCount, v.lightCount);
    // Entries past lightCount may still hold values from earlier frames, so the count has to be
    // sent along with them.
    if (v.lightCount > 0) {
        glUniform4fv(p.lightPos, v.lightCount, glm::value_ptr(v.lightPos[0]));
        glUniform4fv(p.lightDir, v.lightCount, glm::value_ptr(v.lightDir[0]));
        glUniform4fv(p.lightColor, v.lightCount, glm::value_ptr(v.lightColor[0]));
    }
    glUniform3fv(p.cameraPos, 1, glm::value_ptr(v.cameraPos));
    glUniform3fv(p.fogColor, 1, glm::value_ptr(v.background));
    glUniform3fv(p.fogRange, 1, glm::value_ptr(v.fogRange));
}

// Sets what differs between batches of one program, which must be in use. Without a material the
// tint is white and the texture transform neutral; the textures need no binding then, because
// MaterialBits set no texture bits.
void Renderer::ApplyMaterial(const StandardProgram& p, const Material* m) {
    if (!m) {
        glUniform4f(p.matColor, 1.0f, 1.0f, 1.0f, 1.0f);
        glUniform4f(p.mainST, 1.0f, 1.0f, 0.0f, 0.0f);
        return;
    }
    const Color c = m->GetColor();
    glUniform4f(p.matColor, c.r, c.g, c.b, c.a);
    const float mainTiling = m->GetFloat(Material::MainTilingId(), 1.0f);
    // The tiling multiplies the texture's own scale: a scale of 2 with a tiling of 3 repeats the
    // picture six times.
    const Vec2 mainScale = m->GetTextureScale(Material::MainTextureId()) * mainTiling;
    const Vec2 mainOffset = m->GetTextureOffset(Material::MainTextureId());
    glUniform4f(p.mainST, mainScale.x, mainScale.y, mainOffset.x, mainOffset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _textures->Get(m->MainTexture()));
    const float detailTiling = m->GetFloat(Material::DetailTilingId(), 1.0f);
    const Vec2 detailScale = m->GetTextureScale(Material::DetailTextureId()) * detailTiling;
    const Vec2 detailOffset = m->GetTextureOffset(Material::DetailTextureId());
    glUniform4f(p.detailST, detailScale.x, detailScale.y, detailOffset.x, detailOffset.y);
    glUniform1f(p.detailScale, m->GetFloat(Material::DetailScaleId(), 1.0f));
    const std::string& detail = m->GetTexture(Material::DetailTextureId());
    glActiveTexture(GL_TEXTURE1);
    // A dirt picture that cannot be read must not double the ground's brightness.
    glBindTexture(GL_TEXTURE_2D, _textures->Get(detail, _textures->NeutralGrey()));
    glActiveTexture(GL_TEXTURE0);
}

// Draws the batches in the order CollectMeshes left them: solid surfaces, the layers over them,
// then see-through ones. That order lets blending be switched on once and stay on to the end.
void Renderer::DrawOpaqueAndTransparent(const FrameView& v) {
    if (_batches.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // A layer redraws the same triangles at the same depth, which a strict less-than test would
    // reject.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, _shadowTexture);
    glActiveTexture(GL_TEXTURE1);
    // Gives the detail unit a neutral picture from the start, since ApplyMaterial binds nothing
    // for batches without a material.
    glBindTexture(GL_TEXTURE_2D, _textures->NeutralGrey());
    glActiveTexture(GL_TEXTURE0);

    bool blending = false;
    const StandardProgram* current = nullptr;
    for (const Batch& b : _batches) {
        if ((b.transparent || b.layer > 0) && !blending) {
            // Layers and see-through surfaces last, over the solid ones, without hiding each other.
            blending = true;
            glEnable(GL_BLEND);
            // Colour mixes by the source alpha, while alpha itself adds up so that an opaque
            // picture stays opaque: 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where using the source
            // alpha for both would leave 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        }
        // See-through surfaces are tested against depth but do not write it, so those drawn after
        // them are not cut away.
        glDepthMask(b.transparent ? GL_FALSE : GL_TRUE);
        StandardProgram* p = Variant(MaterialBits(b.material));
        if (!p) continue;
        if (p != current) {
            glUseProgram(p->program);
            SetFrameUniforms(*p, v);
            current = p;
        }
        ApplyMaterial(*p, b.material);
        const Mesh& mesh = _meshes[b.mesh];
        // The whole-mesh marker is not an index into parts, so it has to be checked first.
        const Mesh::Range range =
            b.part == kWholeMesh ? Mesh::Range{0, mesh.indexCount} : mesh.parts[b.part];
        if (range.count <= 0) continue;
        glBindVertexArray(mesh.vao);
        SetInstanceAttributes(b.first);
        // The offset is in bytes, not indices: a part starting at index 60 begins at byte 240.
        glDrawElementsInstanced(
            GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<size_t>(range.first) * sizeof(uint32_t)),
            static_cast<GLsizei>(b.count));
        ++_stats.drawCalls;
    }
    glBindVertexArray(0);
    // Later passes and the next clear expect depth writes to be on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// [SECTION] Lines and particles

void Renderer::SimulateParticles(float seconds) {
    // Gives numbers from 0 up to but not including 1. The state must not be 0, since xorshift
    // would then stay there.
    auto random01 = [this] {
        // xorshift32: cheap, and separate from the game's generator.
        _randomState ^= _randomState << 13;
        _randomState ^= _randomState >> 17;
        _randomState ^= _randomState << 5;
        // The top 24 bits fit a float exactly, so the quotient cannot round up to 1.
        return static_cast<float>(_randomState >> 8) / static_cast<float>(1u << 24);
    };
    for (ParticleBurst* burst : _runtime.Graphics().ParticleBursts()) {
        const int plays = burst->TakePendingPlays();
        const Vec3 origin = burst->GetTransform().Position();
        const int count = std::clamp(burst->count, 0, ParticleBurst::kMaxCountPerPlay);
        // Plays have already been taken from the burst, so those that find no room are dropped,
        // not put off to a later frame.
        for (int p = 0; p < plays; ++p)
            for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
                Vec3 dir(random01() * 2.0f - 1.0f, random01() * 2.0f - 1.0f,
                         random01() * 2.0f - 1.0f);
                // The upward push turns a y of -1 to 1 into 0.1 to 2.1, so particles start rising
                // and the vector to normalise cannot be zero.
                dir = glm::normalize(dir + Vec3(0.0f, 1.1f, 0.0f) + Vec3(1e-4f));
                Particle part;
                part.position = origin;
                // Particles vary so a burst does not look uniform: speed 55 to 100 percent of the
                // setting, size 70 to 130, lifetime 70 to 100.
                part.velocity = dir * std::max(burst->speed, 0.0f) * (0.55f + 0.45f * random01());
                part.color = burst->color;
                part.size = std::max(burst->size, 0.0f) * (0.7f + 0.6f * random01());
                part.age = 0.0f;
                // Stays above zero, as DrawLinesAndParticles divides the age by it.
                part.lifetime = std::max(burst->lifetime, 0.01f) * (0.7f + 0.3f * random01());
                part.gravity = burst->gravity;
                _particles.push_back(part);
            }
    }
    // While time stands still, new particles are still added above, but none move or age.
    if (seconds <= 0.0f) return;
    // A step longer than about 0.56 seconds would make the factor negative and send particles
    // backwards, so it stops at 0.
    const float drag = std::max(0.0f, 1.0f - 1.8f * seconds);
    for (size_t i = 0; i < _particles.size();) {
        Particle& p = _particles[i];
        p.age += seconds;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last particle instead of shifting the rest. i is not
            // advanced, because the one moved here has not had its step yet.
            p = _particles.back();
            _particles.pop_back();
            continue;
        }
        p.velocity.y -= p.gravity * seconds;
        p.velocity *= drag;
        p.position += p.velocity * seconds;
        ++i;
    }
}

void Renderer::DrawLinesAndParticles(const FrameView& v) {
    // Lines and particles share one vertex list and program, told apart by mode 0 and 1. Lines
    // come first, so each kind is one unbroken run to draw.
    _simpleVertices.clear();
    auto push = [this](Vec3 p, Vec4 c, Vec2 uv, float mode) {
        _simpleVertices.push_back({p, c, uv, mode});
    };

    for (const LineRenderer* line : _runtime.Graphics().LineRenderers()) {
        const size_t n = line->points.size();
        // Two points make the shortest line; this also keeps the modulo by n below from dividing
        // by zero.
        if (n < 2 || line->width <= 0.0f || line->color.a <= 0.0f) continue;
        const Mat4& toWorld = line->GetTransform().LocalToWorld();
        auto point = [&](size_t i) {
            // The wrap lets the closing segment of a loop ask for the point after the last one.
            const Vec3& p = line->points[i % n];
            return line->useWorldSpace ? p : Vec3(toWorld * Vec4(p, 1.0f));
        };
        // The ribbon's half-width at a point, across the line and the view.
        auto side = [&](size_t i) {
            const bool closed = line->loop;
            // Inner points take their direction from both neighbours; the ends of an open line use
            // themselves in place of the missing one. Adding n before subtracting 1 keeps the
            // unsigned index from going below zero.
            const Vec3 prev = (i == 0 && !closed) ? point(0) : point((i + n - 1) % n);
            const Vec3 next = (i == n - 1 && !closed) ? point(n - 1) : point((i + 1) % n);
            Vec3 tangent = next - prev;
            if (SqrMagnitude(tangent) < 1e-12f) tangent = Vec3(1, 0, 0);
            Vec3 across = glm::cross(tangent, v.cameraPos - point(i));
            // A line running straight at the camera has no sideways direction of its own, so the
            // camera's up vector supplies one.
            if (SqrMagnitude(across) < 1e-12f) across = glm::cross(tangent, v.cameraUp);
            return glm::normalize(across) * (0.5f * line->width);
        };
        // Four points make three segments, or four when the line closes on itself.
        const size_t segments = line->loop ? n : n - 1;
        for (size_t s = 0; s < segments; ++s) {
            const Vec3 a = point(s), b = point(s + 1);
            // Neighbouring segments compute the same side at their shared point, so the ribbon has
            // no gap at a bend.
            const Vec3 sa = side(s), sb = side((s + 1) % n);
            push(a - sa, line->color, {0, 0}, 0.0f);
            push(a + sa, line->color, {0, 1}, 0.0f);
            push(b + sb, line->color, {1, 1}, 0.0f);
            push(a - sa, line->color, {0, 0}, 0.0f);
            push(b + sb, line->color, {1, 1}, 0.0f);
            push(b - sb, line->color, {1, 0}, 0.0f);
        }
    }
    // Marks where the lines end and the particles begin, for the two draw calls below.
    const size_t lineVertices = _simpleVertices.size();

    for (const Particle& p : _particles) {
        const float t = p.age / p.lifetime;
        const float size = p.size * (1.0f - 0.6f * t);
        Vec4 c = p.color;
        // Full opacity until 60 percent of the lifetime, then a straight fade: at t = 0.8 half is
        // left. The size meanwhile shrinks to 40 percent.
        c.a *= t > 0.6f ? (1.0f - t) / 0.4f : 1.0f;
        // Built on the camera's own axes, so each square faces the screen.
        const Vec3 r = v.cameraRight * (0.5f * size), u = v.cameraUp * (0.5f * size);
        push(p.position - r - u, c, {0, 0}, 1.0f);
        push(p.position + r - u, c, {1, 0}, 1.0f);
        push(p.position + r + u, c, {1, 1}, 1.0f);
        push(p.position - r - u, c, {0, 0}, 1.0f);
        push(p.position + r + u, c, {1, 1}, 1.0f);
        push(p.position - r + u, c, {0, 1}, 1.0f);
    }
    _stats.particles = static_cast<int>(_particles.size());
    if (_simpleVertices.empty()) return;

    glUseProgram(_simple);
    glUniformMatrix4fv(_uSimpleViewProj, 1, GL_FALSE, glm::value_ptr(v.viewProj));
    glUniform3fv(_uSimpleCamera, 1, glm::value_ptr(v.cameraPos));
    glUniform3fv(_uSimpleFogColor, 1, glm::value_ptr(v.background));
    glUniform3fv(_uSimpleFogRange, 1, glm::value_ptr(v.fogRange));
    glBindVertexArray(_simpleVao);
    glBindBuffer(GL_ARRAY_BUFFER, _simpleVbo);
    if (_simpleVertices.size() > _simpleCapacity)
        _simpleCapacity = std::max(_simpleVertices.size() * 3 / 2, size_t(4096));
    // As with the instance buffer, new storage each frame avoids waiting for the last draw. The
    // capacity only grows: 5000 vertices make room for 7500.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_simpleCapacity * sizeof(SimpleVertex)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(_simpleVertices.size() * sizeof(SimpleVertex)),
                    _simpleVertices.data());
    // All state is set here rather than assumed, since DrawOpaqueAndTransparent returns without
    // setting any when there are no batches.
    glEnable(GL_DEPTH_TEST);
    // Ribbons and squares may face either way depending on the camera, so neither side is dropped.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (lineVertices > 0) {
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices));
        ++_stats.drawCalls;
    }
    if (_simpleVertices.size() > lineVertices) {
        glDepthMask(GL_FALSE);  // soft particles do not cut holes into each other
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(lineVertices),
                     static_cast<GLsizei>(_simpleVertices.size() - lineVertices));
        glDepthMask(GL_TRUE);
        ++_stats.drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// [SECTION] Read-back

bool Renderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgb) const {
    // Reads the window's back buffer into tightly packed RGB, top row first. It has to run before
    // the buffers are swapped, as the back buffer's contents are undefined afterwards.
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 3;
    rgb.resize(row * static_cast<size_t>(height));
    while (glGetError() != GL_NO_ERROR) {
    }  // an older error must not fail this read
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // By default GL pads each row to a multiple of 4 bytes. A width of 5 has rows of 15 bytes,
    // which would be spaced 16 apart and run past the end of rgb.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's first row is the bottom one; pictures start at the top.
    std::vector<uint8_t> swap(row);
    // Swaps each row with its mirror and stops halfway, or the picture would be turned back again.
    // With 5 rows, 0 trades with 4 and 1 with 3, and the middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgb.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgb.data() + static_cast<size_t>(height - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    return true;
}

}  // namespace engine::render
