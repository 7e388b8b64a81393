// The first plot's guide: the joystick hint, the arrow's targets (trash, then
// the bin, and what is left when the trash runs out), one camera flight per
// viewpoint however often its moment repeats, and the end 2.1 s of real time
// after the first stage, saved so that the next start has no tutorial.
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "game/environment/level_environment.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/level_end/scene_loader.h"
#include "game/tutorial/tutorial_main.h"
#include "support/hero_plot.h"

namespace {

using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Environment::LevelEnvironment;
using Tidyrow::Scripts::Inventory::InventoryFullness;
using Tidyrow::Scripts::Scenes::SceneLoader;
using Tidyrow::Scripts::Tutorial::TutorialMain;
using Tidyrow::Scripts::Wallet::GameWallet;

// The hero with the guide on his child, three pieces of trash ahead of him,
// the bin's marker, three viewpoints and the upgrade pad, built switched off
// and then switched on as a scene load would.
struct Guide {
    hero_fixture::Plot plot;
    InventoryFullness* fullness = nullptr;  // its counters only: its object stays off
    engine::SceneObject* trash = nullptr;
    std::vector<engine::SceneObject*> pieces;
    engine::SceneObject* marker = nullptr;
    engine::SceneObject* sellView = nullptr;
    engine::SceneObject* upgradeView = nullptr;
    engine::SceneObject* propsView = nullptr;
    engine::SceneObject* upgradeZone = nullptr;
    engine::SceneObject* hint = nullptr;
    engine::SceneObject* arrow = nullptr;
    engine::SceneObject* arrowCanvas = nullptr;
    engine::SceneObject* object = nullptr;
    TutorialMain* tutorial = nullptr;

