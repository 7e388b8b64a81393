// The publisher SDK: what each call leaves in the outbox, the trace and the
// sink; batches; a sink that fails; outbox files that are damaged, foreign,
// locked or out of reach; the settings file.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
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
#include "sdk/brindle/settings.h"
#include "support/test_runtime.h"
#include "tests/sdk/recording_sink.h"

namespace {

namespace fs = std::filesystem;
using Brindle::QuillSDK::BrindleSDK;
using Brindle::QuillSDK::OutboxListing;
using Brindle::QuillSDK::ReadOutbox;
using Brindle::QuillSDK::Settings;
using Brindle::QuillSDK::Analytics::Data;
using Brindle::QuillSDK::Analytics::ProgressionEndEvent;
using Brindle::QuillSDK::Analytics::ProgressionEvent;
using sdk_test::RecordingSink;
using testing_support::TempDir;
using testing_support::TestOptions;
using testing_support::TestRuntime;

// A sink that only sends when asked (Flush), unless the test says otherwise.
Settings Quiet(std::shared_ptr<RecordingSink> sink, int batchSize = 50) {
    Settings s;
    s.sink = std::move(sink);
    // The default of 50 is more than any test here reports while relying on it, so their records
    // stay queued until Flush. A test that wants a full batch to wake the sender passes a small
    // number instead.
    s.batchSize = batchSize;
    // An hour is far longer than a test runs, so the timer never sends anything between two checks
    // and the queue can be inspected without a race.
    s.sendIntervalSeconds = 3600.0;
    return s;
}

// Numbers restart at 0 with each call: three events with the prefix "E" are E0, E1, E2, and a
// second call repeats those names. Tests that report twice tell records apart by seq or by giving
// another prefix.
void CustomEvents(int level, int count, const std::string& prefix = "E") {
    for (int i = 0; i < count; ++i)
        BrindleSDK::Analytics().GetLevel(level).CustomEvent(prefix + std::to_string(i));
}

fs::path OutboxOf(TestRuntime& rt) {
    return rt.DataDir() / BrindleSDK::kOutboxFile;
}

// The runtime's log also writes to its trace, so messages are read back from there, in the order
// they were logged. The result is a copy: lines logged later need a new call.
std::vector<std::string> LogLines(TestRuntime& rt, const std::string& level) {
    std::vector<std::string> out;
    for (const auto& line : rt->GetTrace().Of("log"))
        if (line["level"] == level) out.push_back(line["message"].get<std::string>());
    return out;
}

// False for an empty list, so expecting a text also fails when nothing was logged at all.
bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Binary mode keeps every byte as it is on disk, which the moved-aside comparison needs. A file
// that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// [SECTION] Calls, records, trace lines

TEST(BrindleSdk, EveryCallIsAQueuedRecordAndATraceLineThenASentLine) {
    TestRuntime rt;
    auto sink = std::make_shared<RecordingSink>();
    BrindleSDK::Start(*rt, Quiet(sink));

    Data values;
    values.AddValue("money", 10);
    values.AddValue("money", 15);  // a key given again takes the new value
    BrindleSDK::Analytics().GetLevel(1).ProgressionStart(ProgressionEvent(values));
    BrindleSDK::Analytics().GetLevel(7).CustomEvent("ZONE_1_DONE");
    BrindleSDK::Analytics().GetLevel(1).ProgressionComplete(ProgressionEndEvent(values));

    // Read before any flush: the trace line has to come from the call itself, not from the sender.
    const auto traced = rt->GetTrace().Of("analytics");
    ASSERT_EQ(traced.size(), 3u);
    // The whole line is compared as text, which also pins the order of the keys. Frame and time
    // are 0 because the test never runs a frame, and money appears once, with 15, the later of the
    // two values.
    EXPECT_EQ(
        traced[0].dump(),
        R"({"frame":0,"t":0.0,"kind":"analytics","event":"ProgressionStart","fields":{"level":1,"values":{"money":15}}})");
    EXPECT_EQ(traced[1]["event"], "CustomEvent");
    EXPECT_EQ(traced[1]["fields"].dump(), R"({"level":7,"name":"ZONE_1_DONE"})");
    EXPECT_EQ(traced[2]["event"], "ProgressionComplete");

    // The listing is read from the file while the SDK still has it open, so a record seen here has
    // really left the call and reached the outbox.
    OutboxListing listing = ReadOutbox(OutboxOf(rt));
    ASSERT_TRUE(listing.problem.empty()) << listing.problem;
    ASSERT_EQ(listing.queued.size(), 3u);
    EXPECT_TRUE(listing.sent.empty());
    // Numbers start at 1 while the list starts at 0, so the second call, at index 1, has seq 2.
    EXPECT_EQ(listing.queued[1].seq, 2);
    EXPECT_EQ(listing.queued[1].level, 7);
    EXPECT_EQ(listing.queued[1].event, "CustomEvent");
    EXPECT_EQ(listing.queued[1].fields, R"({"level":7,"name":"ZONE_1_DONE"})");
    EXPECT_TRUE(sink->Lines().empty());  // the write is not the send

    BrindleSDK::Analytics().Flush();
    // Read straight after Flush with no waiting: Flush must not return before the sink has been
    // given what was queued.
    const auto lines = sink->Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The sink is given the same outbox id that the file holds. Together with seq it names a
        // record, which is how a receiver can recognise a copy.
        EXPECT_EQ(lines[i]["outbox"], listing.id);
        EXPECT_EQ(lines[i]["seq"], i + 1);
    }
    EXPECT_EQ(lines[0]["fields"]["values"]["money"], 15);
    EXPECT_EQ(lines[2]["event"], "ProgressionComplete");
    // The earlier listing is a snapshot, so the file is read again. Sent records move from queued
    // to sent instead of disappearing, and now carry a send time.
    listing = ReadOutbox(OutboxOf(rt));
    EXPECT_TRUE(listing.queued.empty());
    ASSERT_EQ(listing.sent.size(), 3u);
    EXPECT_GT(listing.sent[0].sentMs, 0);
}

