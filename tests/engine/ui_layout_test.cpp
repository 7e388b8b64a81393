// The interface's layout as the dump measures it: how a screen canvas scales,
// where widgets land in window pixels from the top left, and when a text fits
// its rectangle, wrapped or shrunk only as its designer allows.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "support/test_runtime.h"

namespace {

using engine::Vec2;
using engine::Vec4;

// Letters of a fixed width, half the size: a text's width is easy to count.
class EvenMetrics final : public engine::TextMetrics {
public:
    bool HasFont() const override { return true; }
    float Advance(engine::FontStyle, int px, uint32_t) override { return 0.5f * px; }
    float Kerning(engine::FontStyle, int, uint32_t, uint32_t) const override { return 0.0f; }
    float Ascent(engine::FontStyle, int px) const override { return 0.8f * px; }
    float Descent(engine::FontStyle, int px) const override { return 0.2f * px; }
    float LineHeight(engine::FontStyle, int px) const override { return 1.2f * px; }
};

// The interface scales by the window's shorter side, so portrait and landscape
// read the same, but never below a size a player can still read.
TEST(UiScreenScale, ShorterSideOverTheDesignsWithAReadableFloor) {
    struct Case {
        Vec2 reference;
        int width, height;
        float scale;
    };
    for (const Case& c :
         {Case{{1080, 1920}, 540, 960, 0.5f}, Case{{1080, 1920}, 1280, 720, 720.0f / 1080.0f},
          Case{{1920, 1080}, 540, 960, 0.5f}, Case{{1080, 1920}, 1080, 1920, 1.0f},
          Case{{1080, 1920}, 160, 240, engine::kMinScreenScale}, Case{{0, 1920}, 540, 960, 1.0f}}) {
        EXPECT_FLOAT_EQ(engine::ScreenScale(c.reference, c.width, c.height), c.scale)
            << c.reference.x << "x" << c.reference.y << " in " << c.width << "x" << c.height;
    }
    // A 48-pixel design font stays about 14 pixels high at the floor.
    EXPECT_GE(48.0f * engine::kMinScreenScale, 14.0f);
}

// Twenty-pixel letters are ten wide; a line is 20 high and the next one 24 below.
TEST(UiTextLayout, FitsAsTheDesignerAllowsWrappingAndShrinking) {
    struct Case {
        const char* what;
        std::string text;
        Vec2 room;
        bool wrap;
        float minFontSize;
        bool fits;
        size_t lines;
        int pixelSize;
    };
    const Case cases[] = {
        {"one line inside", "abcd", {50, 30}, false, 0, true, 1, 20},
        {"too wide, wrap not allowed: drawn broken, does not fit",
         "abcd efgh",
         {50, 30},
         false,
         0,
         false,
         2,
         20},
        {"wrap allowed and room for two lines", "abcd efgh", {50, 60}, true, 0, true, 2, 20},
        {"wrap allowed but too low for two lines", "abcd efgh", {50, 30}, true, 0, false, 2, 20},
        {"the designer's newline is no wrap", "ab\ncd", {50, 50}, false, 0, true, 2, 20},
        {"too low for one line", "ab", {50, 15}, false, 0, false, 1, 20},
        {"shrinks to the largest size that fits", "abcdefgh", {50, 30}, false, 10, true, 1, 12},
        {"cannot shrink far enough: at the smallest, no fit",
         "abcdefgh",
         {50, 30},
         false,
         14,
         false,
         1,
         14},
        {"a word wider than the rectangle never fits by wrapping",
         "abcdefgh",
         {50, 90},
         true,
         0,
         false,
         1,
         20},
        {"nothing to show fits", "", {10, 10}, false, 0, true, 0, 20},
    };
    testing_support::TestRuntime rt;
    engine::Text& text =
        rt.Scene().CreateObject("Label", nullptr, false).AddComponent<engine::Text>();
    EvenMetrics metrics;
    engine::TextLayout layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        text.SetText(c.text);
        text.fontSize = 20.0f;
        text.wrap = c.wrap;
        text.minFontSize = c.minFontSize;
        EXPECT_EQ(layout.LayOut(text, {{0, 0}, c.room}, 1.0f, 1.0f, true, metrics), c.fits);
        EXPECT_EQ(layout.Lines().size(), c.lines);
        EXPECT_EQ(layout.PixelSize(), c.pixelSize);
    }
}

