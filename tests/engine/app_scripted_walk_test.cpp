// Scripted walks: the joystick vector a walk pushes for a camera, and walks of
// the hero on a small plot (around a wall, to the nearest usable target, with
// a camera turned sideways), timed with "after".
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/input_script.h"
#include "app/scripted_walk.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/navigation/nav_static.h"
#include "engine/navigation/navigation.h"
#include "support/hero_plot.h"
#include "support/test_runtime.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// [SECTION] Steering

TEST(ScriptedWalkSteering, JoystickHeadsTheHeroWhereTheWayGoesForAnyCamera) {
    // The game walks h·right + v·up of the camera, flattened: check that the
    // stick given comes out as the direction asked, for cameras looking down
    // from several sides.
    for (const float yaw : {0.0f, 90.0f, 180.0f, -135.0f, 33.0f}) {
        // At pitch 10 the camera's up vector flattens to only about sin 10° = 0.17 of its length,
        // while at 89 it lies almost wholly on the ground. The vertical part of the stick has to
        // make up for that, or the walk would bend toward the camera's right axis.
        for (const float pitch : {50.0f, 89.0f, 10.0f}) {
            const engine::Quat camera = engine::EulerDegrees({pitch, yaw, 0.0f});
            // The y parts must have no influence, and the lengths run from about 0.2 to 5 although
            // the stick is expected at length 1 for each of them.
            for (const Vec3 want :
                 {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(-3, 0.5f, -4), Vec3(0.2f, -1, -0.1f)}) {
                SCOPED_TRACE(testing::Message() << "yaw " << yaw << " pitch " << pitch
                                                << " toward (" << want.x << ", " << want.z << ")");
                const Vec2 stick = app::JoystickToward(want, camera);
                EXPECT_NEAR(glm::length(stick), 1.0f, 1e-4f) << "a thumb at the rim";
                // Both directions are made unit length because flattening shortens the walked one,
                // so their dot product is the cosine of the angle between them. A slack of 1e-4
                // allows about 0.8 degrees.
                Vec3 walked = camera * Vec3(stick.x, stick.y, 0.0f);
                walked.y = 0.0f;
                const Vec2 got = glm::normalize(Vec2(walked.x, walked.z));
                const Vec2 asked = glm::normalize(Vec2(want.x, want.z));
                EXPECT_NEAR(glm::dot(got, asked), 1.0f, 1e-4f);
            }
        }
    }
    // With no horizontal part there is nothing to normalise; dividing by that zero length would
    // give NaN, which fails this exact comparison.
    EXPECT_EQ(app::JoystickToward(Vec3(0, 2, 0), engine::Quat(1, 0, 0, 0)), Vec2(0.0f))
        << "straight up: no push";
}

// [SECTION] Walks on a small plot

// Says it is no walk target while `used` (as a carried item would).
class WalkSpot : public engine::Component {
public:
    bool used = false;
    bool IsWalkTarget() const override { return !used; }
    static void Describe(engine::Fields<WalkSpot>&) {}
};

