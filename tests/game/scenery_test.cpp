// The scenery behaviours: turning, light streaks, a fixed facing, and objects
// that switch others on and off, as a level designer sets them in a scene file.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/light.h"
#include "engine/graphics/line_renderer.h"
#include "engine/scene_test_fixtures.h"

namespace {

using scene_test::SceneTest;

// Heading about the vertical axis in degrees, in [0, 360).
float Heading(engine::SceneObject& o) {
    // Only the horizontal part of the forward vector counts, so 0 is along +z and 90 along +x. A
    // vector along -x gives -90 from atan2, which is returned as 270.
    const engine::Vec3 f = o.GetTransform().Forward();
    float h = std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
    return h < 0.0f ? h + 360.0f : h;
}

// The shorter way round between two headings, from 0 to 180. 350 and 10 differ by 340, which
// becomes 20. The remainder step lets callers pass angles outside one turn: 300 against -60
// differs by 360 and counts as equal.
float AngleBetween(float a, float b) {
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

class SceneryTest : public SceneTest {
protected:
    // A template of the shipped content, copied into the test's content folder.
    // A shipped template with the palette its colours name.
    void CopyShipped(const std::string& contentPath) {
        // The palette is copied along with each template, because the template's colours are
        // looked up in it by name. A failed assertion here leaves only this helper, not the test
        // that called it.
        for (const std::string& path : {contentPath, std::string("palette.json")}) {
            std::ifstream in(std::string(TIDYROW_CONTENT_DIR) + "/" + path, std::ios::binary);
            ASSERT_TRUE(in) << path;
            Write(path, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
        }
    }
    // Takes the objects as a bare comma-separated list and wraps them into a scene. The same file
    // is overwritten on each call, so a test can call this twice to replace its scene.
    void LoadScene(const std::string& objects) {
        Write("scenes/scenery.json", R"({"objects": [)" + objects + "]}");
        Load("scenes/scenery.json");
    }
};

TEST_F(SceneryTest, ASpinnerTurnsFromARandomHeadingAndDrawsANewOneWhenActivatedAgain) {
    LoadScene(R"({"name": "Vane", "id": "still", "rotation": [20, 0, 0],
                  "components": [{"type": "Spinner", "Speed": 0}]},
                 {"name": "Windmill", "id": "turning", "components": [{"type": "Spinner", "Speed": 0.25}]})");
    engine::SceneObject& still = Obj("still");
    engine::SceneObject& turning = Obj("turning");
    Rt().Frames(1);
    // The heading is random, so there is no fixed number to expect. It is read after the first
    // frame and later readings are compared with it.
    const float first = Heading(still);
    EXPECT_NEAR(still.GetTransform().EulerAngles().x, 0.0f, 1e-3f);  // the tilt is replaced
    Rt().Frames(30);
    EXPECT_NEAR(Heading(still), first, 1e-3f);  // Speed 0 stands still

    const float before = Heading(turning);
    Rt().Frames(
        60);  // one second: a quarter turn, clockwise seen from above (the angle is negated)
    // Speed counts turns per second, so 0.25 gives 0.25 * 360 = 90 degrees in 60 frames. The
    // expected angle may be negative, which AngleBetween allows for.
    EXPECT_NEAR(AngleBetween(Heading(turning), before - 90.0f), 0.0f, 0.05f);

    still.SetActive(false);
    still.SetActive(true);
    Rt().Frames(1);
    EXPECT_GT(AngleBetween(Heading(still), first), 1e-3f);
}

TEST_F(SceneryTest, ARotatorKeepsItsTiltAndANegativeSpeedTurnsTheOtherWay) {
    LoadScene(R"({"name": "Sign", "id": "sign", "rotation": [0, 10, 0],
                  "components": [{"type": "Rotator", "Speed": -45}]})");
    // Unlike the spinner, this Speed is in degrees per second and keeps its sign: from 10, one
    // second at -45 ends at -35, the same heading as 325.
    Rt().Frames(60);
    EXPECT_NEAR(AngleBetween(Heading(Obj("sign")), 10.0f - 45.0f), 0.0f, 0.05f);
}

TEST_F(SceneryTest, LightStreaksGetAWidthFromTheirRangeAndSpotLightsThreeTimesIt) {
    LoadScene(R"({"name": "Default", "id": "default",
                  "components": [{"type": "LineRenderer"}, {"type": "Light", "lightType": "Spot", "spotAngle": 40},
                                 {"type": "RandomizeLightStreak"}]},
                 {"name": "Ranged", "id": "ranged",
                  "components": [{"type": "LineRenderer"}, {"type": "Light", "lightType": "Spot"},
                                 {"type": "RandomizeLightStreak", "streakWidthRange": [1, 3]}]},
                 {"name": "Bulb", "id": "bulb",
                  "components": [{"type": "Light", "lightType": "Point", "spotAngle": 40},
                                 {"type": "RandomizeLightStreak"}]},
                 {"name": "Bare", "id": "bare", "components": [{"type": "RandomizeLightStreak"}]})");
    // Without a range in the file the width is exactly 2, and the spot angle of 40 is replaced by
    // 3 * 2 = 6. No frame has run yet, so both are already set by loading. The bare object, with
    // neither line nor light, only has to load.
    EXPECT_EQ(Obj("default").GetComponent<engine::LineRenderer>()->width, 2.0f);
    EXPECT_EQ(Obj("default").GetComponent<engine::Light>()->spotAngle, 6.0f);
    const float w = Obj("ranged").GetComponent<engine::LineRenderer>()->width;
    EXPECT_GE(w, 1.0f);
    EXPECT_LE(w, 3.0f);
    // The width is drawn from the range, so the angle is checked against the width actually drawn;
    // a width of 2.5 would need an angle of 7.5.
    EXPECT_FLOAT_EQ(Obj("ranged").GetComponent<engine::Light>()->spotAngle, 3.0f * w);
    EXPECT_EQ(Obj("bulb").GetComponent<engine::Light>()->spotAngle, 40.0f);  // not a spot light
}

