// The level's end: the hero led to the viewpoint and the win decision (the
// win screen, or a random level once the game is done), the guest's walk,
// what the level hides, and the win screen's map of plots.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/navigation/nav_agent.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/hero/hero_move.h"
#include "game/level_end/guest_stickman.h"
#include "game/level_end/hero_anim_end.h"
#include "game/level_end/level_end_map.h"
#include "game/progress/level_progress.h"
#include "support/scene_flow.h"

namespace {

using scene_flow::Flow;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::LevelFinisher::LevelEndMap;
using Tidyrow::Scripts::Observer::LevelProgress;
using Tidyrow::Scripts::Wallet::GameWallet;

// Plays the end of a level in small scenes written as JSON text, and checks what the player would
// see and what gets saved. Raising OnLevelFinished sets it going: the hero walks to the viewpoint,
// the level complete is sent, and about a second later either the win screen opens or a random
// level loads. Further tests cover the guest's walk, the map that shows levels as zones, and the
// zones made from the build list. Saved values must be set before a level is opened, and the
// shipped controllers are read from the content folder and copied into each build.
std::string Shipped(const std::string& contentPath) {
    std::ifstream in(std::filesystem::path(TIDYROW_CONTENT_DIR) / contentPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written as a JSON array, so the result can be spliced into the scene text as a position.
std::string Vec(engine::Vec3 v) {
    std::ostringstream s;
    s << "[" << v.x << ", " << v.y << ", " << v.z << "]";
    return s.str();
}

// A level: a walkable ground, the hero at the origin with his navigation agent
// (off until the level end), the level end with its viewpoint, a guest, the
// things the end hides and an empty win screen.
struct Plot {
    // Five units from the hero's start at the origin (a 3-4-5 triangle), well outside the arrival
    // distance, so by default he really has to walk.
    engine::Vec3 viewpoint{4.0f, 0.0f, 3.0f};
    // Goes into the scene as the walk's limit in seconds. The unreachable cases shorten it to 3 to
    // keep the run brief.
    float walkTimeLimit = 20.0f;

    // Lets a Plot be handed to Flow as the function that writes level i. The number only goes into
    // the level's name; apart from that the levels of a build are alike.
    std::string operator()(int i) const {
        // The list of things to hide has a null between the gauge and the panel: the null must be
        // skipped and the panel still switched off. The win screen starts inactive, so finding it
        // active later means the level end opened it.
        return R"({"objects": [
    {"name": "Bootstrap", "components": [{"type": "GameBootstrapper"}]},
    {"name": "Level )" +
               std::to_string(i) + R"(", "id": "level", "components": [{"type": "SceneLoader"}]},
    {"name": "Camera", "position": [0, 10, -10], "rotation": [45, 0, 0], "components": [{"type": "Camera"}, {"type": "CameraFollow"}]},
    {"name": "Ground", "position": [0, -0.5, 0], "scale": [30, 1, 30],
     "components": [{"type": "BoxCollider"}, {"type": "NavStatic", "kind": "Walkable"}]},
    {"name": "Hero", "id": "hero", "components": [
      {"type": "CharacterMover", "id": "heroMover", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
      {"type": "HeroMove", "characterMover": "heroMover"},
      {"type": "Animator", "id": "heroAnimator", "controller": "controllers/hero.json"},
      {"type": "HeroAnimator", "animator": "heroAnimator", "characterMover": "heroMover"},
      {"type": "NavAgent", "enabled": false, "speed": 4, "acceleration": 12, "angularSpeed": 540, "radius": 0.4}]},
    {"name": "Gauge", "id": "gauge"},
    {"name": "Panel", "id": "panel"},
    {"name": "Level End", "id": "end", "components": [
      {"type": "LevelEnd", "toDisableWhenEnd": ["gauge", null, "panel"]},
      {"type": "HeroAnimEnd", "levelWinCanvas": "win", "playerTargetPosition": "viewpoint", "navMeshAgent": "hero",
       "heroMove": "hero", "heroAnimator": "hero", "walkTimeLimit": )" +
               std::to_string(walkTimeLimit) + R"(}]},
    {"name": "Viewpoint", "id": "viewpoint", "position": )" +
               Vec(viewpoint) + R"(},
    {"name": "Guest", "id": "guest", "position": [-6, 0, -6], "components": [
      {"type": "Animator", "controller": "controllers/guest.json"},
      {"type": "GuestStickman", "target": "guestSpot", "moveTime": 2}]},
    {"name": "Guest Spot", "id": "guestSpot", "position": [3, 0, 1], "rotation": [0, 90, 0]},
    {"name": "Win", "id": "win", "active": false}]})";
    }
};

class LevelEndTest : public testing::Test {
protected:
    // The wallet is static and outlives each runtime. It is reset on both sides of a test, so
    // money from an earlier test is not seen here and none is passed on.
    void SetUp() override { GameWallet::ResetForTests(); }
    void TearDown() override { GameWallet::ResetForTests(); }

    // A build of `levels` levels like `plot`, the shipped controllers beside them.
    static std::unique_ptr<Flow> Build(int levels, const Plot& plot = {}) {
        auto flow = std::make_unique<Flow>(plot, levels);
        // Both controllers have to be in place before a level is opened, since the scene names
        // them by these paths.
        flow->Write("controllers/hero.json", Shipped("controllers/hero.json"));
        flow->Write("controllers/guest.json", Shipped("controllers/guest.json"));
        return flow;
    }

    static int Completes(Flow& w) {
        int n = 0;
        // Each comparison adds 0 or 1, so other analytics events in the trace do not count.
        for (const auto& a : w.Rt()->GetTrace().Of("analytics"))
            n += a["event"] == "ProgressionComplete";
        return n;
    }
    static float HeroDistance(Flow& w) {
        return glm::length(w.Obj("hero").GetTransform().Position() -
                           w.Obj("viewpoint").GetTransform().Position());
    }
    // Frames until the hero has been reported arrived (the level complete sent), at most `seconds`.
    static void WalkUntilArrived(Flow& w, float seconds) {
        // Time is counted at 60 frames a second. Running out of it is no failure here, so the
        // caller has to check Completes afterwards.
        for (int i = 0; i < static_cast<int>(seconds * 60.0f) && Completes(w) == 0; ++i)
            w.Rt().Frames(1);
    }
};

// [SECTION] The hero's walk and the win decision

TEST_F(LevelEndTest, TheHeroIsLedToTheViewpointThenCheersAndTheWinScreenOpensASecondLater) {
    // Two levels, so that level 1 is not the last one and its end leads to the win screen rather
    // than to a random level.
    auto w = Build(2);
    w->Open(1);
    w->Rt().Frames(2);
    auto& move = w->Get<CodeBase::Hero::HeroMove>("hero");
    LevelProgress::OnLevelFinished.Raise();
    // All of this is read before another frame runs: the player's control, the gauge and the panel
    // go off within the event itself, and the hero is already set walking.
    EXPECT_FALSE(move.Enabled());
    EXPECT_FALSE(w->Obj("gauge").ActiveSelf());
    EXPECT_FALSE(w->Obj("panel").ActiveSelf());
    EXPECT_EQ(w->Obj("hero").GetComponent<engine::Animator>()->GetFloat("Walking"), 5.0f);
    EXPECT_EQ(Completes(*w), 0);

    WalkUntilArrived(*w, 10.0f);
    ASSERT_EQ(Completes(*w), 1);
    EXPECT_LE(HeroDistance(*w), Tidyrow::Scripts::LevelFinisher::HeroAnimEnd::kArrivalDistance);
    EXPECT_EQ(w->Obj("hero").GetComponent<engine::Animator>()->GetFloat("Walking"), 0.0f);
    // The animator needs one more frame to pass from its new parameters to the cheering state.
    w->Rt().Frames(1);
    EXPECT_EQ(w->Obj("hero").GetComponent<engine::Animator>()->CurrentStateHash(),
              engine::Animator::StringToHash("Excited"));

    // With the frame above this makes 56, about 0.93 s. The 6 that follow make 62, just over the
    // second.
    w->Rt().Frames(55);  // under a second
    EXPECT_FALSE(w->Obj("win").ActiveSelf());
    w->Rt().Frames(6);
    EXPECT_TRUE(w->Obj("win").ActiveSelf());
    // The level stays loaded under the win screen, and the saved level is still unset: -99 is what
    // Saved gives for a value that was never written.
    EXPECT_EQ(w->ActiveIndex(), 1);
    EXPECT_EQ(w->Saved(PrefsConstants::CurrentLevel),
              -99);  // the win screen's controls go on from here
    EXPECT_TRUE(w->Errors().empty()) << w->Errors()[0];
}

TEST_F(LevelEndTest, AHeroAtTheViewpointOrExactlyAtTheArrivalDistanceArrivesInTheSameFrame) {
    // Zero is the hero standing on the viewpoint. At 0.75 he stands right on the limit, which must
    // count as arrived.
    for (float d : {0.0f, 0.75f}) {
        SCOPED_TRACE(d);
        Plot plot;
        plot.viewpoint = {d, 0.0f, 0.0f};
        auto w = Build(2, plot);
        w->Open(1);
        w->Rt().Frames(2);
        // Placed after the first frames, so the distance is exactly d whatever those frames did to
        // his position.
        w->Obj("hero").GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
        LevelProgress::OnLevelFinished.Raise();
        // No frame has run since the event, so the arrival was decided while it was being raised.
        EXPECT_EQ(Completes(*w), 1);
    }
}

TEST_F(LevelEndTest, AViewpointTheHeroCannotReachEndsTheWalkAfterTheLimitWithALoggedError) {
    const struct {
        const char* what;
        engine::Vec3 viewpoint;
    } cases[] = {
        {"far off the mesh", {200.0f, 0.0f, 200.0f}},
        {"high above the ground", {3.0f, 6.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plot plot;
        plot.viewpoint = c.viewpoint;
        plot.walkTimeLimit = 3.0f;
        auto w = Build(2, plot);
        w->Open(1);
        w->Rt().Frames(2);
        LevelProgress::OnLevelFinished.Raise();
        // 170 frames are 2.83 s, short of the limit of 3; the 20 after them make 3.17 s.
        w->Rt().Frames(170);  // under the limit
        EXPECT_EQ(Completes(*w), 0);
        w->Rt().Frames(20);
        EXPECT_EQ(Completes(*w), 1);
        ASSERT_FALSE(w->Errors().empty());
        EXPECT_NE(w->Errors().back().find("did not reach the viewpoint"), std::string::npos)
            << w->Errors().back();
        // Giving up on the walk still leads to the win screen, so a badly placed viewpoint delays
        // the player but does not hold him in the level.
        w->Rt().Frames(61);
        EXPECT_TRUE(w->Obj("win").ActiveSelf());
    }
}

TEST_F(LevelEndTest, TheWinDelayRunsInRealTimeWhileTheWalkWaitsOnGameTime) {
    // Already at the viewpoint: arrived at once, then the game is paused.
    Plot here;
    here.viewpoint = {0.0f, 0.0f, 0.0f};
    auto w = Build(2, here);
    w->Open(1);
    w->Rt().Frames(2);
    w->Obj("hero").GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    // The pause comes before the event, so the whole second's delay passes with game time standing
    // still.
    w->Rt()->GetTime().SetTimeScale(0.0f);
    LevelProgress::OnLevelFinished.Raise();
    w->Rt().Frames(62);
    EXPECT_TRUE(w->Obj("win").ActiveSelf());

    // Far from it: with the game paused he never gets there.
    auto far = Build(2);
    far->Open(1);
    far->Rt().Frames(2);
    far->Rt()->GetTime().SetTimeScale(0.0f);
    LevelProgress::OnLevelFinished.Raise();
    // Ten real seconds. Unpaused, five units at a speed of 4 would take him only a few.
    far->Rt().Frames(600);
    EXPECT_EQ(Completes(*far), 0);
    EXPECT_FALSE(far->Obj("win").ActiveSelf());
}

TEST_F(LevelEndTest, TheLastLevelOrAFinishedGameGoesOnToARandomLevelInsteadOfTheWinScreen) {
    const struct {
        const char* what;
        int levels, active, lvl, gd;  // -99: not saved
        bool winScreen;
        int lvlAfter;
        bool error;
    } cases[] = {
        {"a level in the middle", 3, 1, 1, -99, true, 1, false},
        {"the last level", 3, 3, 3, 0, false, 4, false},
        {"the last level, nothing saved", 3, 3, -99, -99, false, 2, false},
        {"the game done before", 3, 2, 7, 1, false, 8, false},
        {"a single level", 1, 1, 1, -99, false, 2, false},
        {"a game-done mark out of range counts as not done", 3, 1, 1, 5, true, 1, true},
        {"a negative level on the last level counts on from its index", 3, 3, -4, 0, false, 4,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plot here;
        here.viewpoint = {0.0f, 0.0f, 0.0f};
        auto w = Build(c.levels, here);
        // Written only when the case has a value: saving -99 itself would test a broken number
        // instead of a missing one.
        if (c.lvl != -99) w->Prefs().SetInt(PrefsConstants::CurrentLevel, c.lvl);
        if (c.gd != -99) w->Prefs().SetInt(PrefsConstants::Gamedone, c.gd);
        w->Open(c.active);
        w->Rt().Frames(2);
        w->Obj("hero").GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
        GameWallet::SetMoney(55);
        LevelProgress::OnLevelFinished.Raise();
        w->Rt().Frames(62);
        EXPECT_EQ(!w->Errors().empty(), c.error);
        EXPECT_EQ(w->Saved(PrefsConstants::CurrentLevel), c.lvlAfter);
        if (c.winScreen) {
            EXPECT_EQ(w->ActiveIndex(), c.active);
            EXPECT_TRUE(w->Obj("win").ActiveSelf());
        } else {
            // Finishing the last level sets the mark, so from then on each level's end leads to a
            // random level.
            EXPECT_EQ(w->Saved(PrefsConstants::Gamedone), 1);
            EXPECT_EQ(w->Saved(PrefsConstants::Money),
                      55);  // the level's earnings kept with the level count
            // Index 0 is the loading scene, so the draw must start at 1 and include the last
            // level.
            EXPECT_GE(w->ActiveIndex(), 1);
            EXPECT_LE(w->ActiveIndex(), c.levels);
            // One load from opening the level and one from the random choice: going on must load a
            // single scene, not two.
            EXPECT_EQ(w->Rt()->GetTrace().Of("scene_load").size(), 2u);
        }
    }
}

TEST_F(LevelEndTest, RandomLevelsAfterTheLastCoverEveryLevelAndNeverTheLoadingScene) {
    Plot here;
    here.viewpoint = {0.0f, 0.0f, 0.0f};
    auto w = Build(3, here);
    // With the game marked done, each finish moves on to another level, wherever the draw has led.
    w->Prefs().SetInt(PrefsConstants::Gamedone, 1);
    w->Open(2);
    std::set<int> seen;
    // Were the three levels equally likely, 40 draws would leave one of them out less than once in
    // a million runs.
    for (int round = 0; round < 40; ++round) {
        w->Rt().Frames(2);
        // Each load brings a new hero at his start, so he has to be put on the viewpoint again in
        // every round.
        w->Obj("hero").GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
        LevelProgress::OnLevelFinished.Raise();
        w->Rt().Frames(62);
        seen.insert(w->ActiveIndex());
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    // A count of levels played, no longer a build index.
    EXPECT_EQ(w->Saved(PrefsConstants::CurrentLevel), 41);
}

// [SECTION] The guest

TEST_F(LevelEndTest, TheGuestWalksAndTurnsOverMoveTimeAndGoesIdleWhenTheWalkEnds) {
    auto w = Build(1);
    w->Open(1);
    w->Rt().Frames(2);
    engine::Transform& guest = w->Obj("guest").GetTransform();
    auto* animator = w->Obj("guest").GetComponent<engine::Animator>();
    LevelProgress::OnLevelFinished.Raise();
    w->Rt().Frames(60);  // half of moveTime
    // He has some 11 units to go, from (-6, -6) to (3, 1), so halfway through the time he must
    // still be clearly short of the spot.
    EXPECT_GT(glm::length(guest.Position() - engine::Vec3(3, 0, 1)), 0.5f);
    EXPECT_NE(animator->CurrentStateHash(), engine::Animator::StringToHash("Idle"));
    // 122 frames in all, just past the 2 s of moveTime.
    w->Rt().Frames(62);
    EXPECT_LT(glm::length(guest.Position() - engine::Vec3(3, 0, 1)), 1e-3f);
    // The 90 degrees are the turn of the target spot: the guest takes over its rotation as well as
    // its position.
    EXPECT_NEAR(guest.EulerAngles().y, 90.0f, 0.1f);
    EXPECT_EQ(animator->CurrentStateHash(), engine::Animator::StringToHash("Idle"));
}

// [SECTION] The map of plots

// A win screen's map of `zones` zones, each bound to build index i + 1.
std::string MapLevel(int zones) {
    // Two texts grow side by side: the objects of each zone, and the map's list that refers to
    // them by id. The objects follow the map in the scene, so each begins with a comma; in the
    // list the first entry has none.
    std::string objects, list;
    for (int i = 0; i < zones; ++i) {
        const std::string n = std::to_string(i);
        objects += R"(,
    {"name": "Face )" +
                   n + R"(", "id": "face)" + n +
                   R"(", "components": [{"type": "Image", "sprite": "ui/face.png"}]},
    {"name": "Place )" +
                   n + R"(", "id": "place)" + n +
                   R"(", "components": [{"type": "Image", "sprite": "ui/place.png"}]},
    {"name": "Unlocked )" +
                   n + R"(", "id": "unlocked)" + n + R"(", "components": [{"type": "Image"},
      {"type": "Button", "onClick": {"target": "map", "operation": "LoadLevelByIndex", "argument": )" +
                   std::to_string(i + 1) + R"(}}]},
    {"name": "New )" +
                   n + R"(", "id": "new)" + n + R"("})";
        list += std::string(i ? ", " : "") + R"({"buttonImage": "face)" + n +
                R"(", "placeIcon": "place)" + n + R"(", "unlockedMapZone": "unlocked)" + n +
                R"(", "placeIconLocked": "ui/locked)" + n + R"(.png", "newSign": "new)" + n +
                R"("})";
    }
    return R"({"objects": [
    {"name": "Level", "id": "level", "components": [{"type": "SceneLoader"}]},
    {"name": "Bar", "id": "bar", "components": [{"type": "ProgressBar"}]},
    {"name": "Map", "id": "map", "components": [{"type": "LevelEndMap", "progressBar": "bar",
      "lockedButtonSprite": "ui/locked.png", "mapZones": [)" +
           list + "]}]}" + objects + "]}";
}

std::unique_ptr<Flow> MapBuild(int levels, int zones) {
    // The same map goes into each level. Zone i loads build index i + 1, because index 0 is the
    // loading scene.
    auto w = std::make_unique<Flow>([zones](int) { return MapLevel(zones); }, levels);
    // The pictures need only be there.
    for (const char* p : {"ui/face.png", "ui/place.png", "ui/locked.png", "ui/locked0.png",
                          "ui/locked1.png", "ui/locked2.png", "ui/locked3.png", "ui/locked4.png"})
        w->Write(p, "\x89PNG");
    return w;
}

TEST_F(LevelEndTest, TheMapUnlocksZonesUpToTheSavedLevelAndMarksThatOneNew) {
    const struct {
        const char* what;
        int lvl;           // -99: not saved
        int unlockedUpTo;  // zones 0..this look unlocked
        int marked;        // the zone with the marker and the working button, -1 none
        float bar;
        bool error;
    } cases[] = {
        {"nothing saved", -99, 1, 1, 1.0f, false},
        {"LVL 0", 0, 0, 0, 0.0f, false},
        {"the middle", 2, 2, 2, 2.0f, false},
        {"the last zone", 4, 4, 4, 4.0f, false},
        {"past the end", 9, 4, -1, 5.0f, false},
        {"negative: shown as the first level", -3, 1, 1, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MapBuild(5, 5);
        if (c.lvl != -99) w->Prefs().SetInt(PrefsConstants::CurrentLevel, c.lvl);
        w->Open(1);
        w->Rt().Frames(1);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const std::string n = std::to_string(i);
            const bool unlocked = i <= c.unlockedUpTo;
            EXPECT_EQ(w->Get<engine::Image>("unlocked" + n).Enabled(), unlocked);
            EXPECT_EQ(w->Get<engine::Image>("face" + n).sprite,
                      unlocked ? "ui/face.png" : "ui/locked.png");
            EXPECT_EQ(w->Get<engine::Image>("place" + n).sprite,
                      unlocked ? "ui/place.png" : "ui/locked" + n + ".png");
            // Only the marked zone's button works. The zones before it look unlocked but cannot be
            // pressed.
            EXPECT_EQ(w->Get<engine::Button>("unlocked" + n).Enabled(), i == c.marked);
            // The markers are active in the scene, so the map itself has to hide them on locked
            // zones. For an unlocked zone other than the marked one nothing is asserted about its
            // marker.
            if (i == c.marked || !unlocked) {
                EXPECT_EQ(w->Obj("new" + n).ActiveSelf(), i == c.marked);
            }
        }
        // A little over a second, by which time the bar must have reached its value.
        w->Rt().Frames(61);
        EXPECT_EQ(w->Get<engine::ProgressBar>("bar").MaxValue(), 5.0f);
        EXPECT_FLOAT_EQ(w->Get<engine::ProgressBar>("bar").Value(), c.bar);
        EXPECT_EQ(!w->Errors().empty(), c.error);
        if (c.marked >= 0) {
            // The marker shakes: its rotation moves off the rest pose.
            engine::Transform& sign = w->Obj("new" + std::to_string(c.marked)).GetTransform();
            // Keeps the largest tilt over half a second, because a shake swings through its rest
            // pose and a single reading could fall on it.
            float most = 0.0f;
            for (int f = 0; f < 30; ++f, w->Rt().Frames(1))
                most = std::max(most, std::abs(sign.LocalEulerAngles().z - 0.0f));
            EXPECT_GT(most, 1.0f);
        }
    }
}

TEST_F(LevelEndTest, LoadingALevelFromTheMapRaisesTheSavedLevelOnlyUpwardsAndSavesTheMoney) {
    const struct {
        int lvl, index, lvlAfter, active;
    } cases[] = {{3, 2, 3, 2}, {1, 3, 3, 3}, {2, 7, 2, 1}, {2, 0, 2, 1}};
    // Going back to level 2 with 3 saved keeps the 3, while choosing 3 with 1 saved raises it to
    // 3. Index 7 is past the build's three levels and 0 is the loading scene: both are refused
    // with an error, and neither the saved level nor the money is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto w = MapBuild(3, 3);
        w->Prefs().SetInt(PrefsConstants::CurrentLevel, c.lvl);
        w->Open(1);
        GameWallet::SetMoney(77);
        w->Get<LevelEndMap>("map").LoadLevelByIndex(c.index);
        w->Rt().Frames(1);
        EXPECT_EQ(w->Saved(PrefsConstants::CurrentLevel), c.lvlAfter);
        EXPECT_EQ(w->ActiveIndex(), c.active);
        // The test starts in level 1 and no case loads that one, so a different active index means
        // the load went through.
        const bool loaded = c.active != 1;
        EXPECT_EQ(w->Saved(PrefsConstants::Money), loaded ? 77 : -99);
        EXPECT_EQ(w->Errors().empty(), loaded);
    }
}

TEST_F(LevelEndTest, AMapLoadThatFailsLetsThePlayerChooseAgain) {
    auto w = MapBuild(3, 3);
    // Overwrites a level that is in the build list, so the index is accepted and only reading the
    // scene fails.
    w->Write("scenes/level2.json", "{not json");
    w->Open(1);
    auto& map = w->Get<LevelEndMap>("map");
    map.LoadLevelByIndex(2);
    w->Rt().Frames(1);
    EXPECT_EQ(w->ActiveIndex(), 1);  // the bad level did not load; the map stays
    EXPECT_FALSE(w->Errors().empty());
    // The second choice has to go through: whatever the map set when the first load began must not
    // stay set after it failed.
    map.LoadLevelByIndex(3);
    w->Rt().Frames(1);
    EXPECT_EQ(w->ActiveIndex(), 3);
}

TEST_F(LevelEndTest, AMapWithoutZonesIsACheckProblem) {
    auto w = MapBuild(1, 0);
    // Checks the scene's file without opening it, so a map with no zones is reported before anyone
    // plays the level.
    const engine::Problems problems = w->Scenes().CheckFile("scenes/level1.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "scenes/level1.json");
    EXPECT_NE(problems[0].pointer.find("/mapZones"), std::string::npos);
    EXPECT_NE(problems[0].reason.find("at least one zone"), std::string::npos);
}

TEST_F(LevelEndTest, ABuildListWithOnlyTheLoadingSceneIsACheckProblem) {
    // No levels at all, so the build list holds just the loading scene.
    Flow w([](int) { return std::string(); }, 0, true);
    const engine::Problems problems = w.Scenes().CheckBuildList();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file, "scenes/loading.json");
    // The problem points at an object in the loading scene, the one that needs a next level, and
    // not at the build list.
    EXPECT_EQ(problems[0].pointer, "/objects/3");
    EXPECT_NE(problems[0].reason.find("Loader needs the levels to load after its scene"),
              std::string::npos);
    // With a level after it, the list is whole.
    Flow whole([](int) { return std::string(R"({"objects": []})"); }, 1);
    EXPECT_TRUE(whole.Scenes().CheckBuildList().empty());
}

// [SECTION] Zones made from the build list

// A level whose map makes its zones: one zone template (a small copy of the
// shipped one), the map and its panel inside a win screen that is off.
std::string ZoneLevel(int) {
    // The part that makes the zones sits on an active object, since the win screen with the map
    // starts off; zones made from inside it would have to wait until it opens. The object "win"
    // carries the map, whose own id is "map".
    return R"({"objects": [
    {"name": "Level", "id": "level", "components": [{"type": "SceneLoader"}]},
    {"name": "End", "id": "end", "components": [
      {"type": "LevelEndMapZones", "map": "map", "zoneTemplate": "templates/zone.json", "zoneParent": "panel"}]},
    {"name": "Win", "id": "win", "active": false, "components": [
      {"type": "LevelEndMap", "id": "map", "progressBar": "bar", "lockedButtonSprite": "ui/locked.png"}],
     "children": [
      {"name": "Bar", "id": "bar", "components": [{"type": "ProgressBar"}]},
      {"name": "Panel", "id": "panel", "components": [{"type": "UiRect", "sizeDelta": [1000, 290]}]}]}]})";
}

// The ids here are local to the template. Each copy gets them under its zone's name, as in
// "end/zone1/name", so the copies do not clash. The "#" in the default name stands for the level's
// number, and the default pictures serve a level whose line in the build list gives none.
constexpr const char* kZoneTemplate = R"({"objects": [{"name": "Zone",
  "components": [{"type": "UiRect", "anchoredPosition": [0, 22], "sizeDelta": [150, 150]},
    {"type": "MapZoneView", "nameText": "name", "defaultName": "PLOT #", "zone": {"buttonImage": "face",
     "placeIcon": "place", "unlockedMapZone": "unlocked", "newSign": "new", "placeIconLocked": "ui/default_locked.png"}}],
  "children": [
    {"name": "Face", "id": "face", "components": [{"type": "Image", "sprite": "ui/face.png"}]},
    {"name": "Place", "id": "place", "components": [{"type": "Image", "sprite": "ui/default.png"}]},
    {"name": "Unlocked", "id": "unlocked", "components": [{"type": "Image"}, {"type": "Button"}],
     "children": [{"name": "Name", "id": "name", "components": [{"type": "Text", "text": "PLOT"}]}]},
    {"name": "New", "id": "new", "active": false}]}]})";

// A build of `levels` such levels; `lines` replaces the build list's lines of the first levels.
std::unique_ptr<Flow> ZoneBuild(int levels, const std::vector<std::string>& lines = {}) {
    auto w = std::make_unique<Flow>(ZoneLevel, levels);
    std::string list = R"({"scenes": ["scenes/loading.json")";
    for (int i = 1; i <= levels; ++i) {
        // Levels count from 1 and the given lines from 0. A level past the end of the given lines
        // gets a plain path, that is, an entry with no name or picture.
        const size_t at = static_cast<size_t>(i - 1);
        list += ", " + (at < lines.size() ? lines[at]
                                          : R"("scenes/level)" + std::to_string(i) + R"(.json")");
    }
    w->Write("build.json", list + "]}");
    w->Write("templates/zone.json", kZoneTemplate);
    for (const char* p : {"ui/face.png", "ui/locked.png", "ui/default.png", "ui/default_locked.png",
                          "ui/one.png", "ui/one_locked.png"})
        w->Write(p, "\x89PNG");
    engine::Problems problems;
    // The list has just been rewritten on disk, so it must be read in again before a level is
    // opened; otherwise the names and pictures would not be known.
    EXPECT_TRUE(w->Scenes().LoadBuildList(problems));
    return w;
}

TEST_F(LevelEndTest, TheMapMakesAZonePerLevelOfTheBuildEachWithItsLookAndItsLevel) {
    // Three degrees of detail: level 1 gives a name and both pictures, level 2 only a name, level
    // 3 nothing. What is missing comes from the template, so level 3 is called "PLOT 3".
    auto w =
        ZoneBuild(3, {R"({"scene": "scenes/level1.json", "name": "MEADOW", "picture": "ui/one.png",
                              "lockedPicture": "ui/one_locked.png"})",
                      R"({"scene": "scenes/level2.json", "name": "SHORE"})"});
    w->Open(2);
    const struct {
        const char* name;
        const char* picture;
        const char* locked;
    } looks[] = {{"MEADOW", "ui/one.png", "ui/one_locked.png"},
                 {"SHORE", "ui/default.png", "ui/default_locked.png"},
                 {"PLOT 3", "ui/default.png", "ui/default_locked.png"}};
    auto& map = w->Get<LevelEndMap>("win");
    // Read while the win screen is still off: the map already has its zones before it is first
    // shown.
    ASSERT_EQ(map.mapZones.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const std::string zone = "end/zone" + std::to_string(i);
        EXPECT_EQ(w->Get<engine::Text>(zone + "/name").GetText(), looks[i - 1].name);
        EXPECT_EQ(w->Get<engine::Image>(zone + "/place").sprite, looks[i - 1].picture);
        EXPECT_EQ(map.mapZones[static_cast<size_t>(i - 1)].placeIconLocked.path,
                  looks[i - 1].locked);
        // In build order across the panel's middle, each zone's button loading its level.
        EXPECT_FLOAT_EQ(w->Get<engine::UiRect>(zone).anchoredPosition.x, 300.0f * (i - 2));
        const auto& button = w->Get<engine::Button>(zone + "/unlocked");
        EXPECT_EQ(button.Target(), &map);
        EXPECT_EQ(button.Argument(), i);
    }
    // Made with the level, never traced as a change; the map itself works as before.
    EXPECT_TRUE(w->Rt()->GetTrace().Of("text").empty());
    // Only now does the map run and mark its zones. What was checked above came from making them.
    w->Obj("win").SetActive(true);
    w->Rt().Frames(1);
    // "LVL" 1: the zone at position 1 (level 2) is the new one, level 3 is locked.
    EXPECT_FALSE(w->Get<engine::Button>("end/zone1/unlocked").Enabled());
    EXPECT_TRUE(w->Get<engine::Button>("end/zone2/unlocked").Enabled());
    EXPECT_FALSE(w->Get<engine::Button>("end/zone3/unlocked").Enabled());
    EXPECT_EQ(w->Get<engine::Image>("end/zone3/place").sprite, "ui/default_locked.png");
    EXPECT_TRUE(w->Errors().empty());
}

