// A writer process reports as fast as it can and is killed (SIGKILL) at a
// random moment, again and again on the same outbox; every next start must
// find the file whole and every call the writer saw return inside it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/outbox_listing.h"
#include "support/test_runtime.h"
#include "tests/sdk/recording_sink.h"

namespace {

namespace fs = std::filesystem;
using Brindle::QuillSDK::BrindleSDK;
using Brindle::QuillSDK::OutboxListing;
using Brindle::QuillSDK::ReadOutbox;
using Brindle::QuillSDK::Settings;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

constexpr int kRounds = 12;
constexpr int32_t kMostCalls = 200000;  // a writer never outlives its round by much

std::string Name(int round, int32_t call) {
    return "r" + std::to_string(round) + "-" + std::to_string(call);
}

// The child: its own runtime and SDK on the shared folder, a busy sender, and
// after each call returns, the call's number down the pipe.
[[noreturn]] void RunWriter(const fs::path& dataDir, int round, int ackFd) {
    {
        TestRuntime rt(TestOptions(dataDir));
        Settings settings;
        settings.batchSize = 5;
        settings.sendIntervalSeconds = 0.05;
        settings.keepSent = 100000;
        BrindleSDK::Start(*rt, settings);
        for (int32_t i = 0; i < kMostCalls; ++i) {
            BrindleSDK::Analytics().GetLevel(round + 1).CustomEvent(Name(round, i));
            if (::write(ackFd, &i, sizeof i) != sizeof i) break;
        }
    }
    ::_exit(0);
}

TEST(BrindleOutboxCrash, AWriterKilledAtRandomMomentsLosesNothingItReported) {
    TempDir dir;
    std::mt19937 random(20240601);
    std::set<std::string> reported;  // every call a writer saw return, all rounds
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            RunWriter(dir.Path(), round, fds[1]);
        }
        ::close(fds[1]);

        // The first call has returned; then let it run a random while.
        int32_t call = -1;
        ASSERT_EQ(::read(fds[0], &call, sizeof call), static_cast<ssize_t>(sizeof call));
        int32_t acknowledged = call + 1;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
        while (::read(fds[0], &call, sizeof call) == static_cast<ssize_t>(sizeof call))
            acknowledged = call + 1;
        ::close(fds[0]);
        for (int32_t i = 0; i < acknowledged; ++i) reported.insert(Name(round, i));

        // The next start: the outbox opens as it is (nothing moved aside, no
        // error) and sends what the writer left queued.
        TestRuntime rt(TestOptions(dir.Path()));
        auto sink = std::make_shared<sdk_test::RecordingSink>();
        Settings settings;
        settings.sink = sink;
        settings.keepSent = 100000;
        BrindleSDK::Start(*rt, settings);
        BrindleSDK::Analytics().Flush();
        for (const auto& line : rt->GetTrace().Of("log"))
            EXPECT_NE(line["level"], "error") << line.dump();

        const OutboxListing listing = ReadOutbox(dir.Path() / BrindleSDK::kOutboxFile);
        ASSERT_TRUE(listing.problem.empty()) << listing.problem;
        EXPECT_TRUE(listing.movedAside.empty());
        EXPECT_TRUE(listing.queued.empty());
        std::set<std::string> stored;
        int64_t lastSeq = 0;
        int32_t thisRound = 0;
        for (const auto& r : listing.sent) {
            EXPECT_GT(r.seq, lastSeq);
            lastSeq = r.seq;
            const auto fields = nlohmann::json::parse(r.fields, nullptr, false);
            ASSERT_FALSE(fields.is_discarded()) << r.fields;
            const std::string name = fields["name"];
            EXPECT_TRUE(stored.insert(name).second) << name << " stored twice";
            if (name.rfind("r" + std::to_string(round) + "-", 0) == 0) ++thisRound;
        }
        for (const std::string& name : reported)
            EXPECT_TRUE(stored.count(name)) << name << " is lost";
        // At most the one call in flight when the kill came is there unacknowledged.
        EXPECT_GE(thisRound, acknowledged);
        EXPECT_LE(thisRound, acknowledged + 1);
    }
}

}  // namespace