// A call's fields are written without the JSON library, as the text it would
// write: names that need escapes, and more values than an event keeps inline,
// in any order and one given twice.
TEST(BrindleSdk, ACallsFieldsAreTheTextTheJsonLibraryWrites) {
    TestRuntime rt;
    BrindleSDK::Start(*rt, Quiet(std::make_shared<RecordingSink>()));
    // An array rather than a pointer, so that sizeof counts the characters after the embedded nul
    // as well. Built from a plain pointer, the string would end at that nul; the length passed
    // below is sizeof minus 1, to leave out the closing terminator.
    constexpr char kControl[] =
        "control \x01\x1f\x7f"
        " and nul \0 byte";
    const std::string names[] = {"ZONE_1_DONE",
                                 "",
                                 "quote \" and back\\slash",
                                 "lines\n\ttab\rreturn\bback\fform",
                                 std::string(kControl, sizeof kControl - 1),
                                 "caf\xc3\xa9 \xe2\x9c\x93 / done"};
    for (const std::string& name : names) BrindleSDK::Analytics().GetLevel(3).CustomEvent(name);

    Data values;
    // Six additions but five keys: alpha comes twice, first with 2 and then with 6. The keys are
    // deliberately out of alphabetical order, because the stored text must be sorted while the
    // event itself is not.
    const std::pair<const char*, int> added[] = {{"zeta", 1}, {"alpha", 2}, {"money", 3},
                                                 {"beta", 4}, {"alpha", 6}, {"gamma", -5}};
    for (const auto& [key, value] : added) values.AddValue(key, value);
    const std::vector<std::pair<std::string, int>> kept(values.Values().begin(),
                                                        values.Values().end());
    // A repeated key keeps its first place and takes the new value: alpha stays second, now with
    // 6, and is not moved behind beta.
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, int>>{
                        {"zeta", 1}, {"alpha", 6}, {"money", 3}, {"beta", 4}, {"gamma", -5}}));
    BrindleSDK::Analytics().GetLevel(3).ProgressionComplete(ProgressionEndEvent(values));

    // One expected text per call, in the order of the calls: the six names first, then the
    // progression event.
    std::vector<std::string> expected;
    for (const std::string& name : names)
        expected.push_back(nlohmann::json{{"level", 3}, {"name", name}}.dump());
    // The library keeps an object's keys sorted, so filling it in the order of the additions still
    // writes alpha, beta, gamma, money, zeta. The SDK's own writer has to arrive at that same
    // order.
    nlohmann::json valuesJson = nlohmann::json::object();
    for (const auto& [key, value] : kept) valuesJson[key] = value;
    expected.push_back(nlohmann::json{{"level", 3}, {"values", valuesJson}}.dump());

    const OutboxListing listing = ReadOutbox(OutboxOf(rt));
    ASSERT_TRUE(listing.problem.empty()) << listing.problem;
    // Both sizes are asserted before the loop, since it indexes the listing and the trace by the
    // position in expected.
    ASSERT_EQ(listing.queued.size(), expected.size());
    const auto traced = rt->GetTrace().Of("analytics");
    ASSERT_EQ(traced.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Compared as text, not as parsed JSON: a different key order, an extra space or another
        // spelling of an escape fails here even where the meaning is equal.
        EXPECT_EQ(listing.queued[i].fields, expected[i]);
        EXPECT_EQ(traced[i]["fields"].dump(), expected[i]);
    }
}