// A walk test first places its objects with Thing and Wall, then calls Play, which builds
// navigation and runs frames until the script finishes or the frame limit is reached. The checks
// afterwards read the player, the trace and the hero's position.
class ScriptedWalkPlot : public testing::Test {
protected:
    ScriptedWalkPlot() {
        // The registry is global and this constructor runs once per test, so the same name is
        // registered again and again within one process.
        engine::ComponentRegistry::Global().Register<WalkSpot>("WalkSpot");
        plot = hero_fixture::BuildPlot(rt, 50.0f, {0, 0, -8});
        plot.hero->SetId("hero");
        rt.Scene().RegisterId(*plot.hero);
        // The ground's box is scaled to 60 × 1 × 60 m; the mesh box is in its units.
        Nav(*rt.Scene().FindByName("Ground"), engine::NavStaticKind::Walkable, {1, 1, 1});
    }
    void Nav(engine::SceneObject& o, engine::NavStaticKind kind, Vec3 size) {
        auto& nav = o.AddComponent<engine::NavStatic>();
        nav.kind = kind;
        nav.size = size;
    }
    engine::SceneObject& Thing(const std::string& id, Vec3 at) {
        engine::SceneObject& o = rt.Scene().CreateObject(id);
        o.GetTransform().SetPosition(at);
        o.SetId(id);
        rt.Scene().RegisterId(o);
        return o;
    }
    // A wall across x = -4..4 at z = -3, which the straight way to z > -3 crosses.
    void Wall() {
        engine::SceneObject& wall = Thing("wall", {0, 1, -3});
        wall.GetTransform().SetLocalScale({8, 2, 1});
        wall.AddComponent<engine::BoxCollider>();
        // The unit box is in the wall's own units, so the scale turns it into 8 × 2 × 1 m,
        // covering z from -3.5 to -2.5.
        Nav(wall, engine::NavStaticKind::Obstacle, {1, 1, 1});
    }
    void Play(const std::string& text, int frames) {
        // Navigation is built here and not in the constructor because each test adds its wall and
        // targets after the fixture is made. An object placed after Play is not part of this
        // build.
        rt->GetNavigation().Build(rt.Scene());
        engine::Problems problems;
        app::InputScript script;
        ASSERT_TRUE(app::ParseInputScript(text, "walk.json", script, problems))
            << problems[0].ToString();
        // The player has to exist before the callback is set, since the callback dereferences it
        // on each frame that runs.
        player.emplace(*rt, std::move(script));
        rt->onFrameInput = [this] { player->ApplyDue(); };
        for (int i = 0; i < frames && !player->Finished(); ++i) {
            rt.Frames(1);
            const Vec3 p = plot.hero->GetTransform().Position();
            // The band is the wall's half depth of 0.5 m plus a margin of 0.3, so z between -3.8
            // and -2.2 counts as inside. It is tested after each frame because the final position
            // alone would not reveal a way through the wall.
            if (std::abs(p.x) < 4.0f && std::abs(p.z + 3.0f) < 0.5f + 0.3f) throughWall = true;
        }
    }
    std::vector<engine::Trace::Json> Walks() {
        std::vector<engine::Trace::Json> walks;
        // Button events share the "input" channel, so walks are picked out by their own key.
        for (const auto& line : rt->GetTrace().Of("input"))
            if (line.contains("walk_to")) walks.push_back(line);
        return walks;
    }
    Vec3 Hero() { return plot.hero->GetTransform().Position(); }

    // Declaration order matters: the constructor body fills the plot from the runtime, and the
    // player, made from the same runtime, is destroyed before it.
    testing_support::TestRuntime rt;
    hero_fixture::Plot plot;
    std::optional<app::InputScriptPlayer> player;
    bool throughWall = false;
};

TEST_F(ScriptedWalkPlot, WalksAroundAWallToTheTargetAndStopsBesideIt) {
    Wall();
    Thing("crate", {0, 0, 4});
    Play(R"({"events": [{"t": 0, "walk_to": "crate"}]})", 60 * 30);
    ASSERT_TRUE(player->Finished());
    EXPECT_FALSE(player->Failed()) << player->Error().ToString();
    EXPECT_FALSE(throughWall) << "the way goes round the wall, not into it";
    const auto walks = Walks();
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0]["arrived"], true);
    EXPECT_EQ(walks[0]["object"], "crate");
    EXPECT_LE(std::hypot(Hero().x, Hero().z - 4.0f), app::kArrivalMetres + 0.05f);
    EXPECT_FLOAT_EQ(rt->GetInput().ScreenAxis("Vertical"), 0.0f) << "the thumb lets go on arrival";
    EXPECT_FLOAT_EQ(rt->GetInput().ScreenAxis("Horizontal"), 0.0f);
}

TEST_F(ScriptedWalkPlot, ACameraTurnedSidewaysStillSteersHimThere) {
    plot.follow->RotationAngleY = 90.0f;
    Thing("crate", {-6, 0, -8});
    // The frame limit lies one second beyond the timeout, so a walk that goes astray ends as a
    // failure of the player instead of merely running out of frames.
    Play(R"({"events": [{"t": 0, "walk_to": "crate", "timeout": 5}]})", 60 * 6);
    EXPECT_FALSE(player->Failed()) << player->Error().ToString();
    EXPECT_LE(std::hypot(Hero().x + 6.0f, Hero().z + 8.0f), app::kArrivalMetres + 0.05f);
}