    void Full(bool full) {
        fullness->_currentItemsInInventory = full ? fullness->_inventoryMaxCapacity : 1;
    }
    // A piece picked up leaves the trash parent for the stack.
    void PickUp(size_t i) { pieces[i]->GetTransform().SetParent(nullptr); }
};

engine::SceneObject& Spot(engine::Scene& scene, const char* name, engine::Vec3 at,
                          engine::SceneObject* parent = nullptr) {
    engine::SceneObject& o = scene.CreateObject(name, parent);
    o.GetTransform().SetPosition(at);
    return o;
}

Guide BuildGuide(TestRuntime& rt, int trashPieces = 3, bool withCamera = true,
                 bool activate = true) {
    Guide g;
    engine::Scene& scene = rt.Scene();
    g.plot = hero_fixture::BuildPlot(rt);
    if (!withCamera) g.plot.camera->SetActive(false);

    engine::SceneObject& gauge = scene.CreateObject("Gauge", nullptr, false);
    g.fullness = &gauge.AddComponent<InventoryFullness>();
    g.fullness->_inventoryMaxCapacity = 5;
    g.trash = &scene.CreateObject("Trash");
    for (int i = 0; i < trashPieces; ++i)
        g.pieces.push_back(
            &Spot(scene, "Piece", {3.0f * static_cast<float>(i + 1), 0.0f, 4.0f}, g.trash));
    g.marker = &Spot(scene, "Bin Marker", {-6.0f, 0.0f, -2.0f});
    g.sellView = &Spot(scene, "Sell View", {-6.0f, 10.0f, -10.0f});
    g.upgradeView = &Spot(scene, "Upgrade View", {8.0f, 10.0f, -10.0f});
    g.propsView = &Spot(scene, "Props View", {0.0f, 10.0f, 20.0f});
    g.upgradeZone = &scene.CreateObject("Upgrade Pad");

    g.object = &scene.CreateObject("Tutorial", g.plot.hero, false);
    g.hint = &scene.CreateObject("Hint", g.object, false);
    g.arrow = &scene.CreateObject("Arrow", g.object);
    g.arrowCanvas = &scene.CreateObject("Arrow Canvas", g.arrow);
    g.tutorial = &g.object->AddComponent<TutorialMain>();
    TutorialMain& t = *g.tutorial;
    t._inventoryFullness = g.fullness;
    t._checkDelay = 0.25f;
    t.controllerView = g.hint;
    t.cameraSellTR = &g.sellView->GetTransform();
    t.cameraUpgradeTR = &g.upgradeView->GetTransform();
    t.cameraPropsTR = &g.propsView->GetTransform();
    t.stage1TargetZone = &g.marker->GetTransform();
    t.stage1Parent = &g.trash->GetTransform();
    t.upgradeZone = g.upgradeZone;
    t.arrow = g.arrow;
    t._arrowCanvas = g.arrowCanvas;
    if (activate) g.object->SetActive(true);
    return g;
}

class TutorialTest : public testing::Test {
protected:
    void SetUp() override { GameWallet::SetMoney(0); }
    void TearDown() override {
        CodeBase::Infrastructure::Game::InputService.reset();
        GameWallet::SetMoney(0);
    }
};

std::vector<std::string> Steps(TestRuntime& rt, const std::string& step) {
    std::vector<std::string> out;
    for (const auto& r : rt->GetTrace().Of("tutorial")) {
        if (r["step"] != step) continue;
        if (step == "camera")
            out.push_back(r["to"].get<std::string>());
        else if (step == "target")
            out.push_back(r["object"].get<std::string>());
        else
            out.push_back(r.dump());
    }
    return out;
}

// The guide's own error lines (the hero has his own about a missing camera).
std::vector<std::string> TutorialErrors(TestRuntime& rt) {
    std::vector<std::string> lines;
    for (const auto& r : rt->GetTrace().Of("log")) {
        const std::string message = r["message"].get<std::string>();
        if (r["level"] == "error" && message.find("TutorialMain") != std::string::npos)
            lines.push_back(message);
    }
    return lines;
}

// The arrow's yaw towards a point, seen from the arrow.
float YawTowards(const engine::SceneObject& arrow, engine::Vec3 at) {
    const engine::Vec3 d = at - arrow.GetTransform().Position();
    return glm::degrees(std::atan2(d.x, d.z));
}

void ExpectPointsAt(const Guide& g, engine::Vec3 at) {
    const engine::Vec3 forward = g.arrow->GetTransform().Forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f) << "the arrow never tilts";
    EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), YawTowards(*g.arrow, at), 1e-2f);
}

TEST_F(TutorialTest, TheArrowPointsAtTheNextPieceThenAtTheBinOnceTheStackIsFull) {
    TestRuntime rt;
    Guide g = BuildGuide(rt);
    rt.Frames(1);  // the first pass runs in the first frame
    ExpectPointsAt(g, g.pieces[0]->GetTransform().Position());
    EXPECT_FALSE(g.marker->ActiveSelf());

    g.PickUp(0);
    rt.Frames(20);
    ExpectPointsAt(g, g.pieces[1]->GetTransform().Position());

    g.Full(true);
    rt.Frames(20);
    EXPECT_TRUE(g.marker->ActiveSelf());
    ExpectPointsAt(g, g.marker->GetTransform().Position());
    EXPECT_TRUE(g.arrowCanvas->ActiveSelf());

    // A sale from the full stack ends the first step: the arrow's hint goes,
    // the arrow keeps its last trash target.
    g.Full(false);
    rt.Frames(20);
    EXPECT_FALSE(g.arrowCanvas->ActiveSelf());
    ExpectPointsAt(g, g.pieces[1]->GetTransform().Position());
    g.PickUp(1);
    rt.Frames(20);
    ExpectPointsAt(g, g.pieces[1]->GetTransform().Position());
    EXPECT_EQ(Steps(rt, "target"),
              (std::vector<std::string>{"Piece", "Piece", "Bin Marker", "Piece"}));
}