// The service is shared by the whole process, so the first check also relies on earlier tests in
// the same run having ended theirs along with their runtimes.
TEST(BrindleSdk, BeforeItIsStartedTheServiceKeepsNothingAndNeverCrashes) {
    EXPECT_EQ(BrindleSDK::Analytics().GetOutbox(), nullptr);
    BrindleSDK::Analytics().GetLevel(3).CustomEvent("nobody hears this");
    BrindleSDK::Analytics().Flush();
    {
        TestRuntime rt;
        BrindleSDK::Start(*rt, Quiet(std::make_shared<RecordingSink>()));
        // Shows that the service really was running inside this block, so that the null outbox
        // after it is the result of the runtime ending.
        EXPECT_TRUE(BrindleSDK::IsStartedFor(*rt));
    }
    // Its runtime is gone: so is the service.
    EXPECT_EQ(BrindleSDK::Analytics().GetOutbox(), nullptr);
    BrindleSDK::Analytics().GetLevel(3).CustomEvent("nor this");
}

TEST(BrindleSdk, TheDefaultSinkIsAJsonLinesFileInTheDataFolder) {
    TestRuntime rt;
    // Built by hand because Quiet would set a sink, and the default is chosen only when none is
    // given.
    Settings settings;
    settings.sendIntervalSeconds = 3600.0;
    BrindleSDK::Start(*rt, settings);
    CustomEvents(2, 3);
    BrindleSDK::Analytics().Flush();
    std::ifstream in(rt.DataDir() / "analytics-sent.jsonl");
    std::vector<nlohmann::json> lines;
    // Parsing throws on a line that is not complete JSON, so a torn or merged line fails the test
    // here, before the count is looked at.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_EQ(lines[2]["fields"]["name"], "E2");
    // A closing Z marks the time as UTC in ISO 8601.
    EXPECT_EQ(lines[2]["time"].get<std::string>().back(), 'Z');
}

// [SECTION] Sending

