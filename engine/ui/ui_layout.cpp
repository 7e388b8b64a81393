/*
 * Turns canvases into pixel rectangles, visits their objects in order, and breaks texts into lines
 * that fit. UiLayout carries a running transform and shared scratch lists down the recursion, and
 * hands each node to a visitor with its rectangle, transform and scale. TextLayout decodes a text
 * once, then tries pixel sizes against the room it has. MeasureInterface joins the two: it clears
 * old results, walks each canvas with a measuring visitor, and stores window boxes and fit results
 * on the widgets.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"
#include "engine/ui/widgets.h"

namespace engine {

// [SECTION] Rectangles and maps

Affine2 Affine2::Then(const Affine2& inner) const {
    // The inner map acts first. Its axes are directions and take only this map's axes, while its
    // offset is a point and goes through the whole map.
    Affine2 r;
    r.x = x * inner.x.x + y * inner.x.y;
    r.y = x * inner.y.x + y * inner.y.y;
    r.t = Apply(inner.t);
    return r;
}

Affine2 Affine2::Inverse() const {
    const float det = x.x * y.y - y.x * x.y;
    // A flattened map has no inverse. The result has zero axes, so every point lands at the same
    // far-off spot, outside any ordinary rectangle.
    if (std::abs(det) < 1e-12f)
        return Affine2{{0, 0}, {0, 0}, {-1e30f, -1e30f}};  // nothing maps back
    Affine2 r;
    r.x = Vec2(y.y, -x.y) / det;
    r.y = Vec2(-y.x, x.x) / det;
    r.t = -(r.x * t.x + r.y * t.y);
    return r;
}

Affine2 Affine2::AroundPivot(Vec2 pivot, float radians, Vec2 scale) {
    const float c = std::cos(radians), s = std::sin(radians);
    Affine2 r;
    r.x = Vec2(c, s) * scale.x;
    r.y = Vec2(-s, c) * scale.y;
    // The offset is chosen so that the pivot maps to itself: pivot (100, 50) at scale 2 without a
    // turn gives an offset of (-100, -50), and 200 - 100 is 100 again.
    r.t = pivot - (r.x * pivot.x + r.y * pivot.y);
    return r;
}

float ScreenScale(Vec2 referenceSize, int width, int height) {
    // Short sides are compared, so turning a window on its side keeps the scale: a 1920 by 1080
    // design in a 1280 by 720 window gives 720 / 1080, about 0.67, before the lower bound applies.
    const float designShort = std::min(referenceSize.x, referenceSize.y);
    if (!(designShort > 0.0f)) return 1.0f;
    return std::max(kMinScreenScale, static_cast<float>(std::min(width, height)) / designShort);
}

// The size is the span between the anchors plus sizeDelta, so equal anchors give a fixed size and
// spread ones stretch with the parent. In a parent 800 wide starting at 0, anchors and pivot at
// 0.5, a sizeDelta of 200 and a position of 10 put the pivot at 410 and the rectangle from 310 to
// 510.
PixelRect PlaceRect(const UiRect& ui, PixelRect parent, float scale) {
    const Vec2 size = parent.Size();
    const Vec2 anchorMin = parent.min + ui.anchorMin * size;
    const Vec2 anchorMax = parent.min + ui.anchorMax * size;
    const Vec2 rectSize = (anchorMax - anchorMin) + ui.sizeDelta * scale;
    const Vec2 pivot = anchorMin + (anchorMax - anchorMin) * ui.pivot + ui.anchoredPosition * scale;
    PixelRect r;
    r.min = pivot - rectSize * ui.pivot;
    r.max = r.min + rectSize;
    return r;
}

WorldCanvasPlacement PlaceWorldCanvas(const Canvas& canvas, Vec3 cameraRight, Vec3 cameraUp) {
    const Transform& t = canvas.GetTransform();
    WorldCanvasPlacement out;
    // Only the x scale counts and its sign is dropped, so a canvas grows evenly and a negative
    // scale does not mirror it.
    out.metresPerPixel = canvas.worldUnitsPerPixel * std::abs(t.LossyScale().x);
    const Vec3 right = (canvas.faceCamera ? cameraRight : t.Right()) * out.metresPerPixel;
    const Vec3 up = (canvas.faceCamera ? cameraUp : t.Up()) * out.metresPerPixel;
    out.toWorld[0] = Vec4(right, 0.0f);
    out.toWorld[1] = Vec4(up, 0.0f);
    out.toWorld[2] = Vec4(glm::cross(right, up), 0.0f);
    out.toWorld[3] = Vec4(t.Position(), 1.0f);
    return out;
}

// [SECTION] The walk

UiLayout::UiLayout() {
    _sizes.reserve(64);
    _rects.reserve(64);
    _children.reserve(64);
}

void UiLayout::Walk(SceneObject& canvas, PixelRect root, float scale, bool snap,
                    UiVisitor& visitor) {
    // An earlier walk's transform must not leak into this one.
    _xf = Affine2{};
    Node(canvas, root, nullptr, scale, snap, visitor);
}

// Visits an object before its children, depth first. A non-null placed is the rectangle a layout
// group chose and replaces the object's own anchoring. _xf must hold the parent's transform on
// entry and holds it again on every return.
void UiLayout::Node(SceneObject& object, PixelRect parent, const PixelRect* placed, float scale,
                    bool snap, UiVisitor& visitor) {
    if (!object.ActiveInHierarchy()) return;
    PixelRect r = parent;
    const Affine2 outer = _xf;
    if (const UiRect* ui = object.GetComponent<UiRect>()) {
        r = placed ? *placed : PlaceRect(*ui, parent, scale);
        // The object's own scale and turn (tweened by the game) act round the pivot.
        const Transform& t = object.GetTransform();
        const Vec3 localScale = t.LocalScale();
        const Vec3 xAxis = t.LocalRotation() * Vec3(1.0f, 0.0f, 0.0f);
        // Only the turn within the canvas plane is taken, read from where the rotation sends the x
        // axis.
        const float angle = std::atan2(xAxis.y, xAxis.x);
        if (localScale.x != 1.0f || localScale.y != 1.0f || std::abs(angle) > 1e-6f) {
            if (localScale.x == 0.0f || localScale.y == 0.0f)
                return;  // shrunk away: nothing to see or press
            const Vec2 pivotPoint = r.min + r.Size() * ui->pivot;
            _xf = outer.Then(Affine2::AroundPivot(pivotPoint, angle, Vec2(localScale)));
            // A turned or scaled object no longer sits on whole pixels. The flag is passed by
            // value, so this affects the object and its descendants but not its siblings.
            snap = false;
        }
    }

    visitor.Visit(UiNode{object, r, _xf, scale, snap});

    const LayoutGroup* group = object.GetComponent<LayoutGroup>();
    const bool grouping = group && group->IsActiveAndEnabled();
    if (grouping) {
        // The group places its live children; nested groups stack their scratch after ours.
        const size_t base = _children.size();
        for (Transform* child : object.GetTransform().Children()) {
            SceneObject& o = child->Object();
            const UiRect* ui = o.GetComponent<UiRect>();
            // Objects skipped here take up no cell or gap; those that are active but have no
            // UiRect are walked by the second loop.
            if (!ui || !o.ActiveInHierarchy() || o.GetComponent<Canvas>()) continue;
            _children.push_back(&o);
            _sizes.push_back(ui->sizeDelta);
        }
        const size_t count = _children.size() - base;
        _rects.resize(base + count);
        // The spans are used up before any child is walked, since nested groups may reallocate
        // these lists.
        group->Place({r.min, r.max}, scale, std::span<const Vec2>(_sizes.data() + base, count),
                     std::span<LayoutRect>(_rects.data() + base, count));
        for (size_t i = 0; i < count; ++i) {
            // Copied to a local because the nested walk can grow _rects and move its storage,
            // which would leave a pointer into it dangling.
            const PixelRect at{_rects[base + i].min, _rects[base + i].max};
            Node(*_children[base + i], r, &at, scale, snap, visitor);
        }
        // Cutting all three lists back to base gives an enclosing group its own entries back
        // unchanged and keeps the lists equally long.
        _children.resize(base);
        _sizes.resize(base);
        _rects.resize(base);
    }
    for (Transform* child : object.GetTransform().Children()) {
        SceneObject& o = child->Object();
        if (o.GetComponent<Canvas>()) continue;              // a canvas of its own
        if (grouping && o.GetComponent<UiRect>()) continue;  // placed above
        // An object without a UiRect passes its parent's rectangle on, so plain grouping objects
        // do not disturb the layout.
        Node(o, r, nullptr, scale, snap, visitor);
    }
    _xf = outer;
}

// [SECTION] Text

namespace {

// Half a pixel to spare, so rounding never decides whether a text fits.
constexpr float kFitSlackPixels = 0.5f;
constexpr int kMinPixelSize = 3;
constexpr int kMaxPixelSize = 512;

// The next codepoint of UTF-8 text; malformed bytes read as U+FFFD.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow; a stray continuation byte gives -1
    // and is used up alone.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload: E2 82 AC has two extra bytes, so the mask is 0x0F
    // and the value grows from 0x2 to 0x82 to 0x20AC.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so decoding resumes with it. At least
        // the lead byte is used up, so Decode's loop ends.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

// The pixel size a text of `onScreen` screen pixels is drawn at: exact when
// snapped, else the nearest of steps about 8 % apart.
int PixelSizeFor(float onScreen, bool snap) {
    float size = std::round(onScreen);
    if (!snap) {
        // A size of 51 has step 4 and becomes 13 * 4 = 52. Small sizes have step 1, so a text that
        // grows or shrinks smoothly uses few distinct sizes.
        const float step = std::max(1.0f, std::round(onScreen * 0.08f));
        size = std::round(onScreen / step) * step;
    }
    if (!(size >= kMinPixelSize)) return kMinPixelSize;  // NaN too
    return static_cast<int>(std::min<float>(size, kMaxPixelSize));
}

}  // namespace

TextLayout::TextLayout() {
    _codepoints.reserve(256);
    _lines.reserve(16);
}

void TextLayout::Decode(std::string_view text) {
    _codepoints.clear();
    for (size_t i = 0; i < text.size();) _codepoints.push_back(NextCodepoint(text, i));
}

float TextLayout::Measure(size_t begin, size_t end, TextMetrics& m) const {
    float width = 0.0f;
    for (size_t j = begin; j < end; ++j) {
        width += m.Advance(_style, _pixelSize, _codepoints[j]) * _sizeScale;
        if (j > begin)
            width += m.Kerning(_style, _pixelSize, _codepoints[j - 1], _codepoints[j]) * _sizeScale;
    }
    return width;
}

// Breaks greedily in one pass and returns whether every line and the whole block fit the room.
// Lines are index ranges into _codepoints, so they hold only until the next Decode. The pixel
// size, scale, lines and height are overwritten even when the result does not fit.
bool TextLayout::Break(int pixelSize, float sizeScale, bool wrap, Vec2 room, TextMetrics& m) {
    _pixelSize = pixelSize;
    _sizeScale = sizeScale;
    _lines.clear();
    const float maxWidth = room.x + kFitSlackPixels;
    bool fits = true;
    size_t begin = 0, lastSpace = SIZE_MAX;
    float width = 0.0f, widthAtSpace = 0.0f;
    for (size_t i = 0; i < _codepoints.size(); ++i) {
        const uint32_t cp = _codepoints[i];
        if (cp == '\n') {
            _lines.push_back({begin, i, width});
            fits = fits && width <= maxWidth;
            begin = i + 1;
            width = 0.0f;
            // A space before the newline must not serve as a break point for the next line.
            lastSpace = SIZE_MAX;
            continue;
        }
        float advance = m.Advance(_style, pixelSize, cp) * sizeScale;
        if (i > begin) advance += m.Kerning(_style, pixelSize, _codepoints[i - 1], cp) * sizeScale;
        if (cp == ' ') {
            lastSpace = i;
            // Taken before the space's own advance, so a space at the break does not count towards
            // the line's width.
            widthAtSpace = width;
        }
        width += advance;
        // A word wider than the room has no space to break at and runs on, which makes fits false.
        // A space at the very start of a line is no break point, as it would leave an empty line.
        if (wrap && width > maxWidth && lastSpace != SIZE_MAX && lastSpace > begin) {
            _lines.push_back({begin, lastSpace, widthAtSpace});
            fits = fits && widthAtSpace <= maxWidth;
            begin = lastSpace + 1;
            lastSpace = SIZE_MAX;
            // Measured afresh, not subtracted, because the first glyph of a line has no kerning
            // with the one before it.
            width = Measure(begin, i + 1, m);  // what moved to the new line
        }
    }
    // The last line is added even when empty, so _lines.size() - 1 below cannot wrap around.
    _lines.push_back({begin, _codepoints.size(), width});
    fits = fits && width <= maxWidth;

    const float ascent = m.Ascent(_style, pixelSize) * sizeScale;
    const float descent = m.Descent(_style, pixelSize) * sizeScale;
    const float lineHeight = m.LineHeight(_style, pixelSize) * sizeScale;
    // Three lines take two line heights plus one ascent and one descent; the gap below the last
    // line is not counted.
    _blockHeight = static_cast<float>(_lines.size() - 1) * lineHeight + ascent + descent;
    return fits && _blockHeight <= room.y + kFitSlackPixels;
}

bool TextLayout::LayOut(const Text& text, PixelRect rect, float scale, float rasterScale, bool snap,
                        TextMetrics& m) {
    _style = text.bold ? FontStyle::Bold : FontStyle::Regular;
    Decode(text.GetText());
    const Vec2 room = rect.Size();
    const float wanted = text.fontSize * scale;  // canvas pixels
    const int full = PixelSizeFor(wanted * rasterScale, snap);
    if (_codepoints.empty()) {  // nothing to show takes no room
        _lines.clear();
        _pixelSize = full;
        // Glyphs are measured at the raster size and scaled back to canvas pixels: a wanted size
        // of 20 at rasterScale 2 is measured at 40 and multiplied by 0.5.
        _sizeScale = wanted / static_cast<float>(full);
        _blockHeight = 0.0f;
        _fits = true;
        return true;
    }
    _fits = Break(full, wanted / static_cast<float>(full), text.wrap, room, m);
    if (_fits) return true;

    // Smaller sizes are drawn at whole pixels; the largest that fits wins.
    const float perPixel = rasterScale > 0.0f ? 1.0f / rasterScale : 1.0f;
    // Without a minimum size the text's own size is the limit, and a minimum above the font size
    // cannot enlarge the text.
    const float smallest =
        text.minFontSize > 0.0f ? std::min(text.minFontSize, text.fontSize) : text.fontSize;
    int low = std::min(full, PixelSizeFor(smallest * scale * rasterScale, true));
    if (low < full) {
        if (Break(low, perPixel, text.wrap, room, m)) {
            int high = full;  // does not fit
            // Throughout the search low fits and high does not, so it ends with low one below the
            // smallest size known to fail. It relies on smaller sizes fitting whenever a larger
            // one does.
            while (high - low > 1) {
                const int mid = low + (high - low) / 2;
                (Break(mid, perPixel, text.wrap, room, m) ? low : high) = mid;
            }
            // The last size tried may have been one that failed, so the lines are rebuilt for the
            // size chosen.
            _fits = Break(low, perPixel, text.wrap, room, m);
            return _fits;
        }
    }
    // Fits at no size it may take: at the smallest, broken at spaces to stay readable.
    Break(low, low == full ? wanted / static_cast<float>(full) : perPixel, true, room, m);
    _fits = false;
    return false;
}

bool TextLayout::LayOutString(std::string_view text, FontStyle style, int pixelSize,
                              float sizeScale, float width, TextMetrics& m) {
    _style = style;
    Decode(text);
    // The height is unlimited, so only a line wider than the given width makes this false.
    _fits = Break(std::clamp(pixelSize, 1, kMaxPixelSize), sizeScale, true,
                  {width, std::numeric_limits<float>::max()}, m);
    return _fits;
}

// [SECTION] Measuring for the dump

namespace {

// Records, for each object the walk reaches, its box in window pixels from the
// top left (through `toWindow`) and whether its text fits.
class Measure final : public UiVisitor {
public:
    using ToWindow = Vec2 (*)(const void* context, Vec2 canvasPixel);
    Measure(ToWindow toWindow, const void* context, float rasterScale, TextMetrics& metrics)
        : _toWindow(toWindow), _context(context), _rasterScale(rasterScale), _metrics(metrics) {}

    void Visit(const UiNode& node) override {
        if (UiRect* ui = node.object.GetComponent<UiRect>()) {
            // Starts inside out so that the first corner sets both bounds. Taking all four corners
            // gives a turned widget its upright enclosing box.
            Vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
            for (const Vec2 corner : {node.rect.min, Vec2(node.rect.max.x, node.rect.min.y),
                                      node.rect.max, Vec2(node.rect.min.x, node.rect.max.y)}) {
                const Vec2 p = _toWindow(_context, node.xf.Apply(corner));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            ui->SetScreenRect(Vec4(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
        }
        Text* text = node.object.GetComponent<Text>();
        // Without a font the result stays unset, as MeasureInterface left it, instead of claiming
        // a fit.
        if (text && text->IsActiveAndEnabled() && _metrics.HasFont())
            text->SetFits(
                _text.LayOut(*text, node.rect, node.scale, _rasterScale, node.snap, _metrics));
    }

private:
    // A plain function pointer with a context pointer; the context must outlive the visitor, as
    // the locals in MeasureInterface do.
    ToWindow _toWindow;
    const void* _context;
    float _rasterScale;
    TextMetrics& _metrics;
    // Reused for every text of the walk, so its lists keep their capacity.
    TextLayout _text;
};

struct ScreenWindow {
    float height;
};

struct WorldWindow {
    Mat4 toClip;
    Vec2 size;
};

}  // namespace

void MeasureInterface(std::span<Scene* const> scenes, const Camera* camera, int width, int height,
                      TextMetrics& metrics) {
    // A minimised window may have size 0, and the aspect ratio below divides by the height.
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::vector<Canvas*> canvases;
    for (Scene* scene : scenes) {
        // Old results are cleared first, so a widget the walks do not reach reads as unmeasured
        // and not as it was last time.
        for (UiRect* ui : scene->FindAll<UiRect>(true)) ui->SetScreenRect(std::nullopt);
        for (Text* text : scene->FindAll<Text>(true)) text->SetFits(std::nullopt);
        for (Canvas* canvas : scene->FindAll<Canvas>())
            if (canvas->IsActiveAndEnabled()) canvases.push_back(canvas);
    }

    UiLayout layout;
    const Vec2 window(static_cast<float>(width), static_cast<float>(height));
    for (Canvas* canvas : canvases) {
        if (canvas->mode == CanvasMode::Screen) {
            const ScreenWindow flip{window.y};
            // Canvas pixels are already window pixels here, so the raster scale is 1; only y is
            // flipped, to count from the top.
            Measure measure(
                [](const void* c, Vec2 p) {
                    return Vec2(p.x, static_cast<const ScreenWindow*>(c)->height - p.y);
                },
                &flip, 1.0f, metrics);
            layout.Walk(canvas->Object(), {{0.0f, 0.0f}, window},
                        ScreenScale(canvas->referenceSize, width, height), true, measure);
            continue;
        }
        if (!camera) continue;
        // As the window draws it: in front of the camera only, its text at the
        // size it has on screen there.
        const Mat4 view = camera->ViewMatrix();
        const float depth = (view * Vec4(canvas->GetTransform().Position(), 1.0f)).z;
        if (depth <= camera->nearClip) continue;
        const Transform& eye = camera->GetTransform();
        const WorldCanvasPlacement placed = PlaceWorldCanvas(*canvas, eye.Right(), eye.Up());
        const WorldWindow world{
            camera->ProjectionMatrix(window.x / window.y) * view * placed.toWorld, window};
        // Window pixels covered by one metre at depth 1: a height of 1080 and a 90 degree view
        // give 540. Dividing by depth below makes that 108 at depth 5, and 0.01 metres per canvas
        // pixel then gives a raster scale of 1.08.
        const float pixelsPerMetreAtOne =
            0.5f * window.y / std::tan(0.5f * camera->fieldOfView * kDegToRad);
        Measure measure(
            [](const void* c, Vec2 p) {
                const auto& w = *static_cast<const WorldWindow*>(c);
                const Vec4 clip = w.toClip * Vec4(p.x, p.y, 0.0f, 1.0f);
                // A point level with or behind the camera cannot be divided by w and is put at the
                // window's centre.
                const Vec2 ndc = clip.w > 1e-6f ? Vec2(clip) / clip.w : Vec2(0.0f);
                return Vec2((ndc.x + 1.0f) * 0.5f * w.size.x, (1.0f - ndc.y) * 0.5f * w.size.y);
            },
            &world, placed.metresPerPixel * pixelsPerMetreAtOne / depth, metrics);
        // The canvas is centred on its transform, and its size in the world comes from
        // metresPerPixel, so the walk itself uses scale 1.
        const Vec2 half = 0.5f * canvas->referenceSize;
        layout.Walk(canvas->Object(), {-half, half}, 1.0f, false, measure);
    }
}

}  // namespace engine