TEST_F(TutorialTest, WhenTheTrashRunsOutTheArrowShowsTheBinWhileThereIsSomethingToSell) {
    const struct {
        const char* what;
        int pieces;
        int carried;
        bool pointsAtBin;
    } cases[] = {
        {"no trash at all, nothing carried: no target, the arrow stays as it stands", 0, 0, false},
        {"last piece picked up, some carried", 1, 2, true},
        {"last piece picked up as the stack filled", 1, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRuntime rt;
        Guide g = BuildGuide(rt, c.pieces);
        g.arrow->GetTransform().SetEulerAngles({0.0f, 30.0f, 0.0f});
        const engine::Quat before = g.arrow->GetTransform().Rotation();
        rt.Frames(1);
        for (size_t i = 0; i < g.pieces.size(); ++i) g.PickUp(i);
        g.fullness->_currentItemsInInventory = c.carried;
        rt.Frames(30);
        EXPECT_EQ(g.marker->ActiveSelf(), c.pointsAtBin);
        if (c.pointsAtBin) ExpectPointsAt(g, g.marker->GetTransform().Position());
        if (c.pieces == 0) {
            EXPECT_EQ(g.arrow->GetTransform().Rotation(), before);
        }
        // The bin's flight belongs to a full stack with trash still about.
        EXPECT_TRUE(Steps(rt, "camera").empty());
        EXPECT_TRUE(g.plot.follow->Enabled());
    }
}

TEST_F(TutorialTest, EachViewpointIsFlownToOnceHoweverOftenItsMomentComes) {
    TestRuntime rt;
    Guide g = BuildGuide(rt);
    rt.Frames(1);

    // The stack stays full over many passes of the guide: one flight.
    g.Full(true);
    rt.Frames(20);
    EXPECT_FALSE(g.plot.follow->Enabled());
    EXPECT_FALSE(g.plot.mover->Enabled());
    rt.Frames(125);  // 2 s of flight
    EXPECT_TRUE(g.plot.follow->Enabled());
    EXPECT_TRUE(g.plot.mover->Enabled());

    GameWallet::SetMoney(5);
    g.upgradeZone->SetActive(false);
    GameWallet::SetMoney(10);  // a second money change
    EXPECT_FALSE(g.upgradeZone->ActiveSelf()) << "only the first money change shows the pad";
    rt.Frames(125);

    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    EXPECT_EQ(g.tutorial->CurrentStage(), 3);
    EXPECT_FALSE(g.upgradeZone->ActiveSelf()) << "hidden while the props area is shown";
    rt.Frames(119);  // all but the flight's last frame: the camera is over the props area
    EXPECT_LT(glm::distance(g.plot.camera->GetTransform().Position(),
                            g.propsView->GetTransform().Position()),
              1.0f);
    rt.Frames(6);

    EXPECT_EQ(Steps(rt, "camera"),
              (std::vector<std::string>{"Sell View", "Upgrade View", "Props View"}));
    // Each landing hands the camera back to the follow camera and the hero to his mover.
    EXPECT_TRUE(g.plot.follow->Enabled());
    EXPECT_TRUE(g.plot.mover->Enabled());
}

TEST_F(TutorialTest, TheEndComesInRealTimeAtTimeScaleZeroIsSavedAndTheNextStartHasNoTutorial) {
    testing_support::TempDir data;
    {
        TestRuntime rt(testing_support::TestOptions(data.Path()));
        Guide g = BuildGuide(rt);
        rt.Frames(1);
        rt->GetTime().SetTimeScale(0.0f);
        LevelEnvironment::OnEnvironmentActivate.Raise(true);
        EXPECT_FALSE(g.marker->ActiveSelf());
        rt.Frames(120);  // 2.0 s of real time
        EXPECT_TRUE(g.arrow->ActiveSelf());
        EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::TutorialActive, 1), 1);
        rt.Frames(9);  // 2.15 s
        EXPECT_FALSE(g.arrow->ActiveSelf());
        EXPECT_FALSE(g.arrowCanvas->ActiveSelf());
        EXPECT_TRUE(g.upgradeZone->ActiveSelf());
        EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::TutorialActive, 1), 0);
        EXPECT_EQ(Steps(rt, "end").size(), 1u);
        // The guide has stopped: a full stack now changes nothing.
        g.Full(true);
        rt->GetTime().SetTimeScale(1.0f);
        rt.Frames(30);
        EXPECT_FALSE(g.marker->ActiveSelf());
    }
    // The next start: the level's SceneLoader keeps the guide off.
    TestRuntime rt(testing_support::TestOptions(data.Path()));
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::TutorialActive, 1), 0);
    engine::SceneObject& level = rt.Scene().CreateObject("Level", nullptr, false);
    auto& loader = level.AddComponent<SceneLoader>();
    Guide g = BuildGuide(rt, 3, true, /*activate=*/false);
    loader._tutorialMain = g.object;
    level.SetActive(true);
    rt.Frames(30);
    GameWallet::SetMoney(5);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    rt.Frames(150);
    EXPECT_FALSE(g.object->ActiveSelf());
    EXPECT_FALSE(g.hint->ActiveInHierarchy());
    EXPECT_TRUE(Steps(rt, "camera").empty());
    EXPECT_TRUE(g.plot.follow->Enabled());
    EXPECT_EQ(g.tutorial->CurrentStage(), 0);
}

