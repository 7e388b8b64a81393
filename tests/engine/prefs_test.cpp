// Saved preferences: what a player finds after a restart, after a damaged
// file, in a folder that cannot be written, and after the game is killed
// in the middle of saving.
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"
#include "support/faulty_disk.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;

// [SECTION] Fixtures

// A prefs file in its own folder; each Open() is a fresh start of the game.
class PrefsTest : public testing::Test {
public:  // the case tables below reach in through a reference
    // Capture is on before any Prefs exists, so what opening a file logs is recorded as well;
    // ErrorLines and the checks on pref lines depend on it.
    PrefsTest() { trace.SetCapture(true); }

    std::unique_ptr<engine::Prefs> Open() {
        return std::make_unique<engine::Prefs>(log, trace, file);
    }

    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        for (const auto& r : trace.Of("log"))
            if (r["level"] == "error") lines.push_back(r["message"].get<std::string>());
        return lines;
    }

    std::vector<fs::path> MovedAside() const {
        std::vector<fs::path> moved;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0 &&
                name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
                moved.push_back(entry.path());
        }
        return moved;
    }

    // The order of these members matters: `file` is built from `dir`, `trace` from `time` and
    // `log` from `trace`, and members are initialised in the order they are declared.
    testing_support::TempDir dir;
    fs::path file = dir.Path() / "prefs.sqlite";
    engine::Time time;
    engine::Trace trace{time};
    engine::Log log{trace, {}, false};
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before the caller goes on.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a file directly, as another program (or a damaged disk) would.
void ExecSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// [SECTION] Values and types

