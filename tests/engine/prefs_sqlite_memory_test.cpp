// SQLite's recycled heap: what a block holds for a request, a grown block
// keeping its bytes, a freed block taken again by the next request of its
// size, and a database at work on it.
#include <sqlite3.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/prefs/sqlite_memory.h"

namespace {

// Each test is a process of its own: SQLite has not been used yet.
class SqliteMemory : public testing::Test {
protected:
    void SetUp() override {
        if (!engine::sqlite::InstallRecycledMemory())
            GTEST_SKIP() << "SQLite was in use before the recycled heap could be installed";
    }
};

TEST_F(SqliteMemory, ABlockHoldsItsRequestRoundedUpToItsSizeStep) {
    struct Case {
        int asked;
        int holds;
    };
    // The last is past the kept sizes: it holds exactly what was asked.
    const Case cases[] = {{1, 16},       {16, 16},       {17, 32},      {1000, 1008},
                          {1024, 1024},  {1025, 1280},   {4112, 4352},  {8192, 8192},
                          {8193, 12288}, {65536, 65536}, {65537, 65537}};
    for (const Case& c : cases) {
        void* block = sqlite3_malloc(c.asked);
        ASSERT_NE(block, nullptr) << c.asked;
        EXPECT_EQ(sqlite3_msize(block), static_cast<sqlite3_uint64>(c.holds)) << c.asked;
        std::memset(block, 0x5a, static_cast<size_t>(c.holds));  // all of it is the caller's
        sqlite3_free(block);
    }
}

TEST_F(SqliteMemory, AGrownBlockKeepsItsBytesAndAFreedOneIsTakenAgain) {
    auto* small = static_cast<unsigned char*>(sqlite3_malloc(100));
    ASSERT_NE(small, nullptr);
    for (int i = 0; i < 100; ++i) small[i] = static_cast<unsigned char>(i);
    // Within its step it stays where it is; past it, it moves with its bytes.
    EXPECT_EQ(sqlite3_realloc(small, 112), small);
    auto* grown = static_cast<unsigned char*>(sqlite3_realloc(small, 5000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], i);
    sqlite3_free(grown);

#if !defined(__SANITIZE_ADDRESS__)
    void* first = sqlite3_malloc(40);
    sqlite3_free(first);
    EXPECT_EQ(sqlite3_malloc(33), first) << "a request of the same step takes the freed block";
#endif
}

TEST_F(SqliteMemory, ADatabaseWorksOnIt) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (k TEXT PRIMARY KEY, v BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 2000) INSERT INTO t SELECT 'key' || i, randomblob(i * 37 % "
                           "9000) FROM n;"
                           "DELETE FROM t WHERE rowid % 3 = 0;",
                           nullptr, nullptr, &error),
              SQLITE_OK)
        << (error ? error : "");
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(length(v)) FROM t", -1, &count, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 2000 - 666);
    sqlite3_int64 bytes = 0;
    for (int i = 1; i <= 2000; ++i)
        if (i % 3 != 0) bytes += i * 37 % 9000;
    EXPECT_EQ(sqlite3_column_int64(count, 1), bytes);
    sqlite3_finalize(count);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace
