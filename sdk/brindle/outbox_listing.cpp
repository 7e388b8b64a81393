/*
 * Builds a snapshot of an outbox for display: first the older copies set aside in the same folder,
 * then the rows of the file itself, split into queued and sent. The folder is searched first, so
 * those copies are listed even when the file is missing or unreadable. A failure ends in
 * `problem`, beside whatever was gathered by then.
 */
#include "sdk/brindle/outbox_listing.h"

#include <sqlite3.h>

#include <algorithm>
#include <system_error>

#include "engine/prefs/sqlite_file.h"

namespace Brindle::QuillSDK {

namespace sqlite = engine::sqlite;

OutboxListing ReadOutbox(const std::filesystem::path& file) {
    OutboxListing listing;
    std::error_code ec;
    const std::string prefix = file.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        const bool aside =
            name.rfind(prefix + "damaged-", 0) == 0 || name.rfind(prefix + "locked-", 0) == 0;
        // SQLite's side files carry the database's name plus a suffix; listing them would show one
        // moved outbox several times.
        const bool companion =
            name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (aside && !companion) listing.movedAside.push_back(entry.path());
    }
    std::sort(listing.movedAside.begin(), listing.movedAside.end());

    listing.found = std::filesystem::is_regular_file(file, ec);
    if (!listing.found) return listing;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The error text is taken before the close because it comes from the connection.
    // sqlite3_open_v2 can leave a handle even when it fails, so that path closes too.
    auto fail = [&](const std::string& what) {
        listing.problem = what + ": " + sqlite::ErrorText(db, rc);
        sqlite3_close_v2(db);
        return listing;
    };
    if (rc != SQLITE_OK) return fail("cannot open");
    sqlite3_busy_timeout(db, 1000);
    if (!sqlite::QueryText(db, "SELECT id FROM outbox_info", listing.id, rc))
        return fail("not an analytics outbox");

    sqlite::Statement select(
        db, "SELECT seq, created_ms, level, event, fields, sent_ms FROM outbox ORDER BY seq");
    if (!select.Prepared()) {
        rc = select.PrepareCode();
        return fail("not an analytics outbox");
    }
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.Get();
        OutboxRecord r;
        r.seq = sqlite3_column_int64(row, 0);
        r.createdMs = sqlite3_column_int64(row, 1);
        r.level = sqlite3_column_int(row, 2);
        const auto* event = reinterpret_cast<const char*>(sqlite3_column_text(row, 3));
        const auto* fields = reinterpret_cast<const char*>(sqlite3_column_text(row, 4));
        r.event = event ? event : "";
        r.fields = fields ? fields : "";
        // NULL becomes 0, the mark of a queued record, and the next line sorts by it.
        r.sentMs = sqlite3_column_type(row, 5) == SQLITE_NULL ? 0 : sqlite3_column_int64(row, 5);
        (r.sentMs == 0 ? listing.queued : listing.sent).push_back(std::move(r));
    }
    // The loop stops on any code but SQLITE_ROW; only SQLITE_DONE means that all rows were seen.
    if (rc != SQLITE_DONE) return fail("cannot read the records");
    sqlite3_close_v2(db);
    return listing;
}

}  // namespace Brindle::QuillSDK