TEST_F(PrefsTest, ValuesComeBackAfterARestart) {
    // Pasted into a quoted SQL literal, this key would end it and run a second statement; it comes
    // back intact only if it is handled as data.
    const std::string oddKey = "x'); DROP TABLE prefs; --";
    {
        auto prefs = Open();
        ASSERT_TRUE(prefs->IsPersistent());
        prefs->SetInt("Money", 120);
        prefs->SetInt("Money", 340);  // the latest set wins
        prefs->SetInt("min", std::numeric_limits<int>::min());
        prefs->SetInt("max", std::numeric_limits<int>::max());
        prefs->SetFloat("volume", 0.1f);
        // The smallest float above zero: it is lost if the value passes through a short decimal
        // text or is flushed to zero.
        prefs->SetFloat("tiny", std::numeric_limits<float>::denorm_min());
        prefs->SetFloat("huge", -std::numeric_limits<float>::infinity());
        // The second set replaces both value and type, so reading the key as an int afterwards
        // gives the default.
        prefs->SetInt("changesType", 4);
        prefs->SetFloat("changesType", 2.5f);
        prefs->SetInt(oddKey, 7);
        prefs->SetInt("", 1);
        // The length is passed because the constructor from a C string would stop at the NUL: 4 +
        // 1 + 3 = 8 characters. A store that cut the key there would answer to "with", which is
        // checked below.
        prefs->SetInt(std::string("with\0nul", 8), 9);
    }
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("Money"), 340);
    EXPECT_EQ(prefs->GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(prefs->GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(prefs->GetFloat("volume"), 0.1f);
    EXPECT_EQ(prefs->GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(prefs->GetFloat("huge"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs->GetFloat("changesType"), 2.5f);
    EXPECT_EQ(prefs->GetInt("changesType", -1), -1);
    EXPECT_EQ(prefs->GetInt(oddKey), 7);
    EXPECT_EQ(prefs->GetInt(""), 1);
    EXPECT_EQ(prefs->GetInt(std::string("with\0nul", 8)), 9);
    EXPECT_FALSE(prefs->HasKey("with"));
    EXPECT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
    EXPECT_TRUE(MovedAside().empty());
}

// Keys first set during play take the entries made at open, and the keys
// that wait for a save reuse their strings: past as many as were made, and
// longer than the room each was given, every key is still saved, alone or in a batch.
TEST_F(PrefsTest, KeysBeyondTheRoomMadeAtOpenAreSavedAlike) {
    auto key = [](const char* kind, int i) {
        return std::string(kind) + std::to_string(i) + std::string(static_cast<size_t>(i) * 3, '.');
    };
    constexpr int kKeys = 60;  // past the entries made ahead, the longest past their room
    {
        auto prefs = Open();
        for (int i = 0; i < kKeys; ++i) prefs->SetInt(key("alone", i), i);
        prefs->Batch([&] {
            for (int i = 0; i < kKeys; ++i) prefs->SetFloat(key("batch", i), 0.5f * i);
        });
        prefs->Batch([&] {
            for (int i = 0; i < kKeys; i += 2) prefs->SetInt(key("alone", i), -i);  // set again
        });
        EXPECT_EQ(prefs->WaitingCount(), 0u);
    }
    auto prefs = Open();
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(prefs->GetInt(key("alone", i)), i % 2 == 0 ? -i : i) << i;
        EXPECT_EQ(prefs->GetFloat(key("batch", i)), 0.5f * i) << i;
    }
    EXPECT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
}

TEST_F(PrefsTest, IntsAndFloatsAreSeparateAndHasKeySeesBoth) {
    auto prefs = Open();
    EXPECT_FALSE(prefs->HasKey("level"));
    EXPECT_EQ(prefs->GetInt("level", 3), 3);
    prefs->SetInt("level", 5);
    prefs->SetFloat("progress", 0.5f);

    EXPECT_TRUE(prefs->HasKey("level"));
    EXPECT_TRUE(prefs->HasKey("progress"));
    EXPECT_EQ(prefs->GetInt("level", 3), 5);
    EXPECT_EQ(prefs->GetFloat("level", 9.0f), 9.0f)
        << "an int key read as a float gives the default";
    EXPECT_EQ(prefs->GetFloat("progress", 9.0f), 0.5f);
    EXPECT_EQ(prefs->GetInt("progress", 3), 3) << "a float key read as an int gives the default";
}

TEST_F(PrefsTest, EverySetIsTraced) {
    auto prefs = Open();
    prefs->SetInt("Money", 25);
    prefs->SetInt("Money", 25);
    prefs->SetFloat("volume", 0.1f);
    const auto records = trace.Of("pref");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["key"], "Money");
    EXPECT_EQ(records[0]["type"], "int");
    EXPECT_EQ(records[0]["value"], 25);
    EXPECT_EQ(records[1], records[0]) << "a set of the same value is still a set";
    EXPECT_EQ(records[2]["type"], "float");
    EXPECT_EQ(records[2]["value"].dump(), "0.1")
        << "the float as written, not its double expansion";
}

// [SECTION] Damaged and unusable files

TEST_F(PrefsTest, DamagedFileIsMovedAsideAndPlayGoesOnWithDefaults) {
    struct Case {
        const char* name;
        std::function<void(PrefsTest&)> damage;
        const char* reason;  // in the log line
    };
    const Case cases[] = {
        {"garbage bytes",
         [](PrefsTest& t) {
             WriteBytes(t.file,
                        std::string("this is not a database at all\n") + std::string(3000, 'x'));
         },
         "not a database"},
        {"another program's database",
         [](PrefsTest& t) {
             ExecSql(t.file,
                     "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES "
                     "('a', 1);");
         },
         "wrong schema"},
        {"a newer schema version",
         [](PrefsTest& t) {
             t.Open()->SetInt("Money", 5);
             ExecSql(t.file, "PRAGMA user_version = 7;");
         },
         "version 7"},
        {"a row that breaks the table's checks",
         [](PrefsTest& t) {
             t.Open()->SetInt("Money", 5);
             ExecSql(t.file,
                     "PRAGMA ignore_check_constraints = ON; UPDATE prefs SET value = 'lots' WHERE "
                     "key = 'Money';");
         },
         "integrity check failed"},
        {"a table without checks holding a value of the wrong type",
         [](PrefsTest& t) {
             t.Open()->SetInt("Money", 5);
             ExecSql(t.file,
                     "CREATE TABLE loose (key TEXT PRIMARY KEY, type TEXT, value);"
                     "INSERT INTO loose VALUES ('Money', 'int', 'lots');"
                     "DROP TABLE prefs; ALTER TABLE loose RENAME TO prefs;");
         },
         "does not match"},
        {"a damaged page",
         [](PrefsTest& t) {
             {
                 auto prefs = t.Open();
                 for (int i = 0; i < 300; ++i)
                     prefs->SetInt("key number " + std::to_string(i) + std::string(60, '.'), i);
             }
             std::string bytes = ReadBytes(t.file);
             ASSERT_GT(bytes.size(), 4u * 4096u);
             // Page 3 is a leaf of the prefs table: scribble over its header.
             for (size_t i = 2 * 4096; i < 2 * 4096 + 16; ++i) bytes[i] = static_cast<char>(0xEE);
             WriteBytes(t.file, bytes);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        trace.ClearRecords();
        c.damage(*this);
        const std::string damagedBytes = ReadBytes(file);
        trace.ClearRecords();

        auto prefs = Open();
        EXPECT_TRUE(prefs->IsPersistent());
        EXPECT_FALSE(prefs->HasKey("Money"));
        EXPECT_EQ(prefs->GetInt("Money", 10), 10);

        const auto moved = MovedAside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(ReadBytes(moved[0]) == damagedBytes) << "the damaged file is kept as it was";
        const auto errors = ErrorLines();
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
        EXPECT_NE(errors[0].find("damaged"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(moved[0].filename().string()), std::string::npos) << errors[0];

        // The fresh file saves again.
        prefs->SetInt("Money", 42);
        prefs.reset();
        EXPECT_EQ(Open()->GetInt("Money"), 42);
        EXPECT_EQ(MovedAside().size(), 1u);
    }
}

TEST_F(PrefsTest, ASecondDamageKeepsTheFirstMovedFile) {
    WriteBytes(file, "first garbage, long enough to be a header of something....................");
    // Opened and closed at once: the garbage goes aside and a fresh file takes its place, which
    // the next write overwrites with new garbage.
    Open();
    WriteBytes(file, "second garbage, also long enough to be a header of something..............");
    Open();
    const auto moved = MovedAside();
    ASSERT_EQ(moved.size(), 2u);
    std::vector<std::string> contents = {ReadBytes(moved[0]), ReadBytes(moved[1])};
    // The directory may list the two in either order; sorted by content, "first" comes before
    // "second".
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents[0].rfind("first", 0), 0u);
    EXPECT_EQ(contents[1].rfind("second", 0), 0u);
}

TEST_F(PrefsTest, AnEmptyFileIsAFreshStartNotDamage) {
    WriteBytes(file, "");  // what a kill right after the file was created leaves
    // SQLite reads a zero-length file as an empty database, so the table can be made in place.
    Open()->SetInt("Money", 3);
    EXPECT_EQ(Open()->GetInt("Money"), 3);
    EXPECT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
    EXPECT_TRUE(MovedAside().empty());
}

TEST_F(PrefsTest, UnusableFolderKeepsPrefsInMemoryAndLogsOnce) {
    struct Case {
        const char* name;
        std::function<fs::path(PrefsTest&)> make;  // the prefs path to use
    };
    const Case cases[] = {
        {"the folder is a file",
         [](PrefsTest& t) {
             WriteBytes(t.dir.Path() / "notAFolder", "x");
             return t.dir.Path() / "notAFolder" / "prefs.sqlite";
         }},
        {"the file is a folder",
         [](PrefsTest& t) {
             fs::create_directories(t.file);
             return t.file;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.ClearRecords();
        const fs::path path = c.make(*this);
        engine::Prefs prefs(log, trace, path);
        EXPECT_FALSE(prefs.IsPersistent());
        prefs.SetInt("Money", 8);
        prefs.SetFloat("volume", 0.5f);
        prefs.SetInt("Money", 9);
        EXPECT_EQ(prefs.GetInt("Money"), 9);
        EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);
        EXPECT_TRUE(trace.Of("pref").empty()) << "a pref line says the value is on disk: none is";
        EXPECT_EQ(ErrorLines().size(), 1u) << testing::PrintToString(ErrorLines());
        EXPECT_TRUE(MovedAside().empty())
            << "a file we cannot open is not damaged: it stays where it is";
    }
}

// [SECTION] A writer killed at random moments

// Set number n of the writer: even numbers set an int key, odd ones a float key,
// over a few keys so every round overwrites earlier values.
struct PlannedSet {
    std::string key;
    bool isFloat;
    int intValue;
    float floatValue;
};
// The plan is a pure function of n, so the parent can work out from a bare number what the child
// wrote: 16 gives "int1" = 16, and 17 gives "float3" = 17.5.
PlannedSet Planned(int64_t n) {
    if (n % 2 == 0) return {"int" + std::to_string((n / 2) % 7), false, static_cast<int>(n), 0.0f};
    // The remainder keeps the value below 2^23, where a float still holds the half exactly, so
    // Holds may compare with ==.
    return {"float" + std::to_string((n / 2) % 5), true, 0, static_cast<float>(n % 1000000) + 0.5f};
}

// The child: sets values one after another and reports each number once its set has returned.
[[noreturn]] void RunWriter(const fs::path& file, int64_t first, int reportFd) {
    // If the test process itself dies, the kernel kills this child too, which would otherwise go
    // on writing.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    engine::Time time;
    engine::Trace trace(time);
    engine::Log log(trace, {}, false);
    engine::Prefs prefs(log, trace, file);
    // At most 900000 numbers, while rounds start 1000000 apart, so the numbers of two rounds do
    // not overlap.
    for (int64_t n = first; n < first + 900000; ++n) {
        const PlannedSet set = Planned(n);
        if (set.isFloat)
            prefs.SetFloat(set.key, set.floatValue);
        else
            prefs.SetInt(set.key, set.intValue);
        // Written only after the set has returned: the number is the claim that the value is on
        // disk. Eight bytes go into a pipe in one piece, so a kill leaves no half number. When the
        // pipe is full the child waits here until it is killed.
        if (write(reportFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) break;
    }
    _exit(0);
}

bool Holds(const engine::Prefs& prefs, const PlannedSet& set) {
    return set.isFloat ? prefs.GetFloat(set.key, -1.0f) == set.floatValue
                       : prefs.GetInt(set.key, -1) == set.intValue;
}

TEST_F(PrefsTest, AKilledWriterLeavesEveryCompletedSetOnDisk) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::map<std::string, PlannedSet> onDisk;  // the last set of each key known to be on disk
    int64_t totalReported = 0;

    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int64_t first = int64_t{round} * 1000000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunWriter(file, first, fds[1]);
        }
        close(fds[1]);

        std::vector<int64_t> reported;
        if (round == 0) {
            // The first kill may land while the file and its table are being made.
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<>(0, 3000)(rng)));
        } else {
            int64_t n;
            if (read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) reported.push_back(n);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<>(0, 40000)(rng)));
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own";
        for (int64_t n; read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);)
            reported.push_back(n);
        close(fds[0]);
        totalReported += static_cast<int64_t>(reported.size());

        for (int64_t n : reported) onDisk[Planned(n).key] = Planned(n);
        // The set after the last report may or may not have finished.
        const PlannedSet inFlight = Planned(reported.empty() ? first : reported.back() + 1);

        trace.ClearRecords();
        auto prefs = Open();
        ASSERT_TRUE(prefs->IsPersistent());
        ASSERT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
        ASSERT_TRUE(MovedAside().empty());
        for (const auto& [key, set] : onDisk) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(Holds(*prefs, set) || (key == inFlight.key && Holds(*prefs, inFlight)));
        }
        if (!onDisk.count(inFlight.key) && prefs->HasKey(inFlight.key)) {
            EXPECT_TRUE(Holds(*prefs, inFlight));
        }
        if (Holds(*prefs, inFlight)) onDisk[inFlight.key] = inFlight;
    }
    EXPECT_GT(totalReported, 0) << "the writer never completed a set: the test proved nothing";
}

}  // namespace

