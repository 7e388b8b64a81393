// The 2D layer of the windowed build: screen canvases (scaled by the window's
// shorter side against their reference size), world canvases (panels in the
// plot, hidden by what stands in front of them, optionally turned to face the
// camera), their widgets, the thumb-stick and the pause panel. A widget draws
// with its object's local scale and z rotation about its pivot (a shaking
// badge, a popping panel), and layout groups place their children. It
// remembers where each screen button was drawn so a touch or click reaches the
// button the player saw, topmost canvas first.
//
// Where everything goes comes from engine/ui/ui_layout.h, the layout the dump
// measures too: pixels with y up from the bottom-left of the window; a UiRect's
// anchors are fractions of its parent rectangle (0,0 bottom-left, 1,1 top-right)
// and its offsets are design pixels times the canvas scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/gl.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_layout.h"

namespace engine {
class Canvas;
class Runtime;
class SceneObject;
class Text;
}  // namespace engine

namespace engine::render {

class FontAtlas;
class TextureCache;

// What world canvases need of the camera.
struct UiView {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    float fieldOfViewDegrees = 60.0f;
    float nearClip = 0.3f;
    Vec3 cameraRight{1, 0, 0}, cameraUp{0, 1, 0};
    int height = 1;  // pixels of the picture the canvases are drawn into
};

class UiRenderer final : private UiVisitor {
public:
    UiRenderer(Runtime& runtime, FontAtlas& fonts, TextureCache& textures);
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;
    ~UiRenderer() override;

    // Shader and buffers; needs a current GL context. False with `error` on failure.
    bool Init(std::string& error);

    // Starts a frame of a window `width` × `height` pixels.
    void Begin(int width, int height);
    // Draws every live world canvas now (far to near) into the current
    // framebuffer, tested against its depth: call it inside the 3D pass.
    void DrawWorldCanvases(const UiView& view);
    // Lays out and queues every live screen canvas by sort order.
    void DrawScreenCanvases();
    // The floating thumb-stick: a ring round `centre` and the knob at `knob`, pixels.
    void DrawJoystick(Vec2 centre, Vec2 knob, float radius);
    // Dims the picture and draws "Paused" with a Resume button; returns the
    // button's rectangle for hit-testing.
    PixelRect DrawPausePanel();
    // Draws everything queued since Begin into the current framebuffer.
    void End();

    // The button drawn under `point` (window pixels, y up) in the last frame,
    // topmost first; an empty handle when none.
    ObjectHandle ButtonAt(Vec2 point) const;
    // The button being held down, drawn a little darker.
    void SetPressedButton(ObjectHandle button) { _pressed = button; }
    // Where a gamepad's focus goes from `from` among the buttons drawn in the
    // last frame (engine/ui/focus.h).
    ObjectHandle MoveFocus(ObjectHandle from, Vec2 direction) const {
        return engine::MoveFocus(_focusTargets, from, direction);
    }
    // The button a gamepad's focus is on, drawn with a bright border.
    void SetFocusedButton(ObjectHandle button) { _focused = button; }

private:
    struct Vertex {
        Vec4 position;  // clip space
        Vec2 uv;
        Vec4 color;  // as seen on screen
        Vec4 shape;  // position inside the quad from its centre, and half size, pixels
        Vec2 param;  // corner radius or ring thickness (pixels), mode
    };
    enum class Mode { Fill = 0, Text = 1, Ring = 2 };
    struct Command {
        GLuint texture;
        GLsizei firstIndex;
        GLsizei indexCount;
    };
    struct LiveCanvas {
        Canvas* canvas;
        float depth;  // world canvases: distance along the view, for far-to-near order
        int order;    // screen canvases: sort order, then list order
    };
    struct Hit {
        PixelRect rect;    // in the button's own pixels
        Affine2 toButton;  // window pixels to those
        ObjectHandle button;
    };

    void RefreshCanvasList();
    void CollectCanvases(const UiView* view);
    void ToScreen();
    // Draws one widget where the layout put it.
    void Visit(const UiNode& node) override;
    void Flush(bool depthTest);
    void DrawText(const Text& text, PixelRect rect, float scale, bool snap);
    // Queues the glyphs of `_text` (laid out already) in `rect`.
    void EmitText(PixelRect rect, int align, Vec4 color, bool snap);
    void Quad(PixelRect rect, Vec4 color, float radius, GLuint texture, Vec2 uv0 = {0, 0},
              Vec2 uv1 = {1, 1}, Mode mode = Mode::Fill);

    Runtime& _runtime;
    FontAtlas& _fonts;
    TextureCache& _textures;
    GLuint _program = 0, _vao = 0, _vbo = 0, _ibo = 0;
    GLint _uTexture = -1;
    // Where the widgets being drawn go: their pixels to the canvas's pixels,
    // and the canvas's pixels to clip space.
    Affine2 _xf;
    Mat4 _toClip{1.0f};
    float _rasterScale = 1.0f;  // screen pixels per canvas pixel, for text sharpness
    bool _hitTest = true;
    UiLayout _layout;
    TextLayout _text;
    size_t _indexCapacityQuads = 0;
    int _width = 0, _height = 0;

    std::vector<Vertex> _vertices;
    std::vector<Command> _commands;
    std::vector<Hit> _hits;
    std::vector<FocusTarget>
        _focusTargets;  // the screen buttons of _hits, centres in window pixels
    std::vector<LiveCanvas> _live;
    ObjectHandle _pressed;
    ObjectHandle _focused;

    // Canvases are found by a search, made again only when the set of objects
    // changes (a scene loads, objects are made); per frame the handles are checked.
    std::vector<ObjectHandle> _canvasObjects;
    const void* _seenScenes[2] = {nullptr, nullptr};
    size_t _seenCounts[2] = {0, 0};
    ObjectHandle _seenFirstRoot[2];
    bool _rescan = true;
};

}  // namespace engine::render
