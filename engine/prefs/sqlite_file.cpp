/*
 * Wraps SQLite's C calls so that callers deal in a bool and a result code. QueryInt reads through
 * QueryText, which steps one scoped Statement and turns SQLite's row and done codes into
 * SQLITE_OK. The file helpers work on paths alone, so close every connection to a database before
 * MoveAside renames it. No state is kept between calls.
 */
#include "engine/prefs/sqlite_file.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace engine::sqlite {

Statement::Statement(sqlite3* db, const char* sql) {
    // A failed prepare leaves _stmt null, which sqlite3_finalize accepts, so the destructor needs
    // no check.
    _rc = sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr);
}

Statement::~Statement() {
    sqlite3_finalize(_stmt);
}

bool Statement::Prepared() const {
    return _rc == SQLITE_OK;
}

bool IsDamageCode(int rc) {
    // Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267
    // & 0xff is 11, SQLITE_CORRUPT.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string ErrorText(sqlite3* db, int rc) {
    // sqlite3_errmsg describes the connection's latest call whatever `rc` says, so ask before
    // using `db` again.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text.empty() ? sqlite3_errstr(rc) : text;
}

bool QueryText(sqlite3* db, const char* sql, std::string& out, int& rc) {
    Statement s(db, sql);
    if (!s.Prepared()) {
        rc = s.PrepareCode();
        return false;
    }
    rc = sqlite3_step(s.Get());
    if (rc == SQLITE_ROW) {
        // The text belongs to the statement and dies with it, hence the copy; an SQL NULL comes
        // back as a null pointer and reads as empty, like no row.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.Get(), 0));
        out = text ? text : "";
        rc = SQLITE_OK;
        return true;
    }
    if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
        return true;
    }
    return false;
}

bool QueryInt(sqlite3* db, const char* sql, int64_t& out, int& rc) {
    std::string text;
    if (!QueryText(db, sql, text, rc)) return false;
    out = text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

bool Exec(sqlite3* db, const char* sql, int& rc) {
    rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK;
}

int StepAndReset(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    // Without the reset the statement could hold its transaction open. A finished write returns
    // SQLITE_DONE here, not SQLITE_OK.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

std::string FileUri(const std::filesystem::path& file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    // Unsigned, so bytes above 127 stay valid for isalnum and as indexes: '?' is 0x3F, giving 3
    // and 15, "%3F".
    for (unsigned char c : file.string()) {
        const bool plain =
            std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string UtcTimestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

bool MoveAside(const std::filesystem::path& file, const std::string& tag,
               std::filesystem::path& movedTo, std::string& why) {
    const std::string stamp = UtcTimestamp();
    const std::string base = file.string() + "." + tag + "-" + stamp;
    std::filesystem::path target = base;
    std::error_code ec;
    // The stamp counts whole seconds, so a second move within one gets "-2", then "-3"; a rename
    // could otherwise replace the earlier file.
    for (int n = 2; std::filesystem::exists(target, ec) ||
                    std::filesystem::exists(target.string() + "-wal", ec);
         ++n)
        target = base + "-" + std::to_string(n);

    std::filesystem::rename(file, target, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    // Set before the companions move: if one of them fails, the caller gets false but still learns
    // where the main file went.
    movedTo = target;
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path from = file.string() + companion;
        if (!std::filesystem::exists(from, ec)) continue;
        std::filesystem::rename(from, target.string() + companion, ec);
        if (ec) {
            why = "cannot move " + from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace engine::sqlite