TEST(BrindleSdk, AFullBatchIsSentWithoutWaitingAndNoBatchIsLarger) {
    TestRuntime rt;
    auto sink = std::make_shared<RecordingSink>();
    BrindleSDK::Start(*rt, Quiet(sink, 4));
    // Exactly one batch: the fourth call brings the queue to the batch size of 4.
    CustomEvents(1, 4);
    // The interval is an hour: only a full batch wakes the sender.
    for (int i = 0; i < 500 && sink->Lines().size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above gives up after 500 turns of 10 ms, about five seconds, so a sender that was
    // never woken fails here instead of hanging the run.
    EXPECT_EQ(sink->Lines().size(), 4u);

    // Seven more records make one full batch and three left over. The full batch may wake the
    // sender while calls are still being made, so how the records are split is not fixed; the
    // checks below ask only for the size limit, the total of 4 + 7 = 11 and the order.
    CustomEvents(1, 7);
    BrindleSDK::Analytics().Flush();
    int total = 0;
    for (int size : sink->BatchSizes()) {
        EXPECT_LE(size, 4);
        total += size;
    }
    EXPECT_EQ(total, 11);
    const auto lines = sink->Lines();
    // Across all batches the numbers run 1 to 11 without a gap, a repeat or a swap.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["seq"], static_cast<int>(i) + 1);
}

TEST(BrindleSdk, AFailingSinkKeepsRecordsQueuedAndTheyGoOnceItWorks) {
    TestRuntime rt;
    auto sink = std::make_shared<RecordingSink>();
    // Set before the start, so that no attempt can succeed early.
    sink->failing = true;
    BrindleSDK::Start(*rt, Quiet(sink));
    CustomEvents(1, 3);
    // Flush has to return although nothing could be delivered; were it to wait for success, the
    // test would stop here.
    BrindleSDK::Analytics().Flush();
    BrindleSDK::Analytics().Flush();
    // At least two, one for each flush. The count is not exact, so a further attempt by the sender
    // does no harm.
    EXPECT_GE(sink->failures.load(), 2);
    EXPECT_EQ(ReadOutbox(OutboxOf(rt)).queued.size(), 3u);
    const auto warnings = LogLines(rt, "warn");
    ASSERT_EQ(warnings.size(), 1u);  // said once, not at every try
    EXPECT_NE(warnings[0].find("stay queued"), std::string::npos);

    // Nothing is restarted: the same sender must deliver on the next flush, without first sitting
    // out a wait left over from the failures.
    sink->failing = false;
    BrindleSDK::Analytics().Flush();
    const auto lines = sink->Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The failed attempts used up no numbers: the three records still go out as 1 to 3, once each.
    EXPECT_EQ(lines[0]["seq"], 1);
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_TRUE(ReadOutbox(OutboxOf(rt)).queued.empty());
    EXPECT_TRUE(AnyContains(LogLines(rt, "info"), "works again"));
}

TEST(BrindleSdk, RecordsLeftQueuedAreSentByTheNextStartAndNumbersGoOn) {
    // Declared before both runtimes so that it is destroyed after them; the folder has to outlive
    // the first run for the second to find its outbox.
    TempDir dir;
    // One sink serves both runs. It accepts nothing during the first, so the lines it holds at the
    // end all come from the second.
    auto sink = std::make_shared<RecordingSink>();
    {
        TestRuntime rt(TestOptions(dir.Path()));
        sink->failing = true;  // the run ends with its records unsent
        BrindleSDK::Start(*rt, Quiet(sink));
        CustomEvents(1, 3, "first run ");
    }
    sink->failing = false;
    TestRuntime rt(TestOptions(dir.Path()));
    BrindleSDK::Start(*rt, Quiet(sink));
    // Reported before the flush, so old and new records are queued together and the checks can
    // show that the old ones go first.
    CustomEvents(2, 1, "second run ");
    BrindleSDK::Analytics().Flush();
    const auto lines = sink->Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["fields"]["name"], "first run 0");
    // The first run used 1 to 3, so the new record gets 4.
    EXPECT_EQ(lines[3]["seq"], 4);
    EXPECT_EQ(lines[3]["fields"]["name"], "second run 0");
    // The id belongs to the file and not to the run. With a new id, a receiver would see two
    // separate numberings.
    EXPECT_EQ(lines[0]["outbox"], lines[3]["outbox"]);
}

