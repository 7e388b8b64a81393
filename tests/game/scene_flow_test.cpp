// From one scene to the next: the loading screen's choice of level and its
// progress text, a level's start report and tutorial switch, restarting and
// going on (the game-done branch and its random levels), loading by index,
// and the win screen's offers.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/level_end/final_offers.h"
#include "game/level_end/loader.h"
#include "game/level_end/scene_loader.h"
#include "game/level_end/scene_selector.h"
#include "support/scene_flow.h"
#include "support/test_runtime.h"

namespace {

using scene_flow::Flow;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::LevelFinisher::FinalOffers;
using Tidyrow::Scripts::Scenes::Loader;
using Tidyrow::Scripts::Scenes::SceneLoader;
using Tidyrow::Scripts::Scenes::SceneSelector;
using Tidyrow::Scripts::Wallet::GameWallet;

// Level i: a SceneLoader with its tutorial, and a win screen with its offers.
std::string Level(int i) {
    // The level number is spliced into the scene name between two raw strings, while the ids are
    // the same in every level, so a test can call Obj("offers") whichever level is open. The win
    // screen starts inactive, which holds back its first offer until a test activates it.
    return R"({"objects": [
    {"name": "Level )" +
           std::to_string(i) +
           R"(", "id": "level", "components": [{"type": "SceneLoader", "_tutorialMain": "tutorial"},
                                                {"type": "SceneSelector"}]},
    {"name": "Tutorial", "id": "tutorial"},
    {"name": "Win Screen", "id": "win", "active": false, "children": [
      {"name": "Next Offer", "id": "nextOffer", "components": [{"type": "Button"}]},
      {"name": "Value", "id": "value", "components": [{"type": "Text"}]},
      {"name": "Number", "id": "number", "components": [{"type": "Text"}]},
      {"name": "Remaining", "id": "remaining", "components": [{"type": "Text"}]},
      {"name": "Offers", "id": "offers", "components": [{"type": "FinalOffers", "nextOffer": "nextOffer",
         "offerValueText": "value", "currentOfferNumberText": "number", "offersRemainingText": "remaining",
         "offersCount": 3}]}]}]})";
}

class SceneFlowTest : public testing::Test {
protected:
    // The wallet is reached through static calls, so money set in one test would still be there in
    // the next. It is reset on both sides, so neither an earlier test nor a later one sees a
    // leftover amount.
    void SetUp() override { GameWallet::ResetForTests(); }
    void TearDown() override { GameWallet::ResetForTests(); }
};

// [SECTION] The loading screen

