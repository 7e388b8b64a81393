// The game's analytics: the reports on the tracker of the saved level, the
// game-analytics start-up (the tracking request on iOS and its four answers),
// and the relay from a level's events to the reports.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"
#include "game/analytics/analytics_initializer.h"
#include "game/analytics/analytics_reports.h"
#include "game/analytics/statistics.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/prefs_constants.h"
#include "game/level_end/scene_loader.h"
#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/outbox_listing.h"
#include "sdk/tally/tally_sdk.h"
#include "support/test_runtime.h"
#include "tests/sdk/recording_sink.h"

namespace {

using Brindle::QuillSDK::BrindleSDK;
using Tally::TallySDK;
using Tally::TrackingAuthorizationStatus;
using testing_support::TestOptions;
using testing_support::TestRuntime;
using Tidyrow::CodeBase::Infrastructure::PrefsConstants;
using Tidyrow::Scripts::Scenes::SceneLoader;
using Tidyrow::Scripts::Wallet::GameWallet;

// The wallet is reached through static calls, so its balance outlives any one TestRuntime. It is
// reset on both sides of a test, so that no test starts with money left by another or leaves some
// behind.
class AnalyticsTest : public testing::Test {
protected:
    void SetUp() override { GameWallet::ResetForTests(); }
    void TearDown() override { GameWallet::ResetForTests(); }

    // The publisher SDK with a receiver that only takes what a test flushes.
    void StartSdk(TestRuntime& rt) {
        Brindle::QuillSDK::Settings settings;
        settings.sink = sink;
        // An hour between sends is far longer than the few frames a test runs, so queued reports
        // are still in the outbox when a test reads it.
        settings.sendIntervalSeconds = 3600.0;
        BrindleSDK::Start(*rt, settings);
    }

    // "event level detail" for each analytics line of the trace, in order.
    static std::vector<std::string> Calls(TestRuntime& rt) {
        std::vector<std::string> out;
        for (const auto& line : rt->GetTrace().Of("analytics")) {
            // Each kind of record carries only some of these fields, so every key is checked
            // before it is read. A record with level 3 and a balance of 20 becomes
            // "ProgressionStart 3 money=20", and one with no known field stays the bare event
            // name.
            const auto& f = line["fields"];
            std::string call = line["event"].get<std::string>();
            if (f.contains("level")) call += " " + std::to_string(f["level"].get<int>());
            // Only the outer key is checked: a record that has values is expected to hold money in
            // it.
            if (f.contains("values"))
                call += " money=" + std::to_string(f["values"]["money"].get<int>());
            if (f.contains("name")) call += " " + f["name"].get<std::string>();
            if (f.contains("answer")) call += " " + f["answer"].get<std::string>();
            out.push_back(call);
        }
        return out;
    }