namespace {

// A purchase saves its level and the money together: the file never holds one without the other.
TEST_F(PrefsTest, ABatchReachesTheDiskAsOneTransaction) {
    {
        auto prefs = Open();
        prefs->SetInt("MONEY", 100);
        sqlite3* reader = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.string().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        auto countRows = [&] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(reader, "SELECT COUNT(*) FROM prefs", -1, &st, nullptr);
            sqlite3_step(st);
            const int n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return n;
        };
        trace.ClearRecords();
        prefs->Batch([&] {
            prefs->SetInt("SPEEDLVL", 1);
            prefs->SetFloat("SPEED", 5.25f);
            prefs->SetInt("MONEY", 45);
            prefs->SetInt("MONEY", 40);
            EXPECT_EQ(countRows(), 1) << "nothing of the batch is on disk before it ends";
            EXPECT_TRUE(trace.Of("pref").empty()) << "a pref line says the value is on disk";
        });
        EXPECT_EQ(countRows(), 3);
        // One line per key, with the value on disk, in the order the keys were set.
        const auto lines = trace.Of("pref");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]["key"], "SPEEDLVL");
        EXPECT_EQ(lines[1]["key"], "SPEED");
        EXPECT_EQ(lines[1]["value"].dump(), "5.25");
        EXPECT_EQ(lines[2]["key"], "MONEY");
        EXPECT_EQ(lines[2]["value"], 40);
        sqlite3_close(reader);
    }
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("SPEEDLVL"), 1);
    EXPECT_FLOAT_EQ(reopened->GetFloat("SPEED"), 5.25f);
    EXPECT_EQ(reopened->GetInt("MONEY"), 40);
}

}  // namespace

