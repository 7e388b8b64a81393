// What a player sees of the interface: widgets drawn with their object's
// turn and scale, row, column and grid groups, corner anchors that hold in
// portrait and landscape, and a world-space sign hidden where a shed stands
// in front of it. Positions follow from the fixture's design pixels
// (1080 × 1920 reference, scaled by the window's shorter side).
#include "engine/render/ui_renderer.h"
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
          Case{{1080, 1920}, 160, 240, engine::render::UiRenderer::kMinScreenScale},
          Case{{0, 1920}, 540, 960, 1.0f}}) {
        EXPECT_FLOAT_EQ(engine::render::UiRenderer::ScreenScale(c.reference, c.width, c.height),
                        c.scale)
            << c.reference.x << "x" << c.reference.y << " in " << c.width << "x" << c.height;
    }
    // A 48-pixel design font stays about 14 pixels high at the floor.
    EXPECT_GE(48.0f * engine::render::UiRenderer::kMinScreenScale, 14.0f);
}

}  // namespace
