#include "sdk/brindle/outbox.h"

#include <sqlite3.h>

#include <random>

#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/prefs/sqlite_file.h"

namespace Brindle::QuillSDK {

namespace sqlite = engine::sqlite;

// [SECTION] The file

namespace {

// Marks the file as ours ("TdyA"), so a stray database under our name is told apart.
constexpr int kApplicationId = 0x54647941;
constexpr int kSchemaVersion = 1;
// Another copy of the game may write for a moment; a lock held longer than
// this is a stuck one, and the file is moved aside.
constexpr int kBusyTimeoutMs = 200;

// seq is the rowid without AUTOINCREMENT, so an insert touches one page; it is
// never reused because the newest record is never pruned.
constexpr const char* kCreateSchema =
    "CREATE TABLE outbox ("
    " seq INTEGER PRIMARY KEY,"
    " created_ms INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " event TEXT NOT NULL,"
    " fields TEXT NOT NULL,"
    " sent_ms INTEGER"  // NULL while queued
    ");"
    "CREATE TABLE outbox_info (id TEXT NOT NULL);";

constexpr const char* kInsert =
    "INSERT INTO outbox (created_ms, level, event, fields) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kSelectQueued =
    "SELECT seq, created_ms, level, event, fields FROM outbox"
    " WHERE seq > ?1 AND sent_ms IS NULL ORDER BY seq LIMIT ?2";
constexpr const char* kMarkSent =
    "UPDATE outbox SET sent_ms = ?1 WHERE seq BETWEEN ?2 AND ?3 AND sent_ms IS NULL";
constexpr const char* kPrune =
    "DELETE FROM outbox WHERE sent_ms IS NOT NULL AND seq <= ("
    " SELECT seq FROM outbox WHERE sent_ms IS NOT NULL ORDER BY seq DESC LIMIT 1 OFFSET ?1)";

std::string NewOutboxId() {
    std::random_device device;
    std::string id;
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", device());
    return id;
}

// Damage and stuck locks are reasons to move the file aside; anything else
// (a read-only folder) leaves it alone.
auto Classify(int rc) {
    struct Kind {
        bool damaged, locked;
    };
    return Kind{sqlite::IsDamageCode(rc), sqlite::IsBusyCode(rc)};
}

void Finalize(sqlite3_stmt*& stmt) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
}

}  // namespace

Outbox::Outbox(engine::Log& log, std::filesystem::path file) : _log(log), _file(std::move(file)) {
    Open();
}

Outbox::~Outbox() {
    if (_db && !_unsaved.empty()) {
        // One last try: the disk may have room again.
        Pending last = std::move(_unsaved.back());
        _unsaved.pop_back();
        Append(last.createdMs, last.level, last.event, last.fields);
        if (!_unsaved.empty())
            _log.Error("analytics outbox: {} records could not be stored in {} and are lost",
                       _unsaved.size(), _file.string());
    }
    Close();
}

void Outbox::Open() {
    std::string why;
    OpenResult result = TryOpen(why);
    if (result == OpenResult::Ok) return CountQueued();
    Close();

    if (result == OpenResult::Damaged || result == OpenResult::Locked) {
        const bool damaged = result == OpenResult::Damaged;
        std::filesystem::path movedTo;
        std::string moveWhy;
        if (!sqlite::MoveAside(_file, damaged ? "damaged" : "locked", movedTo, moveWhy)) {
            _log.Error(
                "analytics outbox: {} is {} ({}) and cannot be moved aside ({}); reports wait in "
                "memory "
                "and are sent from there, nothing is kept across a crash this session",
                _file.string(), damaged ? "damaged" : "locked", why, moveWhy);
            _id = NewOutboxId();
            return;
        }
        _log.Error("analytics outbox: {} is {} ({}); moved it to {} and started a fresh outbox",
                   _file.string(), damaged ? "damaged" : "locked by another program", why,
                   movedTo.string());
        if (TryOpen(why) == OpenResult::Ok) return CountQueued();
        Close();
        _log.Error(
            "analytics outbox: cannot create a fresh {} ({}); reports wait in memory and are sent "
            "from "
            "there, nothing is kept across a crash this session",
            _file.string(), why);
        _id = NewOutboxId();
        return;
    }

    _log.Error(
        "analytics outbox: cannot open {} for writing ({}); reports wait in memory and are sent "
        "from "
        "there, nothing is kept across a crash this session",
        _file.string(), why);
    _id = NewOutboxId();
}