// A screen canvas of a 1080 × 1920 design in a 540 × 960 window (scale 0.5)
// and sideways in 1280 × 720 (scale 2/3): anchored corners, a row group, a
// turned widget's box, and widgets not drawn.
TEST(UiMeasure, ScreenRectsInWindowPixelsFromTheTopLeft) {
    testing_support::TestRuntime rt;
    engine::Scene& scene = rt.Scene();
    engine::SceneObject& root = scene.CreateObject("Hud");
    root.AddComponent<engine::Canvas>();
    auto widget = [&](const char* name, engine::SceneObject& parent, Vec2 anchor, Vec2 pivot,
                      Vec2 position, Vec2 size) -> engine::SceneObject& {
        engine::SceneObject& o = scene.CreateObject(name, &parent);
        auto& ui = o.AddComponent<engine::UiRect>();
        ui.anchorMin = ui.anchorMax = anchor;
        ui.pivot = pivot;
        ui.anchoredPosition = position;
        ui.sizeDelta = size;
        return o;
    };
    // 40 design pixels in from the top left corner, 200 × 100.
    engine::SceneObject& corner = widget("Corner", root, {0, 1}, {0, 1}, {40, -40}, {200, 100});
    engine::Text& label = corner.AddComponent<engine::Text>();
    label.SetText("a rather long label");
    label.fontSize = 60.0f;
    // A row of two 100-wide badges, 20 apart, centred at the bottom.
    engine::SceneObject& row = widget("Row", root, {0.5f, 0}, {0.5f, 0}, {0, 0}, {220, 100});
    auto& group = row.AddComponent<engine::LayoutGroup>();
    group.spacing = {20, 0};
    engine::SceneObject& first = widget("First", row, {0, 0}, {0.5f, 0.5f}, {999, 999}, {100, 100});
    widget("Second", row, {0, 0}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    // 300 × 100 at the centre, turned a quarter: drawn as 100 × 300.
    engine::SceneObject& turned =
        widget("Turned", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 100});
    turned.GetTransform().SetLocalEulerAngles({0, 0, 90});
    engine::SceneObject& hidden = widget("Hidden", root, {0, 0}, {0, 0}, {0, 0}, {10, 10});
    hidden.SetActive(false);
    engine::SceneObject& offCanvas = scene.CreateObject("Loose");
    offCanvas.AddComponent<engine::UiRect>();

    EvenMetrics metrics;
    engine::Scene* scenes[] = {&scene};
    const auto rectOf = [](const engine::SceneObject& o) {
        return o.GetComponent<engine::UiRect>()->ScreenRect();
    };
    const auto near = [](std::optional<Vec4> seen, Vec4 wanted) {
        return seen && glm::length(*seen - wanted) < 0.01f;
    };
    engine::MeasureInterface(scenes, nullptr, 540, 960, metrics);
    EXPECT_TRUE(near(rectOf(corner), {20, 20, 100, 50}));
    EXPECT_TRUE(near(rectOf(first), {215, 910, 50, 50}))
        << "placed by the row, not its own anchors";
    EXPECT_TRUE(near(rectOf(turned), {245, 405, 50, 150}));
    EXPECT_FALSE(rectOf(hidden)) << "switched off: not drawn";
    EXPECT_FALSE(rectOf(offCanvas)) << "under no canvas: not drawn";
    EXPECT_EQ(label.Fits(), std::optional<bool>(false)) << "30-pixel letters in a 100-wide box";

    engine::MeasureInterface(scenes, nullptr, 1280, 720, metrics);
    const float s = 720.0f / 1080.0f;
    EXPECT_TRUE(near(rectOf(corner), {40 * s, 40 * s, 200 * s, 100 * s}));
    EXPECT_TRUE(near(rectOf(first), {640 - 110 * s, 720 - 100 * s, 100 * s, 100 * s}));

    label.SetEnabled(false);
    engine::MeasureInterface(scenes, nullptr, 540, 960, metrics);
    EXPECT_FALSE(label.Fits()) << "a text switched off is not drawn";
}

}  // namespace
