// Where the interface goes on screen: one layout for the window's drawing and
// for the measure the dump reports (`--dump`, headless at `--screen W H`), so
// the two never disagree. A screen canvas fills the window, scaled by the
// window's shorter side against the canvas's reference size; a world canvas
// stands in the plot at its object. A UiRect places its widget inside its
// parent's rectangle, a layout group places its children, and a widget's own
// scale and turn (tweened by the game) act round its pivot. Text is broken
// into lines for its rectangle and, where its designer allows, shrunk to fit.
// Layout pixels have y up from the lower left of the window (or of the world
// canvas's design rectangle).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/layout_group.h"

namespace engine {

class Camera;
class Canvas;
class Scene;
class SceneObject;
class Text;
class UiRect;

// [SECTION] Rectangles and maps

// A rectangle in layout pixels, y up.
struct PixelRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 Size() const { return max - min; }
    Vec2 Centre() const { return 0.5f * (min + max); }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// A 2D affine map (columns: x axis, y axis, translation), pixels to pixels.
struct Affine2 {
    Vec2 x{1.0f, 0.0f}, y{0.0f, 1.0f}, t{0.0f, 0.0f};
    Vec2 Apply(Vec2 p) const { return x * p.x + y * p.y + t; }
    Affine2 Then(const Affine2& inner) const;  // this ∘ inner
    Affine2 Inverse() const;
    static Affine2 AroundPivot(Vec2 pivot, float radians, Vec2 scale);
};

// Keeps a 48-pixel design font at about 14 pixels or more in tiny windows.
constexpr float kMinScreenScale = 0.3f;
// Pixels per design pixel of a screen canvas with `referenceSize` in a window
// `width` × `height` pixels: the window's shorter side over the layout's
// shorter side, so a screen reads the same in portrait and landscape; never
// below kMinScreenScale.
float ScreenScale(Vec2 referenceSize, int width, int height);

// Where a UiRect puts its widget inside `parent` (layout pixels), at `scale`
// layout pixels per design pixel, before its object's own scale and turn.
PixelRect PlaceRect(const UiRect& rect, PixelRect parent, float scale);

// A world canvas in the plot: its design pixels (centred on its object, y up)
// to world space, turned to face the camera unless it stands as its object is.
struct WorldCanvasPlacement {
    Mat4 toWorld{1.0f};
    float metresPerPixel = 0.0f;
};
WorldCanvasPlacement PlaceWorldCanvas(const Canvas& canvas, Vec3 cameraRight, Vec3 cameraUp);

// [SECTION] The walk

// One object the walk reaches, in drawing order.
struct UiNode {
    SceneObject& object;
    PixelRect rect;     // the widget's rectangle in the canvas's pixels, before `xf`
    const Affine2& xf;  // its own and its parents' scale and turn: rect pixels to canvas pixels
    float scale;        // canvas pixels per design pixel
    bool snap;          // neither turned nor scaled: text may sit on whole pixels
};

class UiVisitor {
public:
    virtual ~UiVisitor() = default;
    virtual void Visit(const UiNode& node) = 0;
};

class UiLayout {
public:
    UiLayout();

    // Visits the objects of `canvas`'s tree in drawing order (each before its
    // children), the canvas's own object first, which fills `root` (canvas
    // pixels) at `scale`. Objects inactive in the tree, and widgets shrunk to
    // nothing with everything under them, are skipped; a canvas below is left
    // to a walk of its own. Visitors must not change the tree. Allocates
    // nothing while the layout groups' children fit the room kept for them.
    void Walk(SceneObject& canvas, PixelRect root, float scale, bool snap, UiVisitor& visitor);

private:
    void Node(SceneObject& object, PixelRect parent, const PixelRect* placed, float scale,
              bool snap, UiVisitor& visitor);

