// What a player sees of the interface: widgets drawn with their object's
// turn and scale, row, column and grid groups, corner anchors that hold in
// portrait and landscape, and a world-space sign hidden where a shed stands
// in front of it. Positions follow from the fixture's design pixels
// (1080 × 1920 reference, scaled by the window's shorter side).
#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/graphics/camera.h"
#include "engine/render/ui_renderer.h"
#include "engine/scene/font_files.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/font_faces.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"
#include "render/render_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using render_testing::Picture;

// Design pixels (y up from the bottom left of a 1080-wide layout) to window
// pixels (y down), for a window `height` high at `scale`.
Vec2 FromDesign(Vec2 design, float scale, int width, int height, bool fromRight = false) {
    const float x =
        fromRight ? static_cast<float>(width) - (1080.0f - design.x) * scale : design.x * scale;
    return {x, static_cast<float>(height) - design.y * scale};
}

bool Near(Vec3 seen, Vec3 wanted) {
    return glm::length(seen - wanted) < 0.12f;
}

const Vec3 kRed(0xe0 / 255.0f, 0x40 / 255.0f, 0x40 / 255.0f);
const Vec3 kGreen(0x40 / 255.0f, 0xc0 / 255.0f, 0x40 / 255.0f);
const Vec3 kWhite(1.0f);
const Vec3 kOrange(0xf0 / 255.0f, 0x80 / 255.0f, 0x30 / 255.0f);

class UiRenderTest : public render_testing::RenderFixture {};

TEST_F(UiRenderTest, TurnedAndScaledWidgetsLayoutGroupsAndAWorldSignBehindAShed) {
    Open("ui", "scenes/widgets.json", 360, 640);
    const Picture p = Draw(2);
    Keep(p, "ui_portrait");
    const float s = 360.0f / 1080.0f;
    const auto at = [&](Vec2 pixel) {
        return p.MeanAround(static_cast<int>(pixel.x), static_cast<int>(pixel.y), 1);
    };

    // The row: three badges centred in the top panel, design centres x 320, 540, 760 at y 1770.
    const Vec2 turned = FromDesign({540, 1770}, s, 360, 640);
    const float half = 80.0f * s;
    // Turned 30° anticlockwise: its corner now points at 75°; the square's own corner (45°) is
    // empty.
    const float d = 33.0f / 26.7f * half;
    EXPECT_TRUE(Near(at(turned + Vec2(d * std::cos(75 * engine::kDegToRad),
                                      -d * std::sin(75 * engine::kDegToRad))),
                     kRed))
        << "turned corner";
    EXPECT_FALSE(Near(at(turned + Vec2(0.95f * half, -0.95f * half)), kRed))
        << "unturned corner left empty";
    const Vec2 popped = FromDesign({760, 1770}, s, 360, 640);
    EXPECT_TRUE(Near(at(popped + Vec2(1.2f * half, 0)), kGreen)) << "scaled 1.4 round its pivot";

    // The grid: three cells a row from the top left; the fourth starts the second row, the sixth is
    // empty.
    EXPECT_TRUE(Near(at(FromDesign({120, 240}, s, 360, 640)), kWhite)) << "fourth cell";
    EXPECT_TRUE(Near(at(FromDesign({400, 380}, s, 360, 640)), kWhite)) << "third cell";
    EXPECT_FALSE(Near(at(FromDesign({400, 240}, s, 360, 640)), kWhite)) << "no sixth cell";

    // The column, aligned lower right: the narrow child hugs the right edge.
    EXPECT_TRUE(Near(at(FromDesign({965, 90}, s, 360, 640)), kOrange));
    EXPECT_FALSE(Near(at(FromDesign({800, 90}, s, 360, 640)), kOrange));

    // The world sign: its right half shows, the shed hides its left half.
    const Vec3 blue(0x20 / 255.0f, 0x50 / 255.0f, 0xd0 / 255.0f);
    const Vec3 signRight = at(ToPixels({1.6f, 2.6f, 3.0f}));
    const Vec3 signLeft = at(ToPixels({-1.6f, 1.6f, 3.0f}));
    EXPECT_GT(signRight.b, signRight.r + 0.2f) << "the sign is seen";
    EXPECT_LT(signLeft.b, signLeft.r) << "the shed stands in front of the sign";
}