TEST(BrindleSdk, OnlyTheNewestSentRecordsAreKeptAndNumbersAreNeverReused) {
    TestRuntime rt;
    auto sink = std::make_shared<RecordingSink>();
    Settings settings = Quiet(sink);
    settings.keepSent = 3;
    BrindleSDK::Start(*rt, settings);
    CustomEvents(1, 10);
    BrindleSDK::Analytics().Flush();
    OutboxListing listing = ReadOutbox(OutboxOf(rt));
    ASSERT_EQ(listing.sent.size(), 3u);
    // Ten were sent and three are kept, so 8, 9 and 10 remain and the oldest of them comes first.
    EXPECT_EQ(listing.sent.front().seq, 8);
    CustomEvents(1, 1);
    listing = ReadOutbox(OutboxOf(rt));
    ASSERT_EQ(listing.queued.size(), 1u);
    // The next number follows the highest ever given, not the count of records left: 11, although
    // the file held just three. A reused number would make a receiver take a new report for a copy
    // of an old one.
    EXPECT_EQ(listing.queued[0].seq, 11);
}

// [SECTION] Outbox files that cannot be used as they are

struct BadFile {
    // Shown by SCOPED_TRACE, to tell which case failed.
    const char* what;
    const char* tag;  // the moved-aside file's tag
    // Writes the bad file at the given path; it runs before the SDK starts, so the start is the
    // first to see it.
    std::function<void(const fs::path&)> make;
};

void WriteGarbage(const fs::path& file) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before the test reads them back.
    std::ofstream(file, std::ios::binary) << "this is not a database at all, just text";
}