TEST_F(SceneFlowTest, TheLoadingScreenPicksTheSavedLevelOrARandomOne) {
    // With N = 4 the build holds the loading scene at index 0 and levels 1 to 3. Where lo equals
    // hi the choice is fixed; the wider rows allow a random draw, so only the bounds can be
    // checked. Saved level 3 is the last index and 40 lies past it, and both end in a draw from 1
    // to 3.
    const struct {
        const char* what;
        int lvl, gd;  // -99: not saved
        int lo, hi;   // the level loaded lies in [lo, hi]
        bool error;
    } cases[] = {
        {"first launch", -99, -99, 1, 1, false},
        {"saved level 2", 2, 0, 2, 2, false},
        {"the last level is not replayed but drawn", 3, 0, 1, 3, false},
        {"game done", 1, 1, 1, 3, false},
        {"a negative level", -4, 0, 1, 1, true},
        {"a game-done mark neither 0 nor 1 counts as not done", 2, 5, 2, 2, true},
        {"far past the build", 40, 0, 1, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Flow w(Level, 3);  // N = 4
        // The key is written only when the row gives a value, so -99 exercises the path where
        // nothing was saved, which is not the same as a saved 0.
        if (c.lvl != -99) w.Prefs().SetInt(PrefsConstants::CurrentLevel, c.lvl);
        if (c.gd != -99) w.Prefs().SetInt(PrefsConstants::Gamedone, c.gd);
        w.Open(0);
        w.RunLoader();
        EXPECT_GE(w.ActiveIndex(), c.lo);
        EXPECT_LE(w.ActiveIndex(), c.hi);
        EXPECT_EQ(!w.Errors().empty(), c.error);
        // The bar and the text stand at the load's end as the level goes live.
        EXPECT_EQ(w.Rt()->GetTrace().Of("text").back()["text"].get<std::string>().back(), '%');
    }
}

TEST_F(SceneFlowTest, ALoadingScreenWithoutLevelsStaysAndSaysSo) {
    Flow w(Level, 0, true);
    w.Open(0);
    w.Rt().Frames(10);
    EXPECT_EQ(w.ActiveIndex(), 0);
    // Ten frames have run by now, so a count of exactly one also shows that the message is not
    // repeated on each frame. The assertion stops the test before the index below could read an
    // empty list.
    ASSERT_EQ(w.Errors().size(), 1u);
    EXPECT_NE(w.Errors()[0].find("no level"), std::string::npos);
}

TEST_F(SceneFlowTest, ThePercentTextShowsWholeNumbers) {
    // The values sit on either side of a rounding step: 0.996 is 99.6 percent and must read 100,
    // which truncation would miss, while 0.004 is 0.4 percent and must read 0, which rounding up
    // would miss.
    const struct {
        float progress;
        const char* text;
    } cases[] = {{0.0f, "0 %"},    {0.004f, "0 %"},   {0.5f, "50 %"},
                 {0.904f, "90 %"}, {0.996f, "100 %"}, {1.0f, "100 %"}};
    for (const auto& c : cases) EXPECT_EQ(Loader::PercentText(c.progress), c.text) << c.progress;
}

// [SECTION] A level's start, restart and the way on

TEST_F(SceneFlowTest, ALevelReportsItsStartAndSwitchesTheTutorialByTheSavedKey) {
    // An unsaved key counts as on, so a new player gets the tutorial. Once saved, only 1 keeps it
    // on; the row with 2 shows that the test is not simply for a value other than zero.
    const struct {
        int tutorial;  // -99: not saved
        bool active;
    } cases[] = {{-99, true}, {1, true}, {0, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tutorial);
        Flow w(Level, 2);
        if (c.tutorial != -99) w.Prefs().SetInt(PrefsConstants::TutorialActive, c.tutorial);
        w.Prefs().SetInt(PrefsConstants::CurrentLevel, 2);
        GameWallet::SetMoney(70);
        w.Open(2);
        EXPECT_EQ(w.Obj("tutorial").ActiveSelf(), c.active);
        // Opening the level must send exactly one report. The fields are compared as one whole
        // string, so an added, missing or renamed field fails here too. Level and scene index are
        // both 2 in this test; the restart test below tells them apart.
        const auto calls = w.Rt()->GetTrace().Of("analytics");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["fields"].dump(), R"({"level":2,"values":{"money":70}})");
    }
}

TEST_F(SceneFlowTest, RestartRaisesItsBuildIndexReloadsAndReportsTheStartAgain) {
    Flow w(Level, 3);
    w.Prefs().SetInt(PrefsConstants::CurrentLevel, 1);  // differs from the scene's index
    w.Open(2);
    std::vector<int> restarted;
    auto sub = w.LevelLoader().Restarted.Subscribe([&](int index) { restarted.push_back(index); });
    GameWallet::SetMoney(15);
    // Opening the level has already left its own start report in the trace. Clearing it here means
    // that whatever is found below came from the restart.
    w.Rt()->GetTrace().ClearRecords();
    w.LevelLoader().RestartLevel();
    w.Rt().Frames(1);
    EXPECT_EQ(restarted, std::vector<int>{2});
    EXPECT_EQ(w.ActiveIndex(), 2);
    EXPECT_TRUE(w.Rt()->GetTrace().Of("pref").empty());  // no saved key changes, money not saved
    const auto calls = w.Rt()->GetTrace().Of("analytics");
    ASSERT_EQ(calls.size(), 1u);
    // The report carries the saved level, 1, while the Restarted event above carried the scene's
    // build index, 2. The two values were made to differ so that a mix-up would show.
    EXPECT_EQ(calls[0]["fields"]["level"], 1);
}