// [SECTION] Saves the disk refuses: another copy's lock, a full disk

namespace {

// Another program (a second copy of the game) holding the file's write lock.
class LockHolder {
public:
    // Uses EXPECT because a constructor cannot return early the way ASSERT needs.
    explicit LockHolder(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &_db), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, without writing anything; a plain BEGIN
        // would wait for the first statement that needs it.
        EXPECT_EQ(sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~LockHolder() { Release(); }
    // Ends the empty transaction, which frees the lock. Clearing the pointer lets the destructor
    // call this again after an explicit release.
    void Release() {
        if (!_db) return;
        sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(_db);
        _db = nullptr;
    }

private:
    sqlite3* _db = nullptr;
};

TEST_F(PrefsTest, ASetRefusedByAnotherCopysLockIsSavedOnClose) {
    {
        auto prefs = Open();
        // Saved before the lock is taken, so the file and its table exist and only the second set
        // is refused.
        prefs->SetInt("LVL", 2);
        LockHolder other(file);
        trace.ClearRecords();
        prefs->SetInt("MONEY", 120);  // the last money before the player quits
        EXPECT_EQ(prefs->WaitingCount(), 1u);
        EXPECT_EQ(prefs->GetInt("MONEY"), 120) << "the game reads its own value at once";
        EXPECT_TRUE(trace.Of("pref").empty()) << "not on disk, so no pref line";
        ASSERT_EQ(ErrorLines().size(), 1u);
        EXPECT_NE(ErrorLines()[0].find("locked"), std::string::npos) << ErrorLines()[0];
        // Has to happen before the block ends: the Prefs destructor makes the last attempt and
        // would meet the lock again.
        other.Release();
    }  // closing is the last chance
    // The trace was cleared after LVL was saved, so the one line is MONEY, written during closing.
    const auto lines = trace.Of("pref");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["key"], "MONEY");
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("MONEY"), 120);
    EXPECT_EQ(reopened->GetInt("LVL"), 2);
}