    // Googletest builds a new fixture for each test, so tests never share a sink, but every
    // runtime started within one test does.
    std::shared_ptr<sdk_test::RecordingSink> sink = std::make_shared<sdk_test::RecordingSink>();
};

// [SECTION] Reports

TEST_F(AnalyticsTest, ReportsGoToTheTrackerOfTheSavedLevelWithTheBalanceOfTheMoment) {
    const struct {
        const char* what;
        int savedLevel;  // 0: none saved (a fresh install)
        int tracker;
    } cases[] = {
        {"fresh install", 0, 1},
        {"level 2", 2, 2},
        {"past the build list once the game is done", 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runtime for each case keeps the trace and the outbox count to that case's three
        // reports. The wallet is not renewed with it, which is why the balance is set again below.
        TestRuntime rt;
        StartSdk(rt);
        // For a fresh install the key is left unwritten rather than written as 0, so the case
        // covers a missing value, which must report as level 1.
        if (c.savedLevel) rt->GetPrefs().SetInt(PrefsConstants::CurrentLevel, c.savedLevel);
        GameWallet::SetMoney(40);
        Menu::SendLevelStartReport(*rt);
        // The balance changes between the two progression reports, so a completion that reused the
        // one read at the start would show 40 instead of 95.
        GameWallet::SetMoney(95);  // the level's sales
        Menu::SendCustomLevelEvent(*rt, "1 STAGE SUCCESSFULLY ENDED", "ZONE_1_DONE");
        Menu::SendLevelCompleteReport(*rt);
        const std::string t = std::to_string(c.tracker);
        // The custom event carries the level and its name but no balance, and its message text is
        // not among the fields listed here.
        EXPECT_EQ(Calls(rt), (std::vector<std::string>{"ProgressionStart " + t + " money=40",
                                                       "CustomEvent " + t + " ZONE_1_DONE",
                                                       "ProgressionComplete " + t + " money=95"}));
        // Durable before the call returned: all three are in the outbox.
        const auto listing = Brindle::QuillSDK::ReadOutbox(rt.DataDir() / BrindleSDK::kOutboxFile);
        // This has to be an ASSERT: the next lines index element 2, which a shorter list does not
        // have.
        ASSERT_EQ(listing.queued.size(), 3u);
        EXPECT_EQ(listing.queued[2].level, c.tracker);
        EXPECT_EQ(listing.queued[2].event, "ProgressionComplete");
    }
}

TEST_F(AnalyticsTest, ACustomEventWritesItsMessageToTheLogFirst) {
    TestRuntime rt;
    StartSdk(rt);
    Menu::SendCustomLevelEvent(*rt, "2 STAGE SUCCESSFULLY ENDED", "ZONE_2_DONE");
    std::vector<std::string> kinds;
    // All records are walked in one pass, not one kind at a time, because only the common stream
    // shows whether the log line came before the report. The empty default lets records without a
    // message pass through the filter.
    for (const auto& line : rt->GetTrace().Records())
        if (line["kind"] == "analytics" ||
            line.value("message", "") == "2 STAGE SUCCESSFULLY ENDED")
            kinds.push_back(line["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"log", "analytics"}));
}

TEST_F(AnalyticsTest, AReportBeforeTheSdkWasStartedStartsItRatherThanLoseTheReport) {
    TestRuntime rt;
    // StartSdk is left out on purpose, so the report itself has to bring the SDK up.
    Menu::SendLevelStartReport(*rt);
    EXPECT_TRUE(BrindleSDK::IsStartedFor(*rt));
    // With no level saved and the wallet just reset, the report falls back to level 1 and a
    // balance of 0.
    EXPECT_EQ(Calls(rt), std::vector<std::string>{"ProgressionStart 1 money=0"});
}

// [SECTION] Game-analytics start-up

TEST_F(AnalyticsTest, OnTheDesktopTheSdkStartsBeforeTheFirstFrameWithoutAsking) {
    TestRuntime rt;
    rt.Scene().CreateObject("Analytics").AddComponent<Menu::AnalyticsInitializer>();
    EXPECT_FALSE(TallySDK::IsInitialized(*rt));  // not at creation: before the first frame
    rt.Frames(1);
    EXPECT_EQ(TallySDK::InitializeCount(*rt), 1);
    EXPECT_FALSE(TallySDK::IsTrackingRequestPending(*rt));
    // The whole trace is compared, so a tracking request that had been made and already answered
    // would also fail here.
    EXPECT_EQ(Calls(rt), std::vector<std::string>{"TallyInitialize"});
}

TEST_F(AnalyticsTest, OnIosTheSdkStartsOnceByTheAnswerWhateverItIs) {
    const TrackingAuthorizationStatus answers[] = {
        TrackingAuthorizationStatus::NotDetermined, TrackingAuthorizationStatus::Restricted,
        TrackingAuthorizationStatus::Denied, TrackingAuthorizationStatus::Authorized};
    for (const TrackingAuthorizationStatus answer : answers) {
        SCOPED_TRACE(std::string(Tally::ToString(answer)));
        auto options = TestOptions({});
        options.device = true;
        options.ios = true;
        // Each answer gets its own runtime, since the SDK starts once per runtime and the count
        // below must be 1 for every answer.
        TestRuntime rt(options);
        rt.Scene().CreateObject("Analytics").AddComponent<Menu::AnalyticsInitializer>();
        // Several frames pass without an answer, so a start that was merely delayed by a frame or
        // two would be caught.
        rt.Frames(3);
        EXPECT_TRUE(TallySDK::IsTrackingRequestPending(*rt));
        EXPECT_FALSE(TallySDK::IsInitialized(*rt));  // waits for the player

        TallySDK::AnswerTrackingAuthorization(*rt, answer);
        TallySDK::AnswerTrackingAuthorization(*rt,
                                              answer);  // a second answer has no request to go to
        // More frames run after both answers to give a second, late start the chance to show in
        // the count.
        rt.Frames(3);
        EXPECT_EQ(TallySDK::InitializeCount(*rt), 1);
        EXPECT_EQ(Calls(rt), (std::vector<std::string>{
                                 "TallyTrackingRequest",
                                 "TallyTrackingAnswer " + std::string(Tally::ToString(answer)),
                                 "TallyInitialize"}));
    }
}

TEST_F(AnalyticsTest, AnAnswerAfterTheLevelIsGoneStillStartsTheSdkAndCallsNothingDead) {
    auto options = TestOptions({});
    options.device = true;
    options.ios = true;
    TestRuntime rt(options);
    rt.Scene().CreateObject("Analytics").AddComponent<Menu::AnalyticsInitializer>();
    // One frame is enough for the request to be made; it must be pending before the scene is
    // swapped.
    rt.Frames(1);
    rt->SwapActiveScene(std::make_unique<engine::Scene>(
        *rt, "next", -1));  // the level is left before the player answers
    TallySDK::AnswerTrackingAuthorization(*rt, TrackingAuthorizationStatus::Denied);
    // No frame runs between the answer and this check, so the start has to happen inside the
    // answering call, without help from the component that asked.
    EXPECT_EQ(TallySDK::InitializeCount(*rt), 1);
}

// [SECTION] The relay

TEST_F(AnalyticsTest, TheRelayTurnsALevelsStartAndCompletionIntoReportsAndNothingElse) {
    TestRuntime rt;
    StartSdk(rt);
    // The saved level is 3 while the events below carry 7, so the expected text shows which of the
    // two the reports use.
    rt->GetPrefs().SetInt(PrefsConstants::CurrentLevel, 3);
    auto& relay = rt.Scene().CreateObject("Statistics").AddComponent<Menu::Statistics>();
    auto& level = rt.Scene().CreateObject("Level").AddComponent<SceneLoader>();
    rt->GetTrace().ClearRecords();  // the level's own start report

    // The relay is subscribed before the wallet changes, so a report wrongly tied to the balance
    // would appear in the exact list below.
    relay.SubscribeToEvents(level);
    GameWallet::SetMoney(20);
    level.Started.Raise(7);    // the number is ignored: the report reads "LVL"
    level.Restarted.Raise(1);  // nothing is sent
    GameWallet::SetMoney(5);   // gains and spending: nothing is sent
    // Neither argument reaches the report: it gives the saved level 3 and the wallet's 5, not 7
    // and 100.
    level.Completed.Raise(7, 100);
    EXPECT_EQ(Calls(rt), (std::vector<std::string>{"ProgressionStart 3 money=20",
                                                   "ProgressionComplete 3 money=5"}));

    relay.UnSubscribeToEvents(level);
    level.Started.Raise(7);
    level.Completed.Raise(7, 100);
    // The two calls are those sent before unsubscribing; the events raised since have added none.
    EXPECT_EQ(Calls(rt).size(), 2u);
}

TEST_F(AnalyticsTest, TheRelaySurvivesSceneLoadsAndOutlivesTheLevelItListenedTo) {
    TestRuntime rt;
    StartSdk(rt);
    auto& relay = rt.Scene().CreateObject("Statistics").AddComponent<Menu::Statistics>();
    auto& level = rt.Scene().CreateObject("Level").AddComponent<SceneLoader>();
    relay.SubscribeToEvents(level);
    // The first level goes with its scene, so its reference must not be used after this line. The
    // relay's reference is used again below and relies on the relay having been kept.
    rt->SwapActiveScene(std::make_unique<engine::Scene>(*rt, "next", -1));
    EXPECT_FALSE(rt->KeptScene().Roots().empty());
    rt->GetTrace().ClearRecords();
    GameWallet::SetMoney(30);  // the old level's wallet handlers do not reach a dead level
    // Creating the level sends its own start report, which is where the ProgressionStart in the
    // expected list comes from: no Started event is raised here. The trace is cleared and the
    // balance set beforehand so that this report is counted and reads 30.
    auto& next = rt.Scene().CreateObject("Level").AddComponent<SceneLoader>();
    relay.SubscribeToEvents(next);
    // A single completion report shows that the relay works with its second level and is not
    // subscribed to it twice.
    next.Completed.Raise(2, 10);
    EXPECT_EQ(Calls(rt), (std::vector<std::string>{"ProgressionStart 1 money=30",
                                                   "ProgressionComplete 1 money=30"}));
}

}  // namespace