TEST_F(ScriptedWalkPlot, ArrivesWhenHisTriggerVolumeTouchesTheTarget) {
    // A pick-up reach of 2 m around the hero: he is there once it touches the
    // crate, long before he stands within 0.6 m of it.
    auto& reach = plot.hero->AddComponent<engine::SphereCollider>();
    reach.SetRadius(2.0f);
    reach.SetIsTrigger(true);
    Thing("crate", {0, 0.5f, 0}).AddComponent<engine::BoxCollider>();
    Play(R"({"events": [{"t": 0, "walk_to": "crate"}]})", 60 * 10);
    EXPECT_FALSE(player->Failed()) << player->Error().ToString();
    // The hero comes from z = -8 and the crate's near face is at z = -0.5, so standing at z =
    // -2.45 gives 1.95. The bounds place him just inside the 2 m reach, within one frame's step of
    // first contact.
    const float fromCrate = -Hero().z - 0.5f;
    EXPECT_GT(fromCrate, 1.9f);
    EXPECT_LT(fromCrate, 2.0f);
}

TEST_F(ScriptedWalkPlot, NearestSkipsWhatIsNoTargetNowAndAfterCountsFromTheArrival) {
    WalkSpot& nearSpot = Thing("near", {0, 0, -5}).AddComponent<WalkSpot>();
    // The spot 3 m away would win on distance, so only its refusal makes the one at 5 m the
    // nearest, ahead of the one at 9 m.
    nearSpot.used = true;
    Thing("far", {5, 0, -8}).AddComponent<WalkSpot>();
    Thing("farther", {-9, 0, -8}).AddComponent<WalkSpot>();
    Play(
        R"({"events": [{"t": 0, "walk_to": "nearest:WalkSpot"}, {"after": 0.5, "button": "Fire"}]})",
        60 * 10);
    EXPECT_FALSE(player->Failed()) << player->Error().ToString();
    const auto inputs = rt->GetTrace().Of("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0]["object"], "far");
    // The walk's "t" is its arrival, and "at" is the moment the button falls due. The event is
    // applied on the first frame that reaches that moment, hence up to 1/60 s of lag in the next
    // check.
    EXPECT_NEAR(inputs[1]["at"].get<double>(), inputs[0]["t"].get<double>() + 0.5, 1e-5);
    EXPECT_NEAR(inputs[1]["t"].get<double>(), inputs[1]["at"].get<double>(), 1.0 / 60.0 + 1e-6);
}

// The frame is the event's start plus its timeout at 60 frames a second: (0.5 + 1) × 60 = 90, and
// 2 × 60 = 120. An unknown component type fails on frame 1, since waiting cannot make it appear.
struct Unreachable {
    const char* name;
    const char* script;
    int failFrame;
    const char* reason;
};

class ScriptedWalkUnreachable : public ScriptedWalkPlot,
                                public testing::WithParamInterface<Unreachable> {};

TEST_P(ScriptedWalkUnreachable, FailsAtItsTimeoutNamingTheEvent) {
    const Unreachable& c = GetParam();
    Play(c.script, 60 * 5);
    ASSERT_TRUE(player->Failed());
    EXPECT_EQ(rt->GetTime().FrameCount(), static_cast<uint64_t>(c.failFrame));
    EXPECT_EQ(player->Error().pointer, "/events/0/walk_to");
    EXPECT_NE(player->Error().reason.find(c.reason), std::string::npos) << player->Error().reason;
    const auto walks = Walks();
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0]["arrived"], false);
    EXPECT_EQ(walks[0]["position"], engine::Trace::Json::parse("[0.0, 0.0, -8.0]"))
        << "he never moved";
    EXPECT_FLOAT_EQ(rt->GetInput().ScreenAxis("Vertical"), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptedWalkUnreachable,
    testing::Values(
        Unreachable{"NoSuchObject",
                    R"({"events": [{"t": 0.5, "walk_to": "nobody", "timeout": 1}]})", 90,
                    "did not arrive within 1 s: there is no object with id \"nobody\""},
        Unreachable{"NoTargetOfTheType",
                    R"({"events": [{"t": 0, "walk_to": "nearest:WalkSpot", "timeout": 2}]})", 120,
                    "no active object has a WalkSpot"},
        Unreachable{"NoSuchType", R"({"events": [{"t": 0, "walk_to": "nearest:Nothing"}]})", 1,
                    "no component type \"Nothing\""}),
    [](const testing::TestParamInfo<Unreachable>& info) { return info.param.name; });

}  // namespace