// A sound SQLite file with a stranger's table in it: opening it succeeds, so it has to be
// recognised by its contents.
void WriteForeignDatabase(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('keep me')",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// An outbox of ours with one record, then changed by `sql` as a faulty tool or
// a stray write would: every integrity check still passes.
std::function<void(const fs::path&)> OutboxChangedBy(std::string sql) {
    // The text is captured by copy, because the function is run long after the argument is gone.
    return [sql](const fs::path& file) {
        {
            // The inner block closes the outbox before a second connection edits the file. Within
            // it the order matters too: each object uses the one above it, and they are destroyed
            // in reverse.
            engine::Time time;
            engine::Trace trace(time);
            engine::Log log(trace, {}, /*toStderr=*/false);
            Brindle::QuillSDK::Outbox outbox(log, file);
            // Appended without a sender, so it stays queued. The test can then tell whether a
            // record from the old file slips into the new one.
            outbox.Append(1, 1, "CustomEvent", R"({"level":1,"name":"before"})");
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // If the change failed, the case would go on with an intact outbox and prove nothing, so
        // its error text is printed.
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
}

TEST(BrindleSdk, ADamagedOrForeignOutboxIsMovedAsideAsItWasAndPlayGoesOn) {
    // The first two files were never outboxes; the other four began as good ones and still open as
    // databases. The trigger is the quietest of them: an insert would report success and then lose
    // every record in the table.
    const BadFile cases[] = {
        {"text", "damaged", WriteGarbage},
        {"another program's database", "damaged", WriteForeignDatabase},
        // seq is then an ordinary column: NULL in every record, none of them ever sent.
        {"a misspelt PRIMARY KEY", "damaged",
         OutboxChangedBy("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = "
                         "replace(sql, 'PRIMARY KEY', 'PRIMRY KEY') WHERE name = 'outbox'")},
        {"another program's trigger on it", "damaged",
         OutboxChangedBy("CREATE TRIGGER forget AFTER INSERT ON outbox BEGIN DELETE FROM outbox; "
                         "END")},
        {"two ids", "damaged", OutboxChangedBy("INSERT INTO outbox_info VALUES ('another')")},
        {"sequence numbers used up", "damaged",
         OutboxChangedBy("INSERT INTO outbox (seq, created_ms, level, event, fields) VALUES "
                         "(4611686018427387904, 1, 1, 'CustomEvent', '{}')")},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        TestRuntime rt;
        const fs::path file = OutboxOf(rt);
        c.make(file);
        // Taken before the start, to compare with the moved file later.
        const std::string before = ReadAll(file);

        auto sink = std::make_shared<RecordingSink>();
        BrindleSDK::Start(*rt, Quiet(sink));
        EXPECT_TRUE(AnyContains(LogLines(rt, "error"), "moved it to"));
        CustomEvents(1, 2);
        BrindleSDK::Analytics().Flush();
        // Just the two new reports arrive. The record named "before", which four of the files
        // still held as queued, is not sent from a file that was set aside.
        EXPECT_EQ(sink->Lines().size(), 2u);

        const OutboxListing listing = ReadOutbox(file);
        ASSERT_EQ(listing.movedAside.size(), 1u);
        // The tag stands between a dot and a dash in the new name, as in ".damaged-".
        EXPECT_NE(listing.movedAside[0].filename().string().find(std::string(".") + c.tag + "-"),
                  std::string::npos);
        EXPECT_EQ(ReadAll(listing.movedAside[0]), before);  // kept exactly as it was found
        EXPECT_EQ(listing.sent.size(), 2u);
    }
}

// Another program holding the file for a moment at start: the file stays
// where it is with its queued reports, the game's reports wait in memory, and
// all of them go out in the order of the calls once it lets go.
TEST(BrindleSdk, AnOutboxLockedByAnotherProgramStaysAndItsReportsGoOnceItIsFree) {
    const struct {
        const char* what;
        const char* lock;  // run by the other program, which then reads to take the lock
    } cases[] = {
        {"a write lock (readers may still read)", "BEGIN IMMEDIATE"},
        {"an exclusive lock (nobody else may read)",
         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        {
            TestRuntime rt(TestOptions(dir.Path()));
            auto away = std::make_shared<RecordingSink>();
            away->failing = true;  // the run ends with its records still queued
            BrindleSDK::Start(*rt, Quiet(away));
            // These become seq 1 and 2, and are what the second run must find still queued behind
            // the lock.
            CustomEvents(1, 2, "old ");
        }
        const fs::path file = dir.Path() / BrindleSDK::kOutboxFile;
        sqlite3* holder = nullptr;
        // SQLite sets the locks of separate connections against each other even inside one
        // process, so this one can play the other program.
        ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, c.lock, nullptr, nullptr, nullptr), SQLITE_OK);
        // With the exclusive mode the lock is taken when the file is first used, so a read makes
        // sure it is held before the SDK starts.
        ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM outbox", nullptr, nullptr, nullptr),
                  SQLITE_OK);

        TestRuntime rt(TestOptions(dir.Path()));
        auto sink = std::make_shared<RecordingSink>();
        // A steady clock, so that a change of the system time cannot distort the measurement.
        const auto started = std::chrono::steady_clock::now();
        BrindleSDK::Start(*rt, Quiet(sink));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(150))
            << "the start waited for the lock";
        // Reported while the lock is held, when its place after the old records cannot yet be
        // settled in the file.
        CustomEvents(1, 1, "new ");
        // A locked file is not a damaged one: it must not be reported as an error, only as the
        // warning checked at the end.
        EXPECT_TRUE(LogLines(rt, "error").empty()) << testing::PrintToString(LogLines(rt, "error"));

        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        // The rollback alone would not free the file in the second case: exclusive locking mode
        // keeps its lock past the end of a transaction, until the connection closes.
        sqlite3_close(holder);
        // Past the first pause of a file that was locked at start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CustomEvents(1, 1, "later ");
        BrindleSDK::Analytics().Flush();

        const auto lines = sink->Lines();
        ASSERT_EQ(lines.size(), 4u);
        // The order of the calls across both runs and the lock. "new 0" waited in memory but still
        // gets seq 3, after the two already in the file, and "later 0" gets 4.
        const char* names[] = {"old 0", "old 1", "new 0", "later 0"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(lines[i]["fields"]["name"], names[i]);
            EXPECT_EQ(lines[i]["seq"], i + 1);
            EXPECT_EQ(lines[i]["outbox"], lines[0]["outbox"]);
        }
        EXPECT_TRUE(ReadOutbox(file).movedAside.empty());
        EXPECT_TRUE(AnyContains(LogLines(rt, "warn"), "in use by another program"));
    }
}