TEST_F(PrefsTest, ARefusedSetIsTriedAgainAtAQuietMomentWithGrowingPauses) {
    auto prefs = Open();
    ASSERT_TRUE(prefs->IsPersistent());  // the file is made before the other copy comes
    auto other = std::make_unique<LockHolder>(file);
    prefs->SetInt("MONEY", 7);
    prefs->SetFloat("SPEED", 4.5f);
    EXPECT_EQ(prefs->WaitingCount(), 2u);

    // The first call schedules; nothing is tried before the pause is over.
    std::vector<double> tries;
    for (double now = 10.0; now < 14.0; now += 0.05) {
        const size_t before = trace.Of("pref").size();
        prefs->RetryDue(now);
        EXPECT_EQ(trace.Of("pref").size(), before);
        if (prefs->WaitingCount() != 2u) ADD_FAILURE() << "saved while the lock is held";
        tries.push_back(now);
    }
    EXPECT_EQ(ErrorLines().size(), 1u) << "one line for the failure, not one per try";

    other.reset();
    trace.ClearRecords();
    // Pauses so far: 0.25, 0.5, 1, 2 s after 10.0: the next try is due at 17.75.
    prefs->RetryDue(17.0);
    EXPECT_EQ(prefs->WaitingCount(), 2u) << "pauses grow while the disk keeps refusing";
    prefs->RetryDue(17.8);
    EXPECT_EQ(prefs->WaitingCount(), 0u);
    const auto lines = trace.Of("pref");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["key"], "MONEY");
    EXPECT_EQ(lines[1]["key"], "SPEED");
    prefs.reset();
    EXPECT_EQ(Open()->GetInt("MONEY"), 7);
}

TEST_F(PrefsTest, WhatCannotBeSavedBeforeClosingIsLoggedByName) {
    Open()->SetInt("LVL", 1);
    LockHolder other(file);  // held past the game's close
    {
        auto prefs = Open();
        prefs->SetInt("MONEY", 340);
        prefs->SetFloat("SPEED", 5.5f);
        trace.ClearRecords();
    }
    const auto errors = ErrorLines();
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("closing without saving \"MONEY\" = 340, \"SPEED\" = 5.5"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(trace.Of("pref").empty());
}

TEST_F(PrefsTest, ABatchTheLockRefusedLandsWholeLater) {
    auto prefs = Open();
    prefs->SetInt("MONEY", 100);
    {
        // The lock lasts just for this block, so the whole batch is refused and both keys wait.
        LockHolder other(file);
        prefs->Batch([&] {
            prefs->SetInt("SPEEDLVL", 1);
            prefs->SetInt("MONEY", 40);
        });
        EXPECT_EQ(prefs->WaitingCount(), 2u);
    }
    trace.ClearRecords();
    // Tries at once without waiting for a pause, and returns true when the waiting values were
    // written.
    EXPECT_TRUE(prefs->SaveNow());
    const auto lines = trace.Of("pref");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["key"], "SPEEDLVL");
    EXPECT_EQ(lines[1]["key"], "MONEY");
    EXPECT_EQ(lines[1]["value"], 40);
}