    Affine2 _xf;
    // Scratch of nested layout groups, used as a stack.
    std::vector<Vec2> _sizes;
    std::vector<LayoutRect> _rects;
    std::vector<SceneObject*> _children;
};

// [SECTION] Text

enum class FontStyle { Regular = 0, Bold = 1 };

// What breaking text into lines needs of a font, in pixels at a size of
// `pixelSize` (1..512; the distance from the lowest descender to the highest
// ascender).
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual bool HasFont() const = 0;
    // Pixels from one pen position to the next.
    virtual float Advance(FontStyle style, int pixelSize, uint32_t codepoint) = 0;
    // Extra advance between two codepoints.
    virtual float Kerning(FontStyle style, int pixelSize, uint32_t left, uint32_t right) const = 0;
    // From the baseline up to the top of tall letters, down to the bottom of
    // descenders (positive), and from one baseline to the next.
    virtual float Ascent(FontStyle style, int pixelSize) const = 0;
    virtual float Descent(FontStyle style, int pixelSize) const = 0;
    virtual float LineHeight(FontStyle style, int pixelSize) const = 0;
};

struct TextLine {
    size_t begin = 0, end = 0;  // codepoints [begin, end)
    float width = 0.0f;         // canvas pixels
};

// A text broken into lines for its rectangle. A line breaks at every newline
// and, for a text marked `wrap`, at the last space before the rectangle's
// width; a text with a `minFontSize` takes the largest size down to it at
// which it fits. It fits when every line is within the rectangle's width and
// the lines together within its height. One that fits at no size it may take
// is laid out at the smallest, broken at spaces as best it can (so it stays
// readable), and does not fit.
class TextLayout {
public:
    TextLayout();

    // Lays `text` out in `rect` (canvas pixels) at `scale` canvas pixels per
    // design pixel, drawn at `rasterScale` screen pixels per canvas pixel
    // (`snap`: at its exact size, else at the nearest of a few steps, so a
    // moving camera does not ask for every size). Returns Fits().
    bool LayOut(const Text& text, PixelRect rect, float scale, float rasterScale, bool snap,
                TextMetrics& metrics);
    // Lays out a plain string at `pixelSize`, `sizeScale` canvas pixels per
    // pixel, in `width`, wrapping at spaces. Returns Fits() for that width alone.
    bool LayOutString(std::string_view text, FontStyle style, int pixelSize, float sizeScale,
                      float width, TextMetrics& metrics);

    bool Fits() const { return _fits; }
    FontStyle Style() const { return _style; }
    int PixelSize() const { return _pixelSize; }
    float SizeScale() const { return _sizeScale; }  // canvas pixels per pixel of PixelSize
    const std::vector<uint32_t>& Codepoints() const { return _codepoints; }
    const std::vector<TextLine>& Lines() const { return _lines; }
    // Height of the lines together, canvas pixels.
    float BlockHeight() const { return _blockHeight; }

private:
    void Decode(std::string_view text);
    // Breaks the codepoints at `pixelSize`; true when they fit in `room`.
    bool Break(int pixelSize, float sizeScale, bool wrap, Vec2 room, TextMetrics& metrics);
    float Measure(size_t begin, size_t end, TextMetrics& metrics) const;

    std::vector<uint32_t> _codepoints;
    std::vector<TextLine> _lines;
    FontStyle _style = FontStyle::Regular;
    int _pixelSize = 0;
    float _sizeScale = 1.0f;
    float _blockHeight = 0.0f;
    bool _fits = true;
};

// [SECTION] Measuring for the dump

// Lays out every live canvas of `scenes` for a window `width` × `height` and
// stores on each UiRect where it is drawn (UiRect::ScreenRect, window pixels
// from the top left, the box round it when turned) and on each Text whether
// it fits (Text::Fits). Widgets not drawn now (inactive, under no live canvas,
// shrunk away, a world canvas without a main camera or behind it) have
// neither; nor has any Text when `metrics` has no font.
void MeasureInterface(std::span<Scene* const> scenes, const Camera* camera, int width, int height,
                      TextMetrics& metrics);

}  // namespace engine