TEST(BrindleSdk, WithoutAUsableFolderReportsWaitInMemoryAndAreStillSent) {
    TempDir dir;
    // A regular file stands where a parent folder is needed, so the data folder cannot be created.
    // Unlike removed permissions, this also holds when the tests run as root.
    const fs::path notAFolder = dir.Path() / "a file";
    std::ofstream(notAFolder) << "x";
    TestRuntime rt(TestOptions(notAFolder / "data"));
    auto sink = std::make_shared<RecordingSink>();
    BrindleSDK::Start(*rt, Quiet(sink));
    // Asserted, not expected, because the next line dereferences it.
    ASSERT_NE(BrindleSDK::Analytics().GetOutbox(), nullptr);
    EXPECT_FALSE(BrindleSDK::Analytics().GetOutbox()->IsPersistent());
    EXPECT_TRUE(AnyContains(LogLines(rt, "error"), "wait in memory"));
    CustomEvents(4, 3);
    // The trace does not depend on the outbox file, so all three calls are still there.
    EXPECT_EQ(rt->GetTrace().Of("analytics").size(), 3u);
    BrindleSDK::Analytics().Flush();
    const auto lines = sink->Lines();
    ASSERT_EQ(lines.size(), 3u);
    // Numbering works in memory as well, starting from 1.
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_EQ(lines[2]["fields"]["level"], 4);
}

// [SECTION] Settings

TEST(BrindleSdkSettings, BadValuesKeepTheirDefaultsAndSayWhere) {
    // Each text is searched for inside the logged errors, so it may be just a part of the message.
    // The path in it, such as /sink/file, points to the value at fault; a file that does not parse
    // has no such place and is named as a whole.
    const struct {
        const char* file;
        const char* problem;  // empty: none
    } cases[] = {
        {R"({"batchSize": 0})", "brindle.json: /batchSize: expected an integer from 1 to 1000"},
        {R"({"sendIntervalSeconds": "soon"})",
         "/sendIntervalSeconds: expected a number of seconds"},
        {R"({"keepSent": 0})", "/keepSent: expected an integer from 1 to 100000"},
        {R"({"sink": {"file": "../../elsewhere.jsonl"}})",
         "/sink/file: expected a file name inside the data folder"},
        {R"({"sink": {"file": "/etc/elsewhere.jsonl"}})",
         "/sink/file: expected a file name inside the data folder"},
        {R"({"sink": {"type": "carrier pigeon"}})", "/sink/type: unknown sink type"},
        {R"({"sink": {"colour": 1}, "extra": 2})", "/sink/colour: unknown field"},
        {R"({"batchSize": 12)", "(file): not a JSON object"},
        {R"({"batchSize": 12, "keepSent": 7, "sendIntervalSeconds": 0.5, "sink": {"type": "jsonl", "file": "out/sent.jsonl"}})",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestRuntime rt;
        const fs::path file = rt.DataDir() / "brindle.json";
        // Closed at the end of the statement, so the settings are complete on disk when they are
        // read.
        std::ofstream(file) << c.file;
        const Settings s = Settings::Read(file, "sdk/brindle.json", rt->GetLog());
        const auto errors = LogLines(rt, "error");
        if (*c.problem) {
            EXPECT_TRUE(AnyContains(errors, c.problem))
                << (errors.empty() ? "no error" : errors[0]);
            // No bad case offers a file name that may be accepted, so each one ends with the
            // default, including those that tried to leave the data folder.
            EXPECT_EQ(s.sinkFile, "analytics-sent.jsonl");
        } else {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(s.batchSize, 12);
            EXPECT_EQ(s.keepSent, 7);
            // 0.5 has an exact binary form, so comparing for equality is sound here.
            EXPECT_EQ(s.sendIntervalSeconds, 0.5);
            // A subfolder is accepted as long as the path stays inside the data folder.
            EXPECT_EQ(s.sinkFile, "out/sent.jsonl");
        }
    }
}

}  // namespace