TEST_F(UiRenderTest, AnchoredCornersHoldInLandscape) {
    Open("ui", "scenes/widgets.json", 640, 360);
    const Picture p = Draw(2);
    Keep(p, "ui_landscape");
    const float s = 360.0f / 1080.0f;  // the shorter side sets the scale
    const auto at = [&](Vec2 pixel) {
        return p.MeanAround(static_cast<int>(pixel.x), static_cast<int>(pixel.y), 1);
    };
    EXPECT_TRUE(Near(at(FromDesign({965, 90}, s, 640, 360, true)), kOrange)) << "bottom right";
    EXPECT_TRUE(Near(at(FromDesign({120, 240}, s, 640, 360)), kWhite)) << "bottom left";
    EXPECT_TRUE(Near(at({320.0f + (760.0f - 540.0f) * s + 1.2f * 80.0f * s, 50.0f}), kGreen))
        << "top centre";
}

// The dump's rectangles are where the window draws: the interface measured for
// the window's size (as a headless run measures it for --screen) and drawn
// there agree at the edges of plain, scaled, grid-placed and column-placed
// widgets, and of the world sign's visible side, upright and sideways.
TEST_F(UiRenderTest, TheMeasuredScreenRectsAreWhereTheWidgetsAreDrawn) {
    struct Case {
        int width, height;
    };
    for (const Case size : {Case{360, 640}, Case{640, 360}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        Open("ui", "scenes/widgets.json", size.width, size.height);
        const Picture p = Draw(2);
        engine::FontFaces fonts;
        std::string error, warning;
        ASSERT_TRUE(fonts.Load(engine::FindFontFiles(Rt().Scenes().GetAssets(), Rt().GetLog()),
                               error, warning))
            << error;
        engine::Scene* scenes[] = {&Rt().ActiveScene(), &Rt().KeptScene()};
        engine::MeasureInterface(scenes, engine::Camera::Main(Rt()), size.width, size.height,
                                 fonts);

        struct Widget {
            const char* name;
            Vec3 colour;
            bool rightHalfOnly;  // the shed hides the left half
        };
        const Vec3 blue(0x20 / 255.0f, 0x50 / 255.0f, 0xd0 / 255.0f);
        for (const Widget w : {Widget{"Popped", kGreen, false}, Widget{"C4", kWhite, false},
                               Widget{"Narrow", kOrange, false}, Widget{"Board", blue, true}}) {
            SCOPED_TRACE(w.name);
            const engine::SceneObject* o = nullptr;
            for (engine::UiRect* ui : Rt().ActiveScene().FindAll<engine::UiRect>())
                if (ui->Object().Name() == w.name) o = &ui->Object();
            ASSERT_NE(o, nullptr);
            const auto rect = o->GetComponent<engine::UiRect>()->ScreenRect();
            ASSERT_TRUE(rect.has_value());
            const float x0 = rect->x, y0 = rect->y, x1 = rect->x + rect->z, y1 = rect->y + rect->w;
            const float left = w.rightHalfOnly ? 0.5f * (x0 + x1) : x0;
            const float midX = 0.5f * (left + x1), midY = 0.5f * (y0 + y1);
            const auto seen = [&](float x, float y) {
                return Near(p.MeanAround(static_cast<int>(std::lround(x)),
                                         static_cast<int>(std::lround(y)), 0),
                            w.colour);
            };
            constexpr float kIn = 2.5f, kOut = 2.5f;
            EXPECT_TRUE(seen(x1 - kIn, midY)) << "right edge, inside";
            EXPECT_FALSE(seen(x1 + kOut, midY)) << "right edge, outside";
            EXPECT_TRUE(seen(midX, y0 + kIn)) << "top edge, inside";
            EXPECT_FALSE(seen(midX, y0 - kOut)) << "top edge, outside";
            EXPECT_TRUE(seen(midX, y1 - kIn)) << "bottom edge, inside";
            EXPECT_FALSE(seen(midX, y1 + kOut)) << "bottom edge, outside";
            if (!w.rightHalfOnly) {
                EXPECT_TRUE(seen(x0 + kIn, midY)) << "left edge, inside";
                EXPECT_FALSE(seen(x0 - kOut, midY)) << "left edge, outside";
            }
        }
        TearDown();
    }
}

}  // namespace