TEST_F(SceneFlowTest, NextLevelGoesOnInOrderUntilTheGameIsDoneThenAtRandom) {
    // Levels are 1 to 3 here. From level 3 the saved number becomes 4, one past the build, and the
    // game is marked done. Once done, the saved number is the open scene's index plus one: scene 2
    // gives 3 whether 1 or 7 was saved before. The level loaded is then drawn from 1 to 3, so it
    // need not match the saved number.
    const struct {
        const char* what;
        int active, lvl, gd;  // gd -99: not saved
        int lvlAfter, lo, hi;
    } cases[] = {
        {"in order", 1, 1, -99, 2, 2, 2},
        {"the second-to-last level leads to the last", 2, 2, 0, 3, 3, 3},
        {"the last level finishes the game", 3, 3, 0, 4, 1, 3},
        {"game done: LVL from the scene's index", 2, 1, 1, 3, 1, 3},
        {"past the build once done", 2, 7, 1, 3, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Flow w(Level, 3);  // N = 4
        w.Prefs().SetInt(PrefsConstants::CurrentLevel, c.lvl);
        if (c.gd != -99) w.Prefs().SetInt(PrefsConstants::Gamedone, c.gd);
        w.Open(c.active);
        GameWallet::SetMoney(321);
        w.LevelLoader().NextLevel();
        // Read before any frame has run, so the comparison after the second call is with what the
        // first call left behind.
        const int lvl = w.Saved(PrefsConstants::CurrentLevel);
        w.LevelLoader().NextLevel();  // a second tap before the next level is in changes nothing
        EXPECT_EQ(w.Saved(PrefsConstants::CurrentLevel), lvl);
        w.Rt().Frames(1);
        EXPECT_EQ(w.Saved(PrefsConstants::CurrentLevel), c.lvlAfter);
        // A row with lo equal to hi is one where the game is not done yet, so the mark must stay
        // as it was; Saved gives -99 for a key that was never written. The other rows must end
        // with the mark at 1, including the one that started from 0.
        EXPECT_EQ(w.Saved(PrefsConstants::Gamedone), c.lo == c.hi ? (c.gd == -99 ? -99 : c.gd) : 1);
        // Going on to the next level saves the wallet's money, which a restart does not do.
        EXPECT_EQ(w.Saved(PrefsConstants::Money), 321);
        EXPECT_GE(w.ActiveIndex(), c.lo);
        EXPECT_LE(w.ActiveIndex(), c.hi);
    }
}

TEST_F(SceneFlowTest, RandomLevelsAfterTheGameIsDoneCoverTheLevelsAndNeverTheLoadingScene) {
    Flow w(Level, 3);
    w.Prefs().SetInt(PrefsConstants::Gamedone, 1);
    w.Open(1);
    std::set<int> seen;
    // Each turn needs its frame, because a further NextLevel call before the new level is in has
    // no effect. If the three levels are equally likely, the chance that 60 draws miss one of them
    // is below one in a billion, so the exact set comparison does not fail by bad luck. It also
    // rules out index 0.
    for (int i = 0; i < 60; ++i) {
        w.LevelLoader().NextLevel();
        w.Rt().Frames(1);
        seen.insert(w.ActiveIndex());
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST_F(SceneFlowTest, TheSceneSelectorLoadsByIndexAndRefusesAnIndexOutsideTheBuild) {
    Flow w(Level, 2);
    w.Open(1);
    // Two levels give the indices 0 to 2, so 5 is outside. The valid request that follows shows
    // that a refused one does not block later loads.
    w.Obj("level").GetComponent<SceneSelector>()->LoadScene(5);
    w.Rt().Frames(1);
    EXPECT_EQ(w.ActiveIndex(), 1);
    EXPECT_FALSE(w.Errors().empty());
    w.Obj("level").GetComponent<SceneSelector>()->LoadScene(2);
    w.Rt().Frames(1);
    EXPECT_EQ(w.ActiveIndex(), 2);
}

// [SECTION] The win screen's offers

TEST_F(SceneFlowTest, OffersCountDownAndTheControlHidesWhenTheyAreUsedUp) {
    Flow w(Level, 1);
    w.Open(1);
    w.Obj("win").SetActive(true);
    // The text is looked up anew on each call, so the same helper reads the labels both before and
    // after the presses.
    auto text = [&](const char* id) { return w.Obj(id).GetComponent<engine::Text>()->GetText(); };
    EXPECT_EQ(text("number"), "OFFER \n 1");
    EXPECT_EQ(text("remaining"), "3 OFFERS REMAINING");
    EXPECT_EQ(text("value"), std::to_string(FinalOffers::_currentOfferValue));
    auto& offers = *w.Obj("offers").GetComponent<FinalOffers>();
    for (int press = 1; press <= 3; ++press) {
        // The control must still be there before the third press and be gone only after it. The
        // offer number starts at 1 and goes up with each press, so three presses end at 4 while
        // the remaining count goes from 3 to 0.
        EXPECT_TRUE(w.Obj("nextOffer").ActiveSelf());
        offers.NextOffer();
    }
    EXPECT_EQ(text("number"), "OFFER \n 4");
    EXPECT_EQ(text("remaining"), "0 OFFERS REMAINING");
    EXPECT_FALSE(w.Obj("nextOffer").ActiveSelf());
}

TEST_F(SceneFlowTest, TheFirstOfferIsFromTheUnshiftedRangeAndLaterOnesGrowWithTheLevel) {
    Flow w(Level, 3);
    // The first offer lies in [100, 500) at any of these levels. Later ones are shifted by 50 for
    // each scene index: index 1 gives 100 + 50 = 150 up to 550, and index 3 gives 100 + 150 = 250
    // up to 650.
    const struct {
        int index;
        int laterLo, laterHi;  // [lo, hi)
    } cases[] = {{1, 150, 550}, {3, 250, 650}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The lows start above and the highs below any possible offer, so the first draw replaces
        // both.
        int firstLo = 1000, firstHi = -1, laterLo = 1000, laterHi = -1;
        for (int round = 0; round < 40; ++round) {
            // Reopening the level builds a new win screen, which is the only way to get another
            // first offer.
            w.Open(c.index);
            w.Obj("win").SetActive(true);
            firstLo = std::min(firstLo, FinalOffers::_currentOfferValue);
            firstHi = std::max(firstHi, FinalOffers::_currentOfferValue);
            auto& offers = *w.Obj("offers").GetComponent<FinalOffers>();
            for (int i = 0; i < 10; ++i) {
                offers.NextOffer();
                laterLo = std::min(laterLo, FinalOffers::_currentOfferValue);
                laterHi = std::max(laterHi, FinalOffers::_currentOfferValue);
            }
        }
        EXPECT_GE(firstLo, 100);
        EXPECT_LT(firstHi, 500);
        EXPECT_GE(laterLo, c.laterLo);
        EXPECT_LT(laterHi, c.laterHi);
        // For index 1 this asks for at least one offer from 491 to 549. Without it, later offers
        // that were never shifted could stay under 500 and still pass the upper bound.
        EXPECT_GT(laterHi, c.laterHi - 60);  // the range is used to its top, short of the bound
    }
    // The amount outlives its scene; the next win screen overwrites it.
    const int last = FinalOffers::_currentOfferValue;
    // The win screen of the newly opened level is still inactive, so no offer is drawn and the
    // static amount stays as it was.
    w.Open(2);
    EXPECT_EQ(FinalOffers::_currentOfferValue, last);
}

TEST_F(SceneFlowTest, ReversedOfferBoundsAreACheckProblemAndAtRunTimeALoggedError) {
    Flow w(Level, 1);
    w.Write("scenes/offers.json", R"({"objects": [
        {"name": "N", "id": "n"}, {"name": "V", "id": "v", "components": [{"type": "Text"}]},
        {"name": "Offers", "components": [{"type": "FinalOffers", "nextOffer": "n", "offerValueText": "v",
           "currentOfferNumberText": "v", "offersRemainingText": "v", "minOffer": 600, "maxOffer": 200}]}]})");
    // The file is only checked here, not loaded. Its references all resolve, one text serving
    // three labels, so the reversed bounds are the single problem reported.
    const engine::Problems problems = w.Scenes().CheckFile("scenes/offers.json");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].ToString().find("minOffer (600) must be below maxOffer (200)"),
              std::string::npos)
        << problems[0].ToString();

    // Set in code, past the file's check: the run goes on with the bounds the other way round.
    w.Open(1);
    engine::SceneObject& screen = w.Obj("win");
    auto* offers = w.Obj("offers").GetComponent<FinalOffers>();
    // The bounds must be set before the screen is activated, since activation draws the first
    // offer. That offer is not shifted by the level, so it falls in [200, 600) even though the
    // scene index is 1.
    offers->minOffer = 600;
    offers->maxOffer = 200;
    screen.SetActive(true);
    EXPECT_GE(FinalOffers::_currentOfferValue, 200);
    EXPECT_LT(FinalOffers::_currentOfferValue, 600);
    ASSERT_EQ(w.Errors().size(), 1u);
    EXPECT_NE(w.Errors()[0].find("minOffer (600) is not below maxOffer (200)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(SceneFlowTest, ARelayInASceneFileKeepsItselfAcrossLoadsWithoutDisturbingTheLoad) {
    Flow w(Level, 2);
    // The relay stands between two plain objects on purpose. It leaves the scene's own list when
    // it keeps itself, and if that upset the walk through the file's objects, the one after it
    // would be the likely one to go missing.
    w.Write("scenes/relay.json", R"({"objects": [{"name": "Before", "id": "before"},
        {"name": "Statistics", "id": "relay", "components": [{"type": "Statistics"}]},
        {"name": "After", "id": "after", "components": [{"type": "SceneSelector"}]}]})");
    engine::Problems problems;
    ASSERT_TRUE(w.Scenes().LoadSceneFileNow("scenes/relay.json", problems));
    EXPECT_NE(w.Rt().Scene().FindById("before"), nullptr);
    EXPECT_NE(w.Rt().Scene().FindById("after"), nullptr);
    w.Open(1);
    w.Rt().Frames(2);
    // After a further load the kept scene must hold the relay alone: neither neighbour was carried
    // along, and the relay was not added twice.
    ASSERT_EQ(w.Rt()->KeptScene().Roots().size(), 1u);
    EXPECT_EQ(w.Rt()->KeptScene().Roots()[0]->Name(), "Statistics");
}

}  // namespace
