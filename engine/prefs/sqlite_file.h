// Small helpers for the game's SQLite files (the saved preferences, the
// analytics outbox): prepared statements that finalize themselves, one-row
// queries, error texts, and moving a damaged file aside together with its
// write-ahead log so it is kept exactly as it was found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

// One prepared statement for the length of a scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const;
    int PrepareCode() const { return _rc; }
    sqlite3_stmt* Get() const { return _stmt; }

private:
    sqlite3_stmt* _stmt = nullptr;
    int _rc = 0;
};

// The file is not a database, or not a whole one.
bool IsDamageCode(int rc);
// Another connection holds the lock we need.
bool IsBusyCode(int rc);
// The connection's message for `rc`, or SQLite's generic text for it.
std::string ErrorText(sqlite3* db, int rc);

// Runs a statement that returns at most one row and hands back its first
// column as text (empty for no row); false, with rc, when it fails.
bool QueryText(sqlite3* db, const char* sql, std::string& out, int& rc);
bool QueryInt(sqlite3* db, const char* sql, int64_t& out, int& rc);
bool Exec(sqlite3* db, const char* sql, int& rc);
// Steps once, then resets the statement and clears its bindings; the step's code.
int StepAndReset(sqlite3_stmt* stmt);

// A file URI: everything outside the unreserved set is percent-encoded, so a
// '?' or '#' in the folder name cannot turn into a URI parameter.
std::string FileUri(const std::filesystem::path& file);
// "20250601-200102", UTC: the stamp of a moved-aside file.
std::string UtcTimestamp();

// Renames `file` to `<file>.<tag>-<stamp>` (a free name), and its -wal, -shm
// and -journal companions with it: left behind, SQLite would replay them into
// a fresh file; moved with it, the pair still opens as one database.
bool MoveAside(const std::filesystem::path& file, const std::string& tag,
               std::filesystem::path& movedTo, std::string& why);

}  // namespace engine::sqlite