Outbox::OpenResult Outbox::TryOpen(std::string& why) {
    int rc =
        sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const std::string& what) {
        why = what + ": " + sqlite::ErrorText(_db, rc);
        const auto kind = Classify(rc);
        return kind.damaged  ? OpenResult::Damaged
               : kind.locked ? OpenResult::Locked
                             : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Unusable;
    }

    // Nothing is written before the file is known to be ours and whole: a
    // damaged file is moved aside exactly as it was found.
    std::string check;
    if (!sqlite::QueryText(_db, "PRAGMA quick_check", check, rc))
        return fail("integrity check failed");
    if (check != "ok") {
        why = "integrity check failed: " + check;
        return OpenResult::Damaged;
    }
    int64_t applicationId = 0, version = 0, objects = 0;
    if (!sqlite::QueryInt(_db, "PRAGMA application_id", applicationId, rc) ||
        !sqlite::QueryInt(_db, "PRAGMA user_version", version, rc) ||
        !sqlite::QueryInt(_db, "SELECT count(*) FROM sqlite_master", objects, rc))
        return fail("cannot read the schema");
    const bool fresh = applicationId == 0 && version == 0 && objects == 0;
    if (!fresh && applicationId != kApplicationId) {
        why = "wrong schema: not an analytics outbox of this game (application id " +
              std::to_string(applicationId) + ")";
        return OpenResult::Damaged;
    }
    if (!fresh && version != kSchemaVersion) {
        why = "wrong schema: version " + std::to_string(version) + ", this game reads version " +
              std::to_string(kSchemaVersion);
        return OpenResult::Damaged;
    }

    // Write-ahead log with synchronous NORMAL: a commit is one write() into the
    // log and no sync, so an analytics call costs microseconds, and a record is
    // in the operating system's hands when Append returns, which a crash or a
    // kill of the game cannot take back. Only a power cut may lose the last few
    // records (never the file). The log is folded back by the sender, off the
    // game's thread, so no call pays for a checkpoint.
    std::string mode;
    if (!sqlite::QueryText(_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail("cannot switch to the write-ahead log");
    if (mode != "wal")
        _log.Warn("analytics outbox: {} runs in journal mode {} (write-ahead log unavailable)",
                  _file.string(), mode);
    if (!sqlite::Exec(_db, "PRAGMA synchronous=NORMAL", rc) ||
        !sqlite::Exec(_db, "PRAGMA wal_autocheckpoint=0", rc))
        return fail("cannot set up writing");

    if (fresh) {
        _id = NewOutboxId();
        const std::string create = std::string(kCreateSchema) +
                                   "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                   ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                   ";INSERT INTO outbox_info (id) VALUES ('" + _id + "');";
        // One transaction, so a crash here leaves an empty file, not half a schema.
        if (!sqlite::Exec(_db, "BEGIN IMMEDIATE", rc)) return fail("cannot create the outbox");
        if (!sqlite::Exec(_db, create.c_str(), rc) || !sqlite::Exec(_db, "COMMIT", rc)) {
            const OpenResult r = fail("cannot create the outbox");
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        }
    } else {
        if (!sqlite::QueryText(_db, "SELECT id FROM outbox_info", _id, rc)) {
            const OpenResult r = fail("wrong schema");
            return r == OpenResult::Unusable ? OpenResult::Damaged : r;
        }
        if (_id.empty()) {
            why = "wrong schema: the outbox has no id";
            return OpenResult::Damaged;
        }
        // A lock somebody holds for good shows here, before any call waits on it.
        if (!sqlite::Exec(_db, "BEGIN IMMEDIATE", rc)) return fail("cannot write");
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    const bool prepared =
        (rc = sqlite3_prepare_v3(_db, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &_insert, nullptr)) ==
            SQLITE_OK &&
        (rc = sqlite3_prepare_v2(_db, "BEGIN IMMEDIATE", -1, &_begin, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v2(_db, "COMMIT", -1, &_commit, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v2(_db, "ROLLBACK", -1, &_rollback, nullptr)) == SQLITE_OK;
    if (!prepared) {
        const OpenResult r = fail("wrong schema");
        return r == OpenResult::Unusable ? OpenResult::Damaged : r;
    }
    if (!OpenSenderConnection(why)) return OpenResult::Unusable;
    return OpenResult::Ok;
}

bool Outbox::OpenSenderConnection(std::string& why) {
    int rc = sqlite3_open_v2(_file.c_str(), &_senderDb, SQLITE_OPEN_READWRITE, nullptr);
    const bool ok =
        rc == SQLITE_OK && (sqlite3_busy_timeout(_senderDb, kBusyTimeoutMs), true) &&
        sqlite::Exec(_senderDb, "PRAGMA synchronous=NORMAL", rc) &&
        sqlite::Exec(_senderDb, "PRAGMA wal_autocheckpoint=0", rc) &&
        (rc = sqlite3_prepare_v3(_senderDb, kSelectQueued, -1, SQLITE_PREPARE_PERSISTENT,
                                 &_selectQueued, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v3(_senderDb, kMarkSent, -1, SQLITE_PREPARE_PERSISTENT, &_markSent,
                                 nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v3(_senderDb, kPrune, -1, SQLITE_PREPARE_PERSISTENT, &_prune,
                                 nullptr)) == SQLITE_OK;
    if (!ok) why = "cannot open the sender's connection: " + sqlite::ErrorText(_senderDb, rc);
    return ok;
}

void Outbox::CountQueued() {
    int rc;
    int64_t queued = 0;
    sqlite::QueryInt(_senderDb, "SELECT count(*) FROM outbox WHERE sent_ms IS NULL", queued, rc);
    _queued.store(queued);
    // The sender starts just below the oldest queued record.
    sqlite::QueryInt(_senderDb,
                     "SELECT coalesce((SELECT min(seq) FROM outbox WHERE sent_ms IS NULL) - 1,"
                     " (SELECT max(seq) FROM outbox), 0)",
                     _cursor, rc);
}

void Outbox::Close() {
    for (sqlite3_stmt** stmt : {&_selectQueued, &_markSent, &_prune}) Finalize(*stmt);
    if (_senderDb) sqlite3_close_v2(_senderDb);
    _senderDb = nullptr;
    for (sqlite3_stmt** stmt : {&_insert, &_begin, &_commit, &_rollback}) Finalize(*stmt);
    // The last connection to close folds the log back into the file.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// [SECTION] Appending

bool Outbox::WriteRow(const Pending& p) {
    sqlite3_bind_int64(_insert, 1, p.createdMs);
    sqlite3_bind_int(_insert, 2, p.level);
    sqlite3_bind_text(_insert, 3, p.event.data(), static_cast<int>(p.event.size()), SQLITE_STATIC);
    sqlite3_bind_text(_insert, 4, p.fields.data(), static_cast<int>(p.fields.size()),
                      SQLITE_STATIC);
    return sqlite::StepAndReset(_insert) == SQLITE_DONE;
}

void Outbox::Append(int64_t createdMs, int level, std::string_view event, std::string_view fields) {
    Pending p{createdMs, level, std::string(event), std::string(fields)};
    if (!_db) {
        std::lock_guard lock(_memoryMutex);
        _memory.push_back(
            {++_memorySeq, p.createdMs, p.level, std::move(p.event), std::move(p.fields), 0});
        _queued.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    bool ok;
    std::string why;
    {
        std::lock_guard lock(_writeMutex);
        if (_unsaved.empty()) {
            // Autocommit: the insert is its own transaction.
            ok = WriteRow(p);
        } else {
            // Records that failed earlier go in first, in the order of the calls.
            ok = sqlite::StepAndReset(_begin) == SQLITE_DONE;
            for (const Pending& u : _unsaved) ok = ok && WriteRow(u);
            ok = ok && WriteRow(p) && sqlite::StepAndReset(_commit) == SQLITE_DONE;
            if (!ok && !sqlite3_get_autocommit(_db)) sqlite::StepAndReset(_rollback);
        }
        if (!ok) why = sqlite3_errmsg(_db);
    }
    if (ok) {
        _queued.fetch_add(static_cast<int64_t>(_unsaved.size()) + 1, std::memory_order_relaxed);
        _unsaved.clear();
        if (_writeFailureLogged)
            _log.Info("analytics outbox: storing reports in {} works again", _file.string());
        _writeFailureLogged = false;
        return;
    }
    _unsaved.push_back(std::move(p));
    if (!_writeFailureLogged) {
        _log.Error(
            "analytics outbox: cannot store a report in {} ({}); keeping it in memory and retrying "
            "with the "
            "next one",
            _file.string(), why);
        _writeFailureLogged = true;
    }
}

// [SECTION] Sending

bool Outbox::ReadQueued(int limit, std::vector<OutboxRecord>& out, std::string& why) {
    out.clear();
    if (!_db) {
        std::lock_guard lock(_memoryMutex);
        for (size_t i = 0; i < _memory.size() && static_cast<int>(i) < limit; ++i)
            out.push_back(_memory[i]);
        return true;
    }
    sqlite3_bind_int64(_selectQueued, 1, _cursor);
    sqlite3_bind_int(_selectQueued, 2, limit);
    int rc;
    while ((rc = sqlite3_step(_selectQueued)) == SQLITE_ROW) {
        OutboxRecord r;
        r.seq = sqlite3_column_int64(_selectQueued, 0);
        r.createdMs = sqlite3_column_int64(_selectQueued, 1);
        r.level = sqlite3_column_int(_selectQueued, 2);
        const auto* event = reinterpret_cast<const char*>(sqlite3_column_text(_selectQueued, 3));
        const auto* fields = reinterpret_cast<const char*>(sqlite3_column_text(_selectQueued, 4));
        r.event = event ? event : "";
        r.fields = fields ? fields : "{}";
        out.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE)
        why = "cannot read the queued reports: " + sqlite::ErrorText(_senderDb, rc);
    sqlite3_reset(_selectQueued);
    return rc == SQLITE_DONE;
}

bool Outbox::MarkSent(const std::vector<OutboxRecord>& batch, int64_t sentMs, std::string& why) {
    if (batch.empty()) return true;
    if (!_db) {
        std::lock_guard lock(_memoryMutex);
        for (size_t i = 0; i < batch.size() && !_memory.empty(); ++i) _memory.pop_front();
        _queued.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
        return true;
    }
    int rc;
    bool ok;
    {
        std::lock_guard lock(_writeMutex);
        sqlite3_bind_int64(_markSent, 1, sentMs);
        sqlite3_bind_int64(_markSent, 2, batch.front().seq);
        sqlite3_bind_int64(_markSent, 3, batch.back().seq);
        // One statement in autocommit: the whole batch is marked, or none of it.
        rc = sqlite::StepAndReset(_markSent);
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        why = "cannot mark reports sent: " + sqlite::ErrorText(_senderDb, rc);
        return false;
    }
    _cursor = batch.back().seq;
    _queued.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
    return true;
}

void Outbox::Tidy(int keepSent) {
    if (!_senderDb) return;
    {
        std::lock_guard lock(_writeMutex);
        sqlite3_bind_int(_prune, 1, keepSent < 1 ? 1 : keepSent);
        sqlite::StepAndReset(_prune);
    }
    // Passive: runs beside the game's writes, never waits for them.
    sqlite3_wal_checkpoint_v2(_senderDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace Brindle::QuillSDK
