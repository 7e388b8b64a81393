/*
 * Draws the interface as textured quads in a few batches and remembers where its buttons landed. A
 * frame starts with Begin, then world canvases, then screen canvases and overlays, and ends with
 * End. Each canvas is walked by _layout, which reports nodes to Visit; Visit, the text code and
 * the overlays all end in Quad, which places corners through _xf and _toClip and queues them.
 * World canvases are flushed at once inside the 3D pass, so they must come before anything meant
 * for the screen is queued. _text holds one layout at a time, and _hits stays valid until the next
 * Begin.
 */
#include "engine/render/ui_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_util.h"
#include "engine/render/textures.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/widgets.h"

namespace engine::render {

// [SECTION] Shader

namespace {

// Positions arrive in clip space because Quad has already applied the transforms. With no matrix
// uniform, canvases with different transforms can share one draw call.
const char* kUiVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec2 aParam;
out vec2 vUV;
out vec4 vColor;
out vec4 vShape;
out vec2 vParam;
void main() {
    vUV = aUV;
    vColor = aColor;
    vShape = aShape;
    vParam = aParam;
    gl_Position = aPosition;
}
)";

// vShape holds the offset from the quad's centre in xy and its half size in zw; vParam holds the
// radius, or the ring's thickness, and the mode. Coverage is 0.5 - d, a ramp one unit wide across
// the edge. For half size (50, 20) and radius 10, the point (50, 0) gives q = (10, -10), so d = 10
// + 0 - 10 = 0 and alpha is halved. A ring of radius 100 and thickness 9 is centred on 95.5 and
// has its edges at 91 and 100. Text takes its coverage from the atlas's red channel instead.
const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec4 vShape;
in vec2 vParam;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    int mode = int(vParam.y + 0.5);
    if (mode == 1) {
        c.a *= texture(uTexture, vUV).r;
    } else {
        // Pictures are stored as sRGB and read back linear; the interface blends as seen.
        vec4 t = texture(uTexture, vUV);
        c *= vec4(pow(t.rgb, vec3(1.0 / 2.2)), t.a);
        float d;
        if (mode == 2) {
            float thickness = vParam.x;
            d = abs(length(vShape.xy) - (vShape.z - thickness * 0.5)) - thickness * 0.5;
        } else {
            // Signed distance to a rounded rectangle, pixels.
            float r = vParam.x;
            vec2 q = abs(vShape.xy) - vShape.zw + vec2(r);
            d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        }
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

constexpr float kPressedShade = 0.82f;
// The border round the button a gamepad's focus is on: design pixels, and its colour.
constexpr float kFocusBorderPixels = 8.0f;
const Vec4 kFocusBorderColor{1.0f, 0.93f, 0.45f, 1.0f};

// The weights add up to 1, so white gives 1. DrawText compares the result with 0.6: pure green, at
// 0.59, just misses the shadow.
float Luminance(Vec4 c) {
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

}  // namespace

// [SECTION] Set-up

UiRenderer::UiRenderer(Runtime& runtime, FontAtlas& fonts, TextureCache& textures)
    : _runtime(runtime), _fonts(fonts), _textures(textures) {}

UiRenderer::~UiRenderer() {
    if (_vbo) glDeleteBuffers(1, &_vbo);
    if (_ibo) glDeleteBuffers(1, &_ibo);
    if (_vao) glDeleteVertexArrays(1, &_vao);
    if (_program) glDeleteProgram(_program);
}

// A false return leaves the buffers at 0, which the destructor skips.
bool UiRenderer::Init(std::string& error) {
    _program = BuildProgram("interface", kUiVertex, kUiFragment, error);
    if (!_program) return false;
    _uTexture = Uniform(_program, "uTexture");
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glGenBuffers(1, &_ibo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // The vertex array object records this binding, and the attribute pointers below record _vbo,
    // so Flush gets the whole set-up back by binding _vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, param)));
    glBindVertexArray(0);
    _vertices.reserve(4 * 4096);
    _commands.reserve(64);
    _hits.reserve(64);
    _focusTargets.reserve(64);
    _live.reserve(32);
    return true;
}

// [SECTION] Canvases

void UiRenderer::RefreshCanvasList() {
    // Searching two scenes each frame would be wasteful, so the search runs only when a scene's
    // address, object count or first root differs from last time, or when _rescan was set. The
    // first root is compared too because a different scene can match in address and count.
    Scene* scenes[2] = {&_runtime.ActiveScene(), &_runtime.KeptScene()};
    for (int i = 0; i < 2; ++i) {
        const Scene& s = *scenes[i];
        const ObjectHandle first = s.Roots().empty() ? ObjectHandle{} : s.Roots().front()->Handle();
        if (_seenScenes[i] != &s || _seenCounts[i] != s.ObjectCount() ||
            !(_seenFirstRoot[i] == first)) {
            _seenScenes[i] = &s;
            _seenCounts[i] = s.ObjectCount();
            _seenFirstRoot[i] = first;
            _rescan = true;
        }
    }
    if (!_rescan) return;
    _rescan = false;
    // Handles are kept rather than pointers: an object that has gone since the search resolves to
    // null in CollectCanvases instead of dangling.
    _canvasObjects.clear();
    for (Scene* s : scenes)
        for (Canvas* c : s->FindAll<Canvas>(true)) _canvasObjects.push_back(c->Object().Handle());
}

// Call this before any drawing in a frame. The size is clamped to at least 1 because ToScreen
// divides by it, and a minimised window can report 0.
void UiRenderer::Begin(int width, int height) {
    _width = std::max(width, 1);
    _height = std::max(height, 1);
    _vertices.clear();
    _commands.clear();
    _hits.clear();
    _focusTargets.clear();
    _fonts.BeginFrame();
    ToScreen();
}

void UiRenderer::ToScreen() {
    // Window pixels to clip space.
    _toClip = Mat4(1.0f);
    // The origin is the bottom left with y upwards. For a width of 1920, x = 0 maps to -1, 960 to
    // 0 and 1920 to 1.
    _toClip[0][0] = 2.0f / static_cast<float>(_width);
    _toClip[1][1] = 2.0f / static_cast<float>(_height);
    _toClip[3] = Vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    _xf = Affine2{};
    _rasterScale = 1.0f;
    _hitTest = true;
}

// Fills _live with the canvases of one kind: world canvases when a view is given, screen canvases
// when it is null. The list is rebuilt on each call, so one pass must finish with it before the
// next begins.
void UiRenderer::CollectCanvases(const UiView* view) {
    RefreshCanvasList();
    _live.clear();
    const ObjectTable& objects = _runtime.Objects();
    int listOrder = 0;
    for (ObjectHandle h : _canvasObjects) {
        SceneObject* o = objects.Resolve(h);
        if (!o) {
            _rescan = true;  // its scene is gone; look again next frame
            continue;
        }
        Canvas* c = o->GetComponent<Canvas>();
        if (!c || !c->IsActiveAndEnabled()) continue;
        if ((c->mode == CanvasMode::World) != (view != nullptr)) continue;
        float depth = 0.0f;
        if (view) {
            // Depth is the view-space z, positive in front of the camera. Dropping what lies at or
            // before the near plane also protects the division by depth in DrawWorldCanvases.
            depth = (view->view * Vec4(o->GetTransform().Position(), 1.0f)).z;
            if (depth <= view->nearClip) continue;
        }
        _live.push_back({c, depth, listOrder++});
    }
    // World canvases far to near; screen canvases with higher sort orders on top.
    std::sort(_live.begin(), _live.end(), [](const LiveCanvas& a, const LiveCanvas& b) {
        // Looking at one side's mode is enough, since a pass collects a single kind. The list
        // order settles equal sort orders because std::sort is not stable and tied canvases could
        // otherwise swap places.
        if (a.canvas->mode == CanvasMode::World) return a.depth > b.depth;
        if (a.canvas->sortOrder != b.canvas->sortOrder)
            return a.canvas->sortOrder < b.canvas->sortOrder;
        return a.order < b.order;
    });
}

void UiRenderer::DrawWorldCanvases(const UiView& view) {
    CollectCanvases(&view);
    if (_live.empty()) return;
    const Mat4 viewProj = view.projection * view.view;
    // How many screen pixels one metre covers at depth 1. With a height of 1080 and a 60 degree
    // field of view it is 540 / 0.577, about 935; at depth 10, a canvas with 0.01 metres per
    // design pixel gets a raster scale of about 0.94.
    const float pixelsPerMetreAtOne = 0.5f * static_cast<float>(view.height) /
                                      std::tan(0.5f * view.fieldOfViewDegrees * kDegToRad);
    for (const LiveCanvas& live : _live) {
        Canvas& c = *live.canvas;
        // The canvas's design pixels, centred on its object, in the plot.
        const WorldCanvasPlacement placed = PlaceWorldCanvas(c, view.cameraRight, view.cameraUp);
        _toClip = viewProj * placed.toWorld;
        _xf = Affine2{};
        _rasterScale = placed.metresPerPixel * pixelsPerMetreAtOne / live.depth;
        // Buttons on world canvases are drawn but not recorded, so neither ButtonAt nor the focus
        // list knows them.
        _hitTest = false;
        const Vec2 half = 0.5f * c.referenceSize;
        _layout.Walk(c.Object(), {-half, half}, 1.0f, false, *this);
    }
    // Drawn now, while the 3D pass's depth buffer can still hide the panels. ToScreen then
    // restores the window transform for whatever is queued next.
    Flush(true);
    ToScreen();
}

void UiRenderer::DrawScreenCanvases() {
    CollectCanvases(nullptr);
    for (const LiveCanvas& live : _live) {
        Canvas& c = *live.canvas;
        const float scale = ScreenScale(c.referenceSize, _width, _height);
        // Visit leaves the last node's transform in _xf, so it is reset for each canvas, and once
        // more after the loop for the overlays.
        ToScreen();
        _layout.Walk(c.Object(),
                     {{0.0f, 0.0f}, {static_cast<float>(_width), static_cast<float>(_height)}},
                     scale, true, *this);
    }
    ToScreen();
}

// Quads are blended in the order they are queued, so the order here is the stacking within a node:
// focus border, picture or plate, progress bar, text. The tint reaches the picture or plate only,
// not the bar or the text.
void UiRenderer::Visit(const UiNode& node) {
    SceneObject& object = node.object;
    const PixelRect r = node.rect;
    const float scale = node.scale;
    _xf = node.xf;

    const Button* button = object.GetComponent<Button>();
    const bool buttonLive = button && button->IsActiveAndEnabled();
    Vec4 tint(1.0f);
    if (buttonLive) {
        tint = button->color;
        // The tints multiply, so a disabled button that is also pressed gets both. An opaque one
        // keeps an alpha of 0.8.
        if (!button->interactable) tint *= Vec4(0.6f, 0.6f, 0.6f, 0.8f);
        if (object.Handle() == _pressed)
            tint *= Vec4(kPressedShade, kPressedShade, kPressedShade, 1.0f);
    }

    if (buttonLive && object.Handle() == _focused) {
        // A border round the gamepad's focus: a bright plate a little larger, under the button.
        const Vec2 grow(kFocusBorderPixels * scale);
        const float radius =
            std::min(16.0f * scale, 0.25f * std::min(r.Size().x, r.Size().y) + grow.x);
        Quad({r.min - grow, r.max + grow}, kFocusBorderColor, std::max(radius, 0.0f),
             _textures.White());
    }

    const Image* image = object.GetComponent<Image>();
    if (image && image->IsActiveAndEnabled()) {
        const Vec4 color = image->color * (buttonLive ? tint : Vec4(1.0f));
        // A partial fill crops from the right instead of squeezing. At 0.25 a picture 200 wide
        // shows its left 50 units, with u running only to 0.25.
        const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
        PixelRect shown = r;
        shown.max.x = r.min.x + r.Size().x * fill;
        if (fill > 0.0f) {
            if (image->sprite.empty()) {
                const float radius =
                    std::min(12.0f * scale, 0.25f * std::min(r.Size().x, r.Size().y));
                Quad(shown, color, std::max(radius, 0.0f), _textures.White());
            } else {
                // Pictures are stored top row first: v runs down the rectangle.
                Quad(shown, color, 0.0f, _textures.Get(image->sprite), {0.0f, 1.0f}, {fill, 0.0f});
            }
        }
    } else if (buttonLive && !image) {
        // A button without a picture of its own is a rounded plate of its colour.
        const float radius = std::min(24.0f * scale, 0.3f * std::min(r.Size().x, r.Size().y));
        // Only a button with no Image component gets this plate; one whose Image is disabled draws
        // neither picture nor plate.
        Quad(r, tint, std::max(radius, 0.0f), _textures.White());
    }

    if (const ProgressBar* bar = object.GetComponent<ProgressBar>();
        bar && bar->IsActiveAndEnabled()) {
        const float radius = 0.5f * std::min(r.Size().x, r.Size().y);
        Quad(r, bar->backgroundColor, radius, _textures.White());
        // Any fill starts as the track's round end and grows from there: a fill
        // narrower than the track is tall would poke out of its rounded end.
        const float value = std::clamp(bar->Normalized(), 0.0f, 1.0f);
        if (value > 0.0f) {
            PixelRect fill = r;
            // The fill starts one track height wide, which is a full circle. A track of 200 by 20
            // at value 0.5 gives 20 + 180 * 0.5 = 110, and at 1 the full 200; a value of 0 draws
            // no fill at all.
            const float round = std::min(2.0f * radius, r.Size().x);
            fill.max.x = r.min.x + round + (r.Size().x - round) * value;
            Quad(fill, bar->fillColor, radius, _textures.White());
        }
    }

    if (const Text* text = object.GetComponent<Text>(); text && text->IsActiveAndEnabled())
        DrawText(*text, r, scale, node.snap);

    if (buttonLive && _hitTest) {
        // The inverse transform lets ButtonAt test the point in the button's own axes, so rotated
        // buttons work. A button that is not interactable is recorded too and covers those beneath
        // it, but it cannot take focus.
        _hits.push_back({r, _xf.Inverse(), object.Handle()});
        if (button->interactable) _focusTargets.push_back({object.Handle(), _xf.Apply(r.Centre())});
    }
}

// [SECTION] Text

void UiRenderer::DrawText(const Text& text, PixelRect rect, float scale, bool snap) {
    if (!_fonts.HasFont() || text.GetText().empty()) return;
    // Text under three screen pixels tall is unreadable, so its layout and glyphs are skipped:
    // size 24 at a raster scale of 0.1 comes to 2.4.
    if (text.fontSize * scale * _rasterScale < 3.0f) return;
    _text.LayOut(text, rect, scale, _rasterScale, snap, _fonts);
    const int align = static_cast<int>(text.align);
    // Light text gets a soft shadow so it reads over the bright plot.
    if (Luminance(text.color) > 0.6f && text.color.a > 0.05f) {
        const float drawn = static_cast<float>(_text.PixelSize()) * _text.SizeScale();
        // Six per cent of the drawn size, but at least one screen pixel: at a raster scale of 0.5
        // that minimum is 2 units. The shadow reuses the layout made above and its alpha follows
        // the text's, so both fade together.
        const float drop = std::max(1.0f / _rasterScale, drawn * 0.06f);
        PixelRect shadow{rect.min + Vec2(0.0f, -drop), rect.max + Vec2(0.0f, -drop)};
        EmitText(shadow, align, Vec4(0.1f, 0.12f, 0.18f, 0.35f * text.color.a), snap);
    }
    EmitText(rect, align, text.color, snap);
}

// Draws what _text currently holds, so a layout call must come first. An align of 0 is left and 2
// is right; other values centre each line. Font metrics are in atlas pixels, and k brings them to
// the rectangle's units.
void UiRenderer::EmitText(PixelRect rect, int align, Vec4 color, bool snap) {
    const FontStyle style = _text.Style();
    const int px = _text.PixelSize();
    const float k = _text.SizeScale();
    const std::vector<uint32_t>& codepoints = _text.Codepoints();
    const float ascent = _fonts.Ascent(style, px) * k;
    const float lineHeight = _fonts.LineHeight(style, px) * k;
    // With y upwards, the block's top is half its height above the centre and the first baseline
    // lies one ascent below that. For a centre of 100, a block of 60 and an ascent of 25 this
    // gives 105.
    float baseline = rect.Centre().y + 0.5f * _text.BlockHeight() - ascent;
    const GLuint atlas = _fonts.Texture();
    for (const TextLine& line : _text.Lines()) {
        float pen = align == 0   ? rect.min.x
                    : align == 2 ? rect.max.x - line.width
                                 : rect.Centre().x - 0.5f * line.width;
        const float y = snap ? std::round(baseline) : baseline;
        for (size_t i = line.begin; i < line.end; ++i) {
            const uint32_t cp = codepoints[i];
            if (i > line.begin) pen += _fonts.Kerning(style, px, codepoints[i - 1], cp) * k;
            const Glyph& g = _fonts.GetGlyph(style, px, cp);
            if (g.visible) {
                // Only the drawn position is rounded. The pen keeps its fraction, so rounding
                // errors do not add up along the line.
                const float x = snap ? std::round(pen) : pen;
                Quad({{x + g.x0 * k, y + g.y0 * k}, {x + g.x1 * k, y + g.y1 * k}}, color, 0.0f,
                     atlas, {g.u0, g.v0}, {g.u1, g.v1}, Mode::Text);
            }
            pen += g.advance * k;
        }
        baseline -= lineHeight;
    }
}

// [SECTION] Overlays

void UiRenderer::DrawJoystick(Vec2 centre, Vec2 knob, float radius) {
    // For a ring, Quad's radius argument carries the thickness, and the outer radius comes from
    // the quad's half width. A radius of 100 gives a band of 9 and a knob of radius 42.
    const Vec2 r(radius);
    Quad({centre - r, centre + r}, Vec4(1.0f, 1.0f, 1.0f, 0.45f), std::max(2.0f, radius * 0.09f),
         _textures.White(), {0, 0}, {1, 1}, Mode::Ring);
    Quad({centre - r, centre + r}, Vec4(0.1f, 0.15f, 0.25f, 0.12f), radius, _textures.White());
    const Vec2 k(radius * 0.42f);
    Quad({knob - k, knob + k}, Vec4(1.0f, 1.0f, 1.0f, 0.7f), k.x, _textures.White());
}

// Returns the button's rectangle in window pixels for the caller to test, because this button is
// not put in _hits. At 1920 by 1080 and at 1080 by 1920 alike, s is 1 and the panel is 800 by 540.
PixelRect UiRenderer::DrawPausePanel() {
    const float w = static_cast<float>(_width), h = static_cast<float>(_height);
    // Sized from the shorter side, so it is the same panel in portrait and landscape.
    const float s = std::min(w, h) / 1080.0f;
    Quad({{0, 0}, {w, h}}, Vec4(0.05f, 0.08f, 0.15f, 0.5f), 0.0f, _textures.White());
    const Vec2 centre(0.5f * w, 0.5f * h);
    const Vec2 half(std::min(0.45f * w, 400.0f * s), 270.0f * s);
    const PixelRect panel{centre - half, centre + half};
    Quad(panel, Vec4(0.98f, 0.97f, 0.93f, 1.0f), 40.0f * s, _textures.White());
    const PixelRect title{{panel.min.x, centre.y + 30.0f * s},
                          {panel.max.x, panel.max.y - 30.0f * s}};
    if (_fonts.HasFont()) {
        _text.LayOutString("Paused", FontStyle::Bold,
                           std::max(8, static_cast<int>(std::lround(110.0f * s))), 1.0f,
                           title.Size().x, _fonts);
        // The title has to be emitted before the button's label is laid out, since both use _text.
        EmitText(title, 1, Vec4(0.2f, 0.24f, 0.32f, 1.0f), true);
    }
    const Vec2 buttonHalf(200.0f * s, 68.0f * s);
    const Vec2 buttonCentre(centre.x, centre.y - 110.0f * s);
    const PixelRect button{buttonCentre - buttonHalf, buttonCentre + buttonHalf};
    Quad(button, Vec4(0.33f, 0.73f, 0.38f, 1.0f), buttonHalf.y, _textures.White());
    if (_fonts.HasFont()) {
        _text.LayOutString("Resume", FontStyle::Bold,
                           std::max(8, static_cast<int>(std::lround(60.0f * s))), 1.0f,
                           button.Size().x, _fonts);
        EmitText(button, 1, Vec4(1.0f), true);
    }
    return button;
}

// [SECTION] Drawing

void UiRenderer::Quad(PixelRect rect, Vec4 color, float radius, GLuint texture, Vec2 uv0, Vec2 uv1,
                      Mode mode) {
    if (color.a <= 0.0f) return;
    // Only neighbouring quads with the same texture share a command; merging across others would
    // change the blending order. The first index follows from the vertices queued so far: 12
    // vertices are 3 quads, so the next command starts at index 18.
    if (_commands.empty() || _commands.back().texture != texture)
        _commands.push_back({texture, static_cast<GLsizei>(_vertices.size() / 4 * 6), 0});
    _commands.back().indexCount += 6;
    const Vec2 half = 0.5f * rect.Size();
    const Vec2 param(radius, static_cast<float>(mode));
    const auto clip = [this](Vec2 p) {
        const Vec2 q = _xf.Apply(p);
        return _toClip * Vec4(q.x, q.y, 0.0f, 1.0f);
    };
    // The corners go bottom left, bottom right, top right, top left, the order the index pattern
    // in Flush relies on. Their signed half sizes are interpolated into each pixel's offset from
    // the centre.
    _vertices.push_back({clip(rect.min), uv0, color, Vec4(-half.x, -half.y, half), param});
    _vertices.push_back({clip({rect.max.x, rect.min.y}),
                         {uv1.x, uv0.y},
                         color,
                         Vec4(half.x, -half.y, half),
                         param});
    _vertices.push_back({clip(rect.max), uv1, color, Vec4(half.x, half.y, half), param});
    _vertices.push_back({clip({rect.min.x, rect.max.y}),
                         {uv0.x, uv1.y},
                         color,
                         Vec4(-half.x, half.y, half),
                         param});
}

void UiRenderer::End() {
    Flush(false);
}

// Sends the queue to GL and empties it, so index offsets start from 0 again; _hits is left alone.
// An empty queue returns before any GL state is touched.
void UiRenderer::Flush(bool depthTest) {
    if (_vertices.empty()) return;
    const size_t quads = _vertices.size() / 4;
    // The indices are the same pattern for each quad, so the buffer is refilled only when it is
    // too small. A first need of 3000 quads makes room for 6000.
    if (quads > _indexCapacityQuads) {
        // Grows rarely: to the most quads a frame has needed, rounded up.
        _indexCapacityQuads = std::max<size_t>(quads * 2, 4096);
        std::vector<uint32_t> indices(_indexCapacityQuads * 6);
        for (size_t q = 0; q < _indexCapacityQuads; ++q) {
            const auto v = static_cast<uint32_t>(q * 4);
            const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
    }
    if (depthTest) {
        // Inside the 3D pass: behind a shed is hidden; panels do not hide each other.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
    } else {
        glViewport(0, 0, _width, _height);
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha is blended separately so that the target gathers coverage: 0.5 drawn over 1 stays 1,
    // where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform1i(_uTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Allocating with null first lets the driver hand out fresh memory instead of waiting for
    // draws that still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)),
                    _vertices.data());
    for (const Command& c : _commands) {
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glDrawElements(
            GL_TRIANGLES, c.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    // Depth writes must be on again after the world pass, because the mask also applies to
    // clearing the depth buffer.
    glDepthMask(GL_TRUE);
    _vertices.clear();
    _commands.clear();
}

ObjectHandle UiRenderer::ButtonAt(Vec2 point) const {
    // Searched from the end because the button drawn last lies on top. A point that hits nothing
    // gives an empty handle.
    for (auto it = _hits.rbegin(); it != _hits.rend(); ++it)
        if (it->rect.Contains(it->toButton.Apply(point))) return it->button;
    return {};
}

}  // namespace engine::render