TEST_F(SceneryTest, LookAtCameraSetsItsFixedFacingOnceBeforeTheFirstFrame) {
    LoadScene(
        R"({"name": "Panel", "id": "panel", "rotation": [30, 70, 0], "components": [{"type": "LookAtCamera"}]})");
    engine::SceneObject& panel = Obj("panel");
    Rt().Frames(1);
    EXPECT_NEAR(AngleBetween(Heading(panel), 180.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(panel.GetTransform().Forward().y, 0.0f, 1e-5f);
    // Turned by hand after the facing was set: if the behaviour set it again on a later frame, the
    // heading would go back to 180.
    panel.GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    Rt().Frames(5);
    EXPECT_NEAR(Heading(panel), 90.0f, 1e-3f);  // it does not follow anything
}

TEST_F(SceneryTest, ActivateOnDisableOnlyAnswersItsOwnObjectBeingSwitchedOff) {
    LoadScene(R"({"name": "Lamp Post", "id": "post", "children": [
                   {"name": "Lit", "id": "lit", "components": [{"type": "ActivateOnDisable", "toActivate": "unlit"}]}]},
                 {"name": "Unlit", "id": "unlit", "active": false},
                 {"name": "Loose", "id": "loose", "components": [{"type": "ActivateOnDisable"}]})");
    Obj("post").SetActive(false);  // a parent: nothing
    // Switching off the post also takes the lit child out of play, but the child's own switch is
    // still on, and that is what the behaviour goes by. The post is switched on again before the
    // child's own switch is tried.
    EXPECT_FALSE(Obj("unlit").ActiveSelf());
    Obj("post").SetActive(true);
    Obj("lit").SetActive(false);
    EXPECT_TRUE(Obj("unlit").ActiveSelf());
    Obj("loose").SetActive(false);  // nothing to activate: nothing happens
}