TEST_F(PrefsTest, AFullDiskKeepsEveryValueUntilItHasRoomAgain) {
    testing_support::FaultyDisk& disk = testing_support::FaultyDisk::Get();
    // The disk is one object shared by the whole process, so it is reset before use and again at
    // the end; a full disk left behind would spoil later tests.
    disk.Reset();
    {
        // The last argument makes this Prefs write through the faulty disk; Open below goes
        // without it.
        engine::Prefs prefs(log, trace, file, testing_support::FaultyDisk::Name());
        ASSERT_TRUE(prefs.IsPersistent());
        prefs.SetInt("LVL", 1);
        disk.SetFull(true);
        prefs.SetInt("MONEY", 10);
        prefs.SetInt("LVL", 2);
        prefs.SetInt("MONEY", 25);
        // Keys are counted, not sets: three sets were refused, but MONEY was set twice and only
        // its latest value waits.
        EXPECT_EQ(prefs.WaitingCount(), 2u);
        EXPECT_NE(testing::PrintToString(ErrorLines()).find("full"), std::string::npos)
            << testing::PrintToString(ErrorLines());
        disk.SetFull(false);
        trace.ClearRecords();
        // The first call only starts the pause; the second, a second later, is past the initial
        // 0.25 s and does the saving.
        prefs.RetryDue(0.0);
        prefs.RetryDue(1.0);
        EXPECT_EQ(prefs.WaitingCount(), 0u);
        EXPECT_EQ(trace.Of("pref").size(), 2u);
    }
    disk.Reset();
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("MONEY"), 25);
    EXPECT_EQ(reopened->GetInt("LVL"), 2);
}