TEST_F(LevelEndTest, ARowOfMoreLevelsThanFitShrinksItsZonesWithinTheRow) {
    const struct {
        int levels;
        // Eight zones share 960 units, 120 each, so they shrink to two thirds. One or three keep
        // the full step of 300 and their full size, as 3 x 300 = 900 still fits.
        float pitch, scale;
    } cases[] = {{1, 300.0f, 1.0f}, {3, 300.0f, 1.0f}, {8, 120.0f, 120.0f / 180.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        auto w = ZoneBuild(c.levels);
        w->Open(1);
        const float first = w->Get<engine::UiRect>("end/zone1").anchoredPosition.x;
        EXPECT_FLOAT_EQ(first, -0.5f * c.pitch * static_cast<float>(c.levels - 1));
        // The outer edge lies half a step beyond the first zone's middle: for eight levels 420 +
        // 60 = 480, exactly the limit, hence the small tolerance; for three 300 + 150 = 450.
        EXPECT_LE(-first + 0.5f * c.pitch, 480.0f + 1e-3f);  // inside the row
        for (int i = 1; i <= c.levels; ++i)
            EXPECT_FLOAT_EQ(w->Obj("end/zone" + std::to_string(i)).GetTransform().LocalScale().x,
                            c.scale);
    }
}

// [SECTION] The shipped plots

TEST_F(LevelEndTest, TheShippedMapShowsEachLevelOfTheBuildWithTheLookItsLineGives) {
    testing_support::TestRuntime rt(testing_support::TestOptions({}));  // the shipped content
    engine::Problems problems;
    ASSERT_TRUE(rt->Scenes().LoadBuildList(problems));
    // The loading scene at index 0 is in the count but is not a level and has no zone.
    const int levels = rt->Scenes().SceneCount() - 1;
    for (int level = 1; level <= levels; ++level) {
        SCOPED_TRACE(level);
        // Every level brings its own map, so each one is loaded and its map compared with the
        // whole list, not just with its own line.
        ASSERT_TRUE(rt->Scenes().LoadSceneNow(level, problems));
        const auto* map = rt.Scene().FindFirst<LevelEndMap>(true);
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->mapZones.size(), static_cast<size_t>(levels));
        for (int i = 1; i <= levels; ++i) {
            const engine::SceneLook& look = rt->Scenes().Look(i);
            // Asserted before the comparisons below, which would mean little for a line without a
            // look, as the zone then shows the template's defaults.
            ASSERT_TRUE(look.Given());  // a shipped level without its own look is a slip
            const std::string zone = "levelEnd/zone" + std::to_string(i);
            EXPECT_EQ(rt.Scene().FindById(zone + "/name")->GetComponent<engine::Text>()->GetText(),
                      look.name);
            EXPECT_EQ(rt.Scene().FindById(zone + "/place")->GetComponent<engine::Image>()->sprite,
                      look.picture);
        }
    }
    GameWallet::ResetForTests();
}

}  // namespace