TEST_F(SceneryTest, ActivateOnDisableDoesNothingOnceItsTargetIsGone) {
    LoadScene(
        R"({"name": "Kept", "id": "kept", "components": [{"type": "ActivateOnDisable", "toActivate": "other"}]},
                 {"name": "Other", "id": "other", "active": false})");
    engine::SceneObject& kept = Obj("kept");
    // This must come before the second load, or the object would be destroyed with its scene and
    // the reference would dangle. Its target is not kept, so the behaviour is left pointing at an
    // object that no longer exists.
    Rt()->KeepAcrossLoads(kept);
    LoadScene(R"({"name": "Next"})");  // "other" dies with its scene
    kept.SetActive(false);
    EXPECT_FALSE(kept.ActiveSelf());
}

TEST_F(SceneryTest, DeactivateOnEnableSwitchesItsTargetOffAtEveryActivation) {
    LoadScene(
        R"({"name": "Flag Up", "id": "up", "components": [{"type": "DeactivateOnEnable", "toDectivate": "down"}]},
                 {"name": "Flag Down", "id": "down"})");
    // Being active when the scene loads counts as an activation, so the target is already off
    // before any frame.
    EXPECT_FALSE(Obj("down").ActiveSelf());
    Obj("up").SetActive(false);
    // The target is switched on while the other object is off, so only the new activation can
    // switch it off again.
    Obj("down").SetActive(true);
    Obj("up").SetActive(true);
    EXPECT_FALSE(Obj("down").ActiveSelf());
}

TEST_F(SceneryTest, TileToolHoldsItsListsAndNothingElse) {
    LoadScene(R"({"name": "Tile A", "id": "a"}, {"name": "Tile B", "id": "b"},
                 {"name": "Tiles", "components": [{"type": "TileTool", "allTilesWithCorrectPosition": ["a", "b"],
                                                  "grayTiles": ["a"], "coloredTiles": ["b"]}]})");
    // Two frames give the component the chance to act on its tiles; a tile named in two of its
    // lists must still be active afterwards.
    Rt().Frames(2);
    EXPECT_TRUE(Obj("a").ActiveSelf());
}

TEST_F(SceneryTest, TheShippedSceneryMovesLightsAndSwapsItsFlags) {
    for (const char* t :
         {"templates/weather_vane.json", "templates/lamp.json", "templates/flag.json"})
        CopyShipped(t);
    LoadScene(R"({"template": "templates/weather_vane.json", "id": "vane"},
                 {"template": "templates/lamp.json", "id": "lamp"},
                 {"template": "templates/flag.json", "id": "flag"})");
    engine::SceneObject& arrow = *Active().FindByName("Arrow");
    engine::SceneObject& cups = *Active().FindByName("Cups");
    // One frame runs before the headings are read, so that a heading set at the start is not
    // mistaken for turning. The comparison ignores whole turns, so a part that made exact full
    // turns in these 30 frames would look still.
    Rt().Frames(1);
    const float arrowBefore = Heading(arrow), cupsBefore = Heading(cups);
    Rt().Frames(30);
    EXPECT_GT(AngleBetween(Heading(arrow), arrowBefore), 1.0f);
    EXPECT_GT(AngleBetween(Heading(cups), cupsBefore), 1.0f);

    const float streak =
        Active().FindByName("Light Streak")->GetComponent<engine::LineRenderer>()->width;
    EXPECT_GE(streak, 0.35f);
    EXPECT_LE(streak, 0.6f);
    const float cone = Active().FindByName("Lamp Light")->GetComponent<engine::Light>()->spotAngle;
    // Three times 14 to 19 gives 42 to 57. The cone therefore does not follow the streak measured
    // above, whose width times three is at most 1.8.
    EXPECT_GE(cone, 42.0f);
    EXPECT_LE(cone, 57.0f);

    engine::SceneObject& lowered = Obj("flag/lowered");
    engine::SceneObject& raised = Obj("flag/raised");
    EXPECT_TRUE(lowered.ActiveSelf());
    // The two flags are linked both ways: raising one switches the lowered one off, and switching
    // the raised one off brings the lowered one back. Both changes are immediate, with no frame
    // between.
    raised.SetActive(true);  // the stage that raises the flag
    EXPECT_FALSE(lowered.ActiveSelf());
    raised.SetActive(false);
    EXPECT_TRUE(lowered.ActiveSelf());
}

}  // namespace