// A start never waits for the file: held by another program (so tightly that
// it cannot even be read) or on a full disk, the game plays with what the file
// holds, says why in plain words, and saves once the file can be opened.
TEST_F(PrefsTest, AStartNeverWaitsForTheFileAndSavesOnceItCan) {
    testing_support::FaultyDisk& disk = testing_support::FaultyDisk::Get();
    struct Case {
        const char* name;
        const char* said;  // in the error line
        int other;         // what the other program saved meanwhile
        std::function<void()> refuse;
        std::function<void()> allow;
    };
    sqlite3* other = nullptr;
    const Case cases[] = {
        {"another program's exclusive lock", "locked", 5,
         [&] {
             ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(other,
                                    "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                    "INSERT INTO prefs VALUES ('OTHER', 'int', 5); COMMIT",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
         },
         [&] {
             sqlite3_close(other);
             other = nullptr;
         }},
        {"a full disk", "the disk is full", 0, [&] { disk.SetFull(true); },
         [&] { disk.SetFull(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk.Reset();
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        {
            engine::Prefs prefs(log, trace, file, testing_support::FaultyDisk::Name());
            prefs.SetInt("LVL", 3);
        }
        c.refuse();
        trace.ClearRecords();
        testing_support::FaultyDisk::ForgetThisThreadsCounts();
        {
            engine::Prefs prefs(log, trace, file, testing_support::FaultyDisk::Name());
            EXPECT_EQ(testing_support::FaultyDisk::SleepsOnThisThread(), 0)
                << "the start waited for the file";
            EXPECT_EQ(prefs.GetInt("LVL"), 3) << "what the file holds is played with";
            const auto errors = ErrorLines();
            ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
            EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
            EXPECT_EQ(errors[0].find("integrity"), std::string::npos) << errors[0];
            EXPECT_TRUE(MovedAside().empty()) << "a refusal is not damage";

            prefs.SetInt("MONEY", 120);
            prefs.RetryDue(0.0);
            prefs.RetryDue(1.0);
            EXPECT_EQ(prefs.WaitingCount(), 1u) << "saved while the file still refused";
            c.allow();
            prefs.RetryDue(2.0);
            EXPECT_EQ(prefs.WaitingCount(), 0u);
            EXPECT_TRUE(prefs.WaitUntilDurable());
        }
        auto reopened = Open();
        EXPECT_EQ(reopened->GetInt("MONEY"), 120);
        EXPECT_EQ(reopened->GetInt("LVL"), 3);
        EXPECT_EQ(reopened->GetInt("OTHER"), c.other) << "the other program's change is kept too";
    }
    disk.Reset();
}

// The runtime tries again by itself, between frames.
TEST(PrefsInTheRuntime, ARefusedSetIsSavedBetweenLaterFrames) {
    testing_support::TestRuntime rt;
    rt->GetPrefs().SetInt("LVL", 1);
    auto other = std::make_unique<LockHolder>(rt.DataDir() / "prefs.sqlite");
    rt.Frames(1);
    rt->GetPrefs().SetInt("MONEY", 55);
    rt.Frames(30);
    EXPECT_EQ(rt->GetPrefs().WaitingCount(), 1u);
    other.reset();
    rt.Frames(60);
    EXPECT_EQ(rt->GetPrefs().WaitingCount(), 0u);
    const auto lines = rt->GetTrace().Of("pref");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["key"], "MONEY");
    EXPECT_GT(lines[1]["frame"].get<int>(), 31)
        << "the line is written when the value reached the disk";
}

// [SECTION] A read-only folder after a crash

// The game's last session was killed: its changes are still in the
// write-ahead log beside the file, not folded into it.
void LeaveACrashedSession(const fs::path& file, const std::map<std::string, int>& values) {
    // The session needs its own process: in this one the Prefs destructor would run and fold the
    // log into the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::Time time;
        engine::Trace trace(time);
        engine::Log log(trace, {}, false);
        engine::Prefs prefs(log, trace, file);
        for (const auto& [key, value] : values) prefs.SetInt(key, value);
        _exit(0);  // no close: the log stays as a crash leaves it
    }
    int status = 0;
    // Waits until the child has gone, so no other process has the file open when the test goes on.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
}

// Opens the prefs in another process that cannot write the folder (an
// unprivileged user when the tests run as root, who could write anywhere),
// and hands back the values it read.
std::map<std::string, int> ReadAsAPlayerWhoCannotWrite(const fs::path& file,
                                                       const std::vector<std::string>& keys,
                                                       bool& persistent) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        engine::Time time;
        engine::Trace trace(time);
        engine::Log log(trace, {}, false);
        engine::Prefs prefs(log, trace, file);
        std::string out = prefs.IsPersistent() ? "1" : "0";
        for (const std::string& key : keys) out += " " + std::to_string(prefs.GetInt(key, -1));
        if (write(fds[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader failed";
    std::map<std::string, int> values;
    std::istringstream in(text);
    int flag = 0;
    in >> flag;
    persistent = flag == 1;
    for (const std::string& key : keys) in >> values[key];
    return values;
}

TEST_F(PrefsTest, AReadOnlyFolderAfterACrashShowsTheProgressInTheLog) {
    struct Case {
        const char* name;
        bool keepIndex;  // the log's shared-memory index survived the crash
    };
    for (const Case c :
         {Case{"with the log's index", true}, Case{"without the log's index", false}}) {
        SCOPED_TRACE(c.name);
        chmod(dir.Path().c_str(), 0755);
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        LeaveACrashedSession(file, {{"LVL", 3}, {"MONEY", 250}});
        ASSERT_TRUE(fs::exists(file.string() + "-wal")) << "the crash should leave the log";
        if (!c.keepIndex) fs::remove(file.string() + "-shm");
        const std::string before = ReadBytes(file);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            chmod(entry.path().c_str(), 0444);
        chmod(dir.Path().c_str(), 0555);

        bool persistent = true;
        const auto values = ReadAsAPlayerWhoCannotWrite(file, {"LVL", "MONEY"}, persistent);
        EXPECT_FALSE(persistent);
        EXPECT_EQ(values.at("LVL"), 3);
        EXPECT_EQ(values.at("MONEY"), 250);
        chmod(dir.Path().c_str(), 0755);
        EXPECT_TRUE(ReadBytes(file) == before) << "reading changes nothing";
    }
}

// Sessions that are killed never fold their log into the file: the next
// start folds a long one, so it does not grow from session to session.
TEST_F(PrefsTest, AStartFoldsTheLongLogKilledSessionsLeft) {
    std::map<std::string, int> values;
    for (int n = 0; n < 400; ++n) values["KEY" + std::to_string(n)] = n;  // a page each, 1.6 MB
    LeaveACrashedSession(file, values);
    const fs::path log = file.string() + "-wal";
    ASSERT_GT(fs::file_size(log), 1u << 20);
    auto prefs = Open();
    EXPECT_EQ(fs::file_size(log), 0u) << "the log was not folded in";
    EXPECT_EQ(prefs->GetInt("KEY399", -1), 399);
    prefs->SetInt("KEY0", 7);
    prefs.reset();
    EXPECT_EQ(Open()->GetInt("KEY0", -1), 7);
    EXPECT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
}

// [SECTION] Power loss: writes that were not synced are gone

// A set reaches the operating system on the game thread and the disk on the
// prefs' own: the game thread never syncs, and the sync follows each save
// without waiting for a later one or for the close.
TEST_F(PrefsTest, ASetNeverSyncsOnTheGameThreadAndItsOwnThreadSyncsItAtOnce) {
    testing_support::FaultyDisk& disk = testing_support::FaultyDisk::Get();
    disk.Reset();
    engine::Prefs prefs(log, trace, file, testing_support::FaultyDisk::Name());
    ASSERT_TRUE(prefs.IsPersistent());
    testing_support::FaultyDisk::ForgetThisThreadsCounts();
    for (int n = 1; n <= 50; ++n) prefs.SetInt("PLAYTIME", n);
    prefs.Batch([&] {
        prefs.SetInt("LEVEL", 2);
        prefs.SetInt("MONEY", 40);
    });
    EXPECT_EQ(testing_support::FaultyDisk::SyncsOnThisThread(), 0);
    EXPECT_EQ(prefs.SavedCount(), 51u);
    // Nothing else happens: the thread alone makes it all safe.
    for (int i = 0; i < 5000 && prefs.DurableCount() < prefs.SavedCount(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(prefs.DurableCount(), 51u);
    disk.CutPowerAfter(0);
    disk.LosePower(1);
    disk.Reset();
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("PLAYTIME"), 50);
    EXPECT_EQ(reopened->GetInt("MONEY"), 40);
}

// A session of sets and purchases on a disk that loses power after a chosen
// number of operations: afterwards the file opens whole, holds every value a
// sync had made safe, and never half a purchase.
struct PowerRun {
    std::map<std::string, int> durable;             // each key's last value a sync made safe
    // Holds each value handed to a set during the run, in order, whether or not it was traced
    // later.
    std::map<std::string, std::vector<int>> tried;  // values set after that
};

PowerRun RunUntilThePowerGoes(PrefsTest& t, int sets) {
    PowerRun run;
    t.trace.ClearRecords();
    testing_support::FaultyDisk& disk = testing_support::FaultyDisk::Get();
    // The keys' values as of each save, by the number of saves.
    std::vector<std::map<std::string, int>> asOfSave(1);
    {
        engine::Prefs prefs(t.log, t.trace, t.file, testing_support::FaultyDisk::Name());
        std::map<std::string, int> current;
        for (int n = 1; n <= sets && !disk.PowerIsOff(); ++n) {
            if (n % 3 == 0) {
                // A purchase: the level and the money together.
                prefs.Batch([&] {
                    prefs.SetInt("LEVEL", n);
                    prefs.SetInt("MONEY", n);
                });
                current["LEVEL"] = current["MONEY"] = n;
                run.tried["LEVEL"].push_back(n);
                run.tried["MONEY"].push_back(n);
            } else {
                prefs.SetInt("PLAYTIME", n);
                current["PLAYTIME"] = n;
                run.tried["PLAYTIME"].push_back(n);
            }
            if (prefs.SavedCount() == asOfSave.size()) asOfSave.push_back(current);
            // Now and then the game pauses long enough for the sync to catch up.
            if (n % 40 == 0 && !disk.PowerIsOff()) prefs.WaitUntilDurable();
        }
        run.durable = asOfSave[std::min<size_t>(prefs.DurableCount(), asOfSave.size() - 1)];
    }  // closes on a dead disk
    return run;
}

TEST_F(PrefsTest, APowerCutKeepsEverySyncedValueAndNoHalfPurchase) {
    testing_support::FaultyDisk& disk = testing_support::FaultyDisk::Get();
    constexpr int kSets = 400;
    disk.Reset();
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
    RunUntilThePowerGoes(*this, kSets);
    const int64_t operations = disk.Operations();
    ASSERT_GT(operations, kSets);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    constexpr int kCuts = 40;
    int cutsAfterASync = 0;
    for (int cut = 0; cut < kCuts; ++cut) {
        const int64_t at =
            cut < 4 ? cut : std::uniform_int_distribution<int64_t>(1, operations)(rng);
        const bool torn = cut % 2 == 1;
        SCOPED_TRACE(testing::Message() << "power cut after " << at << " operations"
                                        << (torn ? ", torn sectors" : ""));
        disk.Reset();
        for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
        disk.CutPowerAfter(at);
        const PowerRun run = RunUntilThePowerGoes(*this, kSets);
        disk.LosePower(torn ? rng() | 1u : 0u);
        cutsAfterASync += !run.durable.empty();

        trace.ClearRecords();
        auto prefs = Open();
        ASSERT_TRUE(prefs->IsPersistent());
        ASSERT_TRUE(MovedAside().empty()) << testing::PrintToString(ErrorLines());
        ASSERT_TRUE(ErrorLines().empty()) << testing::PrintToString(ErrorLines());
        for (const char* key : {"LEVEL", "MONEY", "PLAYTIME"}) {
            SCOPED_TRACE(key);
            const int value = prefs->GetInt(key, 0);
            const auto durable = run.durable.find(key);
            const int floor = durable == run.durable.end() ? 0 : durable->second;
            const auto tried = run.tried.find(key);
            const bool triedValue =
                value == 0 ||
                (tried != run.tried.end() && std::find(tried->second.begin(), tried->second.end(),
                                                       value) != tried->second.end());
            EXPECT_TRUE(value >= floor && triedValue)
                << "on disk " << value << ", last synced " << floor;
        }
        EXPECT_EQ(prefs->GetInt("LEVEL", 0), prefs->GetInt("MONEY", 0)) << "half a purchase";
    }
    EXPECT_GT(cutsAfterASync, 0) << "no cut came after a sync: the test proved nothing";
    disk.Reset();
}

}  // namespace
