// `tidyrow reports`: what a data folder's outbox holds, queued and sent.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/headless.h"
#include "sdk/brindle/brindle_sdk.h"
#include "support/test_runtime.h"
#include "tests/sdk/recording_sink.h"

namespace {

using Brindle::QuillSDK::BrindleSDK;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// Records one event that is sent and one that stays queued, then checks how app::RunReports lists
// them from the data folder alone. The SDK writes to the folder while its runtime lives, and the
// report reads it after that scope has closed. The sink is shared with the SDK, so the test can
// make it fail partway through.
TEST(AppReports, ListsQueuedAndSentRecordsOldestFirst) {
    TempDir dir;
    auto sink = std::make_shared<sdk_test::RecordingSink>();
    {
        TestRuntime rt(TestOptions(dir.Path()));
        Brindle::QuillSDK::Settings settings;
        settings.sink = sink;
        // An hour between sends keeps the timer out of the test, so the explicit Flush decides
        // what is sent.
        settings.sendIntervalSeconds = 3600.0;
        BrindleSDK::Start(*rt, settings);
        BrindleSDK::Analytics().GetLevel(1).CustomEvent("ZONE_1_DONE");
        BrindleSDK::Analytics().Flush();
        sink->failing = true;  // what follows stays queued
        BrindleSDK::Analytics().GetLevel(2).CustomEvent("ZONE_2_DONE");
    }
    std::ostringstream out;
    EXPECT_EQ(app::RunReports(dir.Path(), out), 0);
    const std::string text = out.str();
    // The number belongs to the record and not to its place in the list: the only queued record is
    // shown as #2.
    EXPECT_NE(text.find("queued: 1\n  #2 "), std::string::npos) << text;
    EXPECT_NE(text.find(R"({"level":2,"name":"ZONE_2_DONE"})"), std::string::npos) << text;
    EXPECT_NE(text.find("sent: 1\n  #1 "), std::string::npos) << text;
    EXPECT_NE(text.find("  sent 20"), std::string::npos) << text;
}

// A folder with no outbox is a normal answer with exit code 0. An outbox file that isn't a
// database gives 1, and the message names the file.
TEST(AppReports, AFolderWithoutAnOutboxOrWithABrokenOneIsSaidPlainly) {
    TempDir dir;
    std::ostringstream none;
    EXPECT_EQ(app::RunReports(dir.Path(), none), 0);
    EXPECT_NE(none.str().find("nothing has been reported"), std::string::npos) << none.str();

    std::ofstream(dir.Path() / BrindleSDK::kOutboxFile) << "not a database";
    std::ostringstream broken;
    EXPECT_EQ(app::RunReports(dir.Path(), broken), 1);
    EXPECT_NE(broken.str().find(BrindleSDK::kOutboxFile), std::string::npos) << broken.str();
}

}  // namespace
