// A writer process reports as fast as it can and is killed (SIGKILL) at a
// random moment, again and again on the same outbox; every next start must
// find the file whole and every call the writer saw return inside it. And the
// power goes at every moment of a session of reports and sends: a receiver that
// drops copies by (outbox, seq) never drops a real report.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/outbox.h"
#include "sdk/brindle/outbox_listing.h"
#include "sdk/brindle/report_sink.h"
#include "sdk/brindle/sender.h"
#include "support/faulty_disk.h"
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

// [SECTION] Power cuts

using Brindle::QuillSDK::Outbox;
using Brindle::QuillSDK::OutboxRecord;
using Brindle::QuillSDK::Sender;
using testing_support::FaultyDisk;

// A receiver on another machine: what it was given survives any cut here. It
// keeps the first record under each (outbox, seq) and counts a later one
// with other content as a real report it would have dropped.
class Receiver : public Brindle::QuillSDK::ReportSink {
public:
    bool Deliver(const std::string& outboxId, const std::vector<OutboxRecord>& batch,
                 std::string&) override {
        std::lock_guard lock(mutex);
        for (const OutboxRecord& r : batch) {
            const auto [at, fresh] = held.emplace(std::pair{outboxId, r.seq}, r.fields);
            if (!fresh && at->second != r.fields)
                dropped.push_back(outboxId + " seq " + std::to_string(r.seq) + ": " + r.fields +
                                  " arrived after " + at->second);
        }
        return true;
    }
    std::string Describe() const override { return "the receiver"; }

    std::mutex mutex;
    std::map<std::pair<std::string, int64_t>, std::string> held;
    std::vector<std::string> dropped;
};

struct Quiet {
    engine::Time time;
    engine::Trace trace{time};
    engine::Log log{trace, {}, /*toStderr=*/false};
};

Sender::Options Manual() {
    Sender::Options options;
    options.batchSize = 3;
    options.interval = std::chrono::hours(1);  // it sends when flushed
    options.keepSent = 2;                      // pruned down as it goes
    options.drainOnStop = std::chrono::milliseconds(0);
    return options;
}

// Reports and sends, as a session does, until the power goes (or the session ends).
void Session(const fs::path& file, Receiver& receiver, const std::string& name) {
    Quiet quiet;
    Outbox outbox(quiet.log, file, FaultyDisk::Name());
    Sender sender(outbox, std::shared_ptr<Receiver>(&receiver, [](Receiver*) {}), Manual());
    for (int round = 0; round < 4 && !FaultyDisk::Get().PowerIsOff(); ++round) {
        for (int i = 0; i < 4; ++i)
            outbox.Append(1, 1, "CustomEvent",
                          R"({"name":")" + name + "-" + std::to_string(round * 4 + i) + R"("})");
        sender.Flush();
    }
}

TEST(BrindleOutboxPowerCut, NoNumberAReceiverHoldsNamesAnotherReportAfterACut) {
    FaultyDisk& disk = FaultyDisk::Get();
    TempDir dir;
    const fs::path file = dir.Path() / "analytics.sqlite";
    auto fresh = [&] {
        disk.Reset();
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
    };
    // The operations of a whole session from a fresh file and of one after it,
    // to cut the power between any two of them.
    fresh();
    {
        Receiver receiver;
        Session(file, receiver, "count");
        Session(file, receiver, "count");
    }
    const int64_t operations = disk.Operations();
    ASSERT_GT(operations, 20);

    for (int64_t at = 0; at <= operations; ++at) {
        for (const uint32_t torn : {0u, static_cast<uint32_t>(at) + 1}) {
            SCOPED_TRACE(testing::Message() << "power cut after " << at << " operations"
                                            << (torn ? ", torn sectors" : ""));
            fresh();
            Receiver receiver;
            disk.CutPowerAfter(at);
            Session(file, receiver, "before");
            if (!disk.PowerIsOff()) Session(file, receiver, "second");
            disk.LosePower(torn);
            // The next start sends what is left, then goes on numbering.
            Session(file, receiver, "after");
            EXPECT_TRUE(receiver.dropped.empty()) << testing::PrintToString(receiver.dropped);
            if (!receiver.dropped.empty()) return;
        }
    }
    disk.Reset();
}

// [SECTION] The game's thread and the disk

// Opening the outbox (on a fresh folder or a later start's) and every call but
// the session's first (which makes the log afresh and syncs its header) never
// wait for the disk on the game's thread, though the sender sends between them.
TEST(BrindleOutboxDisk, NoOpenAndNoCallButTheFirstSyncsOnTheGamesThread) {
    FaultyDisk& disk = FaultyDisk::Get();
    disk.Reset();
    TempDir dir;
    const fs::path file = dir.Path() / "analytics.sqlite";
    for (const char* start : {"a fresh folder", "a later start"}) {
        SCOPED_TRACE(start);
        Quiet quiet;
        FaultyDisk::ForgetThisThreadsCounts();
        Outbox outbox(quiet.log, file, FaultyDisk::Name());
        EXPECT_EQ(FaultyDisk::SyncsOnThisThread(), 0) << "the open synced";
        Receiver receiver;
        Sender sender(outbox, std::shared_ptr<Receiver>(&receiver, [](Receiver*) {}), Manual());
        outbox.Append(1, 1, "CustomEvent", R"({"name":"first"})");
        FaultyDisk::ForgetThisThreadsCounts();
        for (int i = 0; i < 40; ++i) {
            sender.Flush();
            outbox.Append(1, 1, "CustomEvent", R"({"name":"after a send"})");
        }
        EXPECT_EQ(FaultyDisk::SyncsOnThisThread(), 0) << "calls after a send synced";
        sender.Flush();
        EXPECT_EQ(receiver.held.size(), 41u) << "everything was sent";
    }
    disk.Reset();
}

}  // namespace