TEST_F(TutorialTest, TheJoystickHintStaysUntilTheHeroIsMoreThanTwoMetresAwayAtACheck) {
    TestRuntime rt;
    Guide g = BuildGuide(rt);
    rt.Frames(1);
    EXPECT_TRUE(g.hint->ActiveSelf());
    const engine::Vec3 start = g.plot.hero->GetTransform().Position();
    g.plot.hero->GetTransform().SetPosition(start + engine::Vec3(2.0f, 0.0f, 0.0f));
    rt.Frames(130);
    EXPECT_TRUE(g.hint->ActiveSelf()) << "exactly 2 m keeps it";
    g.plot.hero->GetTransform().SetPosition(start + engine::Vec3(2.0f, 0.0f, 0.1f));
    rt.Frames(30);
    EXPECT_TRUE(g.hint->ActiveSelf()) << "only the once-a-second check hides it";
    rt.Frames(40);
    EXPECT_FALSE(g.hint->ActiveSelf());
    const auto hints = Steps(rt, "hint");
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_NE(hints[1].find("\"shown\":false"), std::string::npos) << hints[1];
}

TEST_F(TutorialTest, SwitchedOffAfterItWasMadeTheGuideIgnoresMoneyAndStages) {
    TestRuntime rt;
    Guide g = BuildGuide(rt);
    rt.Frames(1);
    g.object->SetActive(false);
    g.upgradeZone->SetActive(false);
    GameWallet::SetMoney(5);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    rt.Frames(150);
    EXPECT_FALSE(g.upgradeZone->ActiveSelf());
    EXPECT_EQ(g.tutorial->CurrentStage(), 0);
    EXPECT_TRUE(Steps(rt, "camera").empty());
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::TutorialActive, 1), 1);
}

TEST_F(TutorialTest, WithoutAMainCameraTheGuideStillPointsTheWayAfterOneErrorLine) {
    TestRuntime rt;
    Guide g = BuildGuide(rt, 3, /*withCamera=*/false);
    rt.Frames(1);
    g.Full(true);
    rt.Frames(20);
    GameWallet::SetMoney(5);
    LevelEnvironment::OnEnvironmentActivate.Raise(true);
    rt.Frames(140);
    const auto errors = TutorialErrors(rt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("TutorialMain on 'Tutorial'"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("main camera"), std::string::npos) << errors[0];
    EXPECT_TRUE(Steps(rt, "camera").empty());
    EXPECT_TRUE(g.plot.mover->Enabled());
    EXPECT_EQ(rt->GetPrefs().GetInt(PrefsConstants::TutorialActive, 1), 0);
}

}  // namespace
