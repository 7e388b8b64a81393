// The 2D layer of the windowed build: screen canvases (scaled to fit the window
// from their reference size, the smaller of the two scales), world canvases
// (floating over their object, facing the camera), their widgets, the
// thumb-stick and the pause panel. It remembers where each button was drawn so
// a touch or click reaches the button the player saw, topmost canvas first.
//
// Layout is in pixels with y up from the bottom-left of the window; a UiRect's
// anchors are fractions of its parent rectangle (0,0 bottom-left, 1,1 top-right)
// and its offsets are design pixels times the canvas scale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Canvas;
class Runtime;
class SceneObject;
class Text;
}  // namespace engine

namespace engine::render {

class FontAtlas;
class TextureCache;
enum class FontStyle;

// A rectangle in window pixels, y up.
struct PixelRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 Size() const { return max - min; }
    Vec2 Centre() const { return 0.5f * (min + max); }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// What world canvases need of the camera.
struct UiView {
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    float fieldOfViewDegrees = 60.0f;
    float nearClip = 0.3f;
};

class UiRenderer {
public:
    UiRenderer(Runtime& runtime, FontAtlas& fonts, TextureCache& textures);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Shader and buffers; needs a current GL context. False with `error` on failure.
    bool Init(std::string& error);

    // Starts a frame of a window `width` × `height` pixels.
    void Begin(int width, int height);
    // Lays out and queues every live canvas: world canvases (far to near) when
    // `view` is given, then screen canvases by sort order.
    void DrawCanvases(const UiView* view);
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

    // Pixels per design pixel of a screen canvas with `referenceSize` in the window.
    static float ScreenScale(Vec2 referenceSize, int width, int height);

private:
    struct Vertex {
        Vec2 position;  // pixels
        Vec2 uv;
        Vec4 color;     // as seen on screen
        Vec4 shape;     // position inside the quad from its centre, and half size, pixels
        Vec2 param;     // corner radius or ring thickness (pixels), mode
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
        PixelRect rect;
        ObjectHandle button;
    };

    void RefreshCanvasList();
    void DrawCanvas(Canvas& canvas, PixelRect rect, float scale, bool snap);
    void DrawNode(SceneObject& object, PixelRect parent, float scale, bool snap);
    void DrawText(const Text& text, PixelRect rect, float scale, bool snap);
    void EmitText(std::string_view text, FontStyle style, int pixelSize, float sizeScale, PixelRect rect, int align,
                  Vec4 color, bool snap);
    // `turnRadians`: counter-clockwise on screen about the rectangle's centre.
    void Quad(PixelRect rect, Vec4 color, float radius, GLuint texture, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1},
              Mode mode = Mode::Fill, float turnRadians = 0.0f);

    Runtime& _runtime;
    FontAtlas& _fonts;
    TextureCache& _textures;
    GLuint _program = 0, _vao = 0, _vbo = 0, _ibo = 0;
    GLint _uScreen = -1, _uTexture = -1;
    size_t _indexCapacityQuads = 0;
    int _width = 0, _height = 0;

    std::vector<Vertex> _vertices;
    std::vector<Command> _commands;
    std::vector<Hit> _hits;
    std::vector<LiveCanvas> _live;
    ObjectHandle _pressed;

    // Canvases are found by a search, made again only when the set of objects
    // changes (a scene loads, objects are made); per frame the handles are checked.
    std::vector<ObjectHandle> _canvasObjects;
    const void* _seenScenes[2] = {nullptr, nullptr};
    size_t _seenCounts[2] = {0, 0};
    ObjectHandle _seenFirstRoot[2];
    bool _rescan = true;

    // Text layout scratch, reused every frame.
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> _lines;
    std::vector<uint32_t> _codepoints;
};

}  // namespace engine::render
