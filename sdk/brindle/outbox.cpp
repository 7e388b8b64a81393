#include "sdk/brindle/outbox.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <tuple>

#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/prefs/sqlite_file.h"
#include "engine/prefs/sqlite_memory.h"

namespace Brindle::QuillSDK {

namespace sqlite = engine::sqlite;

// [SECTION] The file

namespace {

// Marks the file as ours ("TdyA"), so a stray database under our name is told apart.
constexpr int kApplicationId = 0x54647941;
constexpr int kSchemaVersion = 1;
// The sender may wait this long for another copy of the game's write; the
// game's own calls never wait on a lock.
constexpr int kSenderBusyTimeoutMs = 200;
// Closing waits this long for another program's lock, for records still in memory.
constexpr int kCloseWaitMs = 1000;
// A file locked at start is tried again after this, then twice as long each time.
constexpr std::chrono::milliseconds kFirstReopen{250};
constexpr std::chrono::milliseconds kLongestReopen{8000};
// The write-ahead log is folded back into the file once it holds this many
// pages (a megabyte: a few hundred reports and marks); closing folds it back
// whatever its size.
constexpr int kFoldLogPages = 256;
// No real outbox comes near this; past SQLite's last rowid new rows would get
// random numbers and the sequence would stop rising.
constexpr int64_t kLastSeq = int64_t{1} << 62;

// seq is the rowid without AUTOINCREMENT, so an insert touches one page; it is
// never reused because the newest record is never pruned. The file keeps these
// texts as written, and an existing file is taken only when its tables are
// exactly these: a table that merely looks like it (a misspelt PRIMARY KEY
// makes seq an ordinary column, NULL in every record) is damage.
constexpr const char* kCreateOutbox =
    "CREATE TABLE outbox ("
    " seq INTEGER PRIMARY KEY,"
    " created_ms INTEGER NOT NULL,"
    " level INTEGER NOT NULL,"
    " event TEXT NOT NULL,"
    " fields TEXT NOT NULL,"
    " sent_ms INTEGER"  // NULL while queued
    ")";
constexpr const char* kCreateInfo = "CREATE TABLE outbox_info (id TEXT NOT NULL)";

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

void Finalize(sqlite3_stmt*& stmt) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
}

// Damage is a reason to move the file aside; a lock is a reason to wait for
// it; anything else (a read-only folder) leaves the file alone.
auto Classify(int rc) {
    struct Kind {
        bool damaged, locked;
    };
    return Kind{sqlite::IsDamageCode(rc), sqlite::IsBusyCode(rc)};
}

}  // namespace

Outbox::Outbox(engine::Log& log, std::filesystem::path file, const char* vfs)
    : _log(log), _file(std::move(file)), _vfs(vfs) {
    engine::sqlite::InstallRecycledMemory();
    Open();
}

Outbox::~Outbox() {
    if (!_unsaved.empty() && _mode.load() != Mode::Memory) {
        // One last try, waiting a little for another program's lock or for room on the disk.
        std::string why;
        if (_mode.load() == Mode::Waiting) {
            const OpenResult result = TryOpen(why, kCloseWaitMs);
            if (result != OpenResult::Ok) Close();
        }
        if (_mode.load() == Mode::File) {
            sqlite3_busy_timeout(_db, kCloseWaitMs);
            std::lock_guard lock(_writeMutex);
            if (WriteUnsavedAnd(nullptr, why)) _unsaved.clear();
        }
        if (!_unsaved.empty())
            _log.Error("analytics outbox: {} reports could not be stored in {} ({}) and are lost",
                       _unsaved.size(), _file.string(), why);
    }
    Close();
}

void Outbox::Open() {
    std::string why;
    const OpenResult result = TryOpen(why);
    if (result == OpenResult::Ok) return;
    Close();
    OnOpenFailed(result, why);
}

void Outbox::OnOpenFailed(OpenResult result, const std::string& why) {
    if (result == OpenResult::Locked) {
        // The file is ours and stays: its queued reports are sent once it is free.
        _mode.store(Mode::Waiting);
        _openPause = kFirstReopen;
        _nextOpen = std::chrono::steady_clock::now() + _openPause;
        _log.Warn(
            "analytics outbox: {} is in use by another program ({}); reports wait in memory and "
            "go into it once it is free",
            _file.string(), why);
        return;
    }
    if (result == OpenResult::Damaged) {
        std::filesystem::path movedTo;
        std::string moveWhy;
        if (!sqlite::MoveAside(_file, "damaged", movedTo, moveWhy))
            return KeepInMemory(fmt::format("{} is damaged ({}) and cannot be moved aside ({})",
                                            _file.string(), why, moveWhy));
        _log.Error(
            "analytics outbox: {} is damaged ({}); moved it to {} and started a fresh outbox",
            _file.string(), why, movedTo.string());
        std::string freshWhy;
        if (TryOpen(freshWhy) == OpenResult::Ok) return;
        Close();
        return KeepInMemory(fmt::format("cannot create a fresh {} ({})", _file.string(), freshWhy));
    }
    KeepInMemory(fmt::format("cannot open {} for writing ({})", _file.string(), why));
}

void Outbox::KeepInMemory(const std::string& what) {
    _id = NewOutboxId();
    {
        // Records that waited for a locked file are sent from memory with the rest.
        std::lock_guard lock(_memoryMutex);
        for (Pending& p : _unsaved)
            _memory.push_back(
                {++_memorySeq, p.createdMs, p.level, std::move(p.event), std::move(p.fields), 0});
        _queued.fetch_add(static_cast<int64_t>(_unsaved.size()), std::memory_order_relaxed);
        _unsaved.clear();
    }
    _mode.store(Mode::Memory);
    _log.Error(
        "analytics outbox: {}; reports wait in memory and are sent from there, nothing is kept "
        "across a crash this session",
        what);
}

Outbox::OpenResult Outbox::TryOpen(std::string& why, int lockWaitMs) {
    int rc = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, _vfs);
    auto fail = [&](const std::string& what) {
        why = what + ": " + sqlite::ErrorText(_db, rc);
        const auto kind = Classify(rc);
        return kind.damaged  ? OpenResult::Damaged
               : kind.locked ? OpenResult::Locked
                             : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(_db, 1);
    // No start waits on another program's lock: a locked file is tried again later.
    sqlite3_busy_timeout(_db, lockWaitMs);
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Unusable;
    }

    // Nothing is written before the file is known to be ours and whole: a
    // damaged file is moved aside exactly as it was found.
    std::string check;
    if (!sqlite::QueryText(_db, "PRAGMA quick_check", check, rc)) {
        const OpenResult r = fail("integrity check failed");
        // A plain error here is the file's content ("unsupported file format").
        return (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged : r;
    }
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
    if (const OpenResult r = fresh ? CreateSchema(why) : CheckSchema(why); r != OpenResult::Ok)
        return r;

    // Write-ahead log with synchronous NORMAL: a commit is one write() into the
    // log and no sync, so an analytics call costs microseconds, and a record is
    // in the operating system's hands when Append returns, which a crash or a
    // kill of the game cannot take back. The sender syncs the log before it
    // hands records out, and folds it back into the file, off the game's thread.
    if (!sqlite::Exec(_db, "PRAGMA wal_autocheckpoint=0", rc)) return fail("cannot set up writing");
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
    if (!CountQueued(rc)) return fail("cannot count the queued reports");
    // A call during play never waits for a lock: the record waits in memory instead.
    sqlite3_busy_timeout(_db, 0);
    _mode.store(Mode::File, std::memory_order_release);
    return OpenResult::Ok;
}

Outbox::OpenResult Outbox::CreateSchema(std::string& why) {
    int rc = SQLITE_OK;
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + sqlite::ErrorText(_db, rc);
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return sqlite::IsBusyCode(rc) ? OpenResult::Locked : OpenResult::Unusable;
    };
    // A fresh file holds nothing worth a wait for the disk: it is made without
    // syncs (six of them at every first start otherwise), and the sender makes
    // it durable before the first record leaves it. A power cut before then
    // may leave a file to move aside, never a report that was sent.
    std::string mode;
    if (!sqlite::Exec(_db, "PRAGMA synchronous=OFF", rc) ||
        !sqlite::QueryText(_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail("cannot switch to the write-ahead log");
    if (mode != "wal")
        _log.Warn("analytics outbox: {} runs in journal mode {} (write-ahead log unavailable)",
                  _file.string(), mode);
    _id = NewOutboxId();
    const std::string create = std::string(kCreateOutbox) + ";" + kCreateInfo +
                               ";PRAGMA application_id=" + std::to_string(kApplicationId) +
                               ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                               ";INSERT INTO outbox_info (id) VALUES ('" + _id + "');";
    // One transaction, so a crash here leaves an empty file, not half a schema.
    if (!sqlite::Exec(_db, "BEGIN IMMEDIATE", rc) || !sqlite::Exec(_db, create.c_str(), rc) ||
        !sqlite::Exec(_db, "COMMIT", rc))
        return fail("cannot create the outbox");
    if (!sqlite::Exec(_db, "PRAGMA synchronous=NORMAL", rc)) return fail("cannot set up writing");
    return OpenResult::Ok;
}

Outbox::OpenResult Outbox::CheckSchema(std::string& why) {
    int rc = SQLITE_OK;
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + sqlite::ErrorText(_db, rc);
        return sqlite::IsBusyCode(rc) ? OpenResult::Locked : OpenResult::Damaged;
    };
    {
        sqlite::Statement tables(_db, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        if (!tables.Prepared()) {
            rc = tables.PrepareCode();
            return fail("cannot read the schema");
        }
        const std::tuple<std::string, std::string, std::string> expected[] = {
            {"table", "outbox", kCreateOutbox}, {"table", "outbox_info", kCreateInfo}};
        size_t seen = 0;
        while ((rc = sqlite3_step(tables.Get())) == SQLITE_ROW) {
            auto text = [&](int column) {
                const auto* t =
                    reinterpret_cast<const char*>(sqlite3_column_text(tables.Get(), column));
                return std::string(t ? t : "");
            };
            const std::string name = text(1);
            if (seen >= std::size(expected) ||
                std::tie(std::get<0>(expected[seen]), std::get<1>(expected[seen]),
                         std::get<2>(expected[seen])) != std::make_tuple(text(0), name, text(2))) {
                why = "wrong schema: " + text(0) + " '" + name +
                      "' is not part of the outbox this game makes";
                return OpenResult::Damaged;
            }
            ++seen;
        }
        if (rc != SQLITE_DONE) return fail("cannot read the schema");
        if (seen != std::size(expected)) {
            why = "wrong schema: the outbox's tables are missing";
            return OpenResult::Damaged;
        }
    }
    int64_t ids = 0, lastSeq = 0;
    if (!sqlite::QueryInt(_db, "SELECT count(*) FROM outbox_info", ids, rc) ||
        !sqlite::QueryText(_db, "SELECT id FROM outbox_info", _id, rc) ||
        !sqlite::QueryInt(_db, "SELECT coalesce(max(seq), 0) FROM outbox", lastSeq, rc))
        return fail("cannot read the outbox");
    if (ids != 1 || _id.empty()) {
        why = "wrong schema: the outbox has " + std::string(ids == 1 ? "an empty" : "no single") +
              " id";
        return OpenResult::Damaged;
    }
    if (lastSeq >= kLastSeq) {
        why = "its sequence numbers are used up (" + std::to_string(lastSeq) + ")";
        return OpenResult::Damaged;
    }
    std::string mode;
    if (!sqlite::QueryText(_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail("cannot switch to the write-ahead log");
    if (mode != "wal")
        _log.Warn("analytics outbox: {} runs in journal mode {} (write-ahead log unavailable)",
                  _file.string(), mode);
    if (!sqlite::Exec(_db, "PRAGMA synchronous=NORMAL", rc)) return fail("cannot set up writing");
    return OpenResult::Ok;
}

bool Outbox::CountQueued(int& rc) {
    int64_t queued = 0;
    // The sender starts just below the oldest queued record.
    if (!sqlite::QueryInt(_db, "SELECT count(*) FROM outbox WHERE sent_ms IS NULL", queued, rc) ||
        !sqlite::QueryInt(_db,
                          "SELECT coalesce((SELECT min(seq) FROM outbox WHERE sent_ms IS NULL) - 1,"
                          " (SELECT max(seq) FROM outbox), 0)",
                          _cursor, rc))
        return false;
    _queued.store(queued);
    return true;
}

void Outbox::RetryOpen() {
    const auto now = std::chrono::steady_clock::now();
    if (now < _nextOpen) return;
    std::string why;
    const OpenResult result = TryOpen(why);
    if (result == OpenResult::Ok) {
        const size_t waited = _unsaved.size();
        std::lock_guard lock(_writeMutex);
        if (WriteUnsavedAnd(nullptr, why)) {
            _unsaved.clear();
            _log.Info("analytics outbox: {} is free again; the {} reports that waited are in it",
                      _file.string(), waited);
        }
        return;
    }
    Close();
    if (result == OpenResult::Locked) {
        _openPause = std::min(_openPause * 2, kLongestReopen);
        _nextOpen = now + _openPause;
        return;
    }
    // Changed while it was held (damaged, out of reach): as at a start.
    OnOpenFailed(result, why);
}

bool Outbox::OpenSenderConnection(std::string& why) {
    int rc = sqlite3_open_v2(_file.c_str(), &_senderDb, SQLITE_OPEN_READWRITE, _vfs);
    const bool ok =
        rc == SQLITE_OK && (sqlite3_busy_timeout(_senderDb, kSenderBusyTimeoutMs), true) &&
        sqlite::Exec(_senderDb, "PRAGMA synchronous=NORMAL", rc) &&
        sqlite::Exec(_senderDb, "PRAGMA wal_autocheckpoint=0", rc) &&
        (rc = sqlite3_prepare_v3(_senderDb, kSelectQueued, -1, SQLITE_PREPARE_PERSISTENT,
                                 &_selectQueued, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v3(_senderDb, kMarkSent, -1, SQLITE_PREPARE_PERSISTENT, &_markSent,
                                 nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v3(_senderDb, kPrune, -1, SQLITE_PREPARE_PERSISTENT, &_prune,
                                 nullptr)) == SQLITE_OK;
    // After each of the sender's commits: how many pages the log holds now.
    if (ok)
        sqlite3_wal_hook(
            _senderDb,
            [](void* self, sqlite3*, const char*, int pages) {
                static_cast<Outbox*>(self)->_logPages = pages;
                return SQLITE_OK;
            },
            this);
    if (!ok) {
        why = "cannot open the sender's connection: " + sqlite::ErrorText(_senderDb, rc);
        CloseSender();
    }
    return ok;
}

bool Outbox::MakeDurable(std::string& why) {
    // Everything written before the sync is on the disk with it, whichever
    // connection wrote it: the log holds the records, the file what was folded in.
    for (const int which : {SQLITE_FCNTL_JOURNAL_POINTER, SQLITE_FCNTL_FILE_POINTER}) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(_senderDb, "main", which, &file) != SQLITE_OK || !file ||
            !file->pMethods)
            continue;
        if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); rc != SQLITE_OK) {
            why = "cannot make the reports durable before sending them: " +
                  std::string(sqlite3_errstr(rc));
            return false;
        }
    }
    // The log is made afresh each session, so its name in the folder is new too.
    // A file-system layer of its own (tests) stands for the whole disk.
    if (!_folderSynced && !_vfs) {
        const int folder = ::open(_file.parent_path().empty() ? "." : _file.parent_path().c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            _folderSynced = ::fsync(folder) == 0;
            ::close(folder);
        }
    }
    return true;
}

void Outbox::CloseSender() {
    for (sqlite3_stmt** stmt : {&_selectQueued, &_markSent, &_prune}) Finalize(*stmt);
    if (_senderDb) sqlite3_close_v2(_senderDb);
    _senderDb = nullptr;
}

void Outbox::Close() {
    CloseSender();
    for (sqlite3_stmt** stmt : {&_insert, &_begin, &_commit, &_rollback}) Finalize(*stmt);
    // The last connection to close folds the log back into the file.
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// [SECTION] Appending

bool Outbox::WriteRow(const Call& call) {
    sqlite3_bind_int64(_insert, 1, call.createdMs);
    sqlite3_bind_int(_insert, 2, call.level);
    sqlite3_bind_text(_insert, 3, call.event.data(), static_cast<int>(call.event.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(_insert, 4, call.fields.data(), static_cast<int>(call.fields.size()),
                      SQLITE_STATIC);
    return sqlite::StepAndReset(_insert) == SQLITE_DONE;
}

bool Outbox::WriteUnsavedAnd(const Call* call, std::string& why) {
    bool ok;
    if (_unsaved.empty()) {
        // Autocommit: the insert is its own transaction.
        ok = !call || WriteRow(*call);
    } else {
        // Records that failed earlier go in first, in the order of the calls.
        ok = sqlite::StepAndReset(_begin) == SQLITE_DONE;
        for (const Pending& u : _unsaved)
            ok = ok && WriteRow({u.createdMs, u.level, u.event, u.fields});
        ok = ok && (!call || WriteRow(*call)) && sqlite::StepAndReset(_commit) == SQLITE_DONE;
        if (!ok && !sqlite3_get_autocommit(_db)) sqlite::StepAndReset(_rollback);
    }
    if (!ok) {
        why = sqlite3_errmsg(_db);
        return false;
    }
    _queued.fetch_add(static_cast<int64_t>(_unsaved.size()) + (call ? 1 : 0),
                      std::memory_order_relaxed);
    return true;
}

void Outbox::Append(int64_t createdMs, int level, std::string_view event, std::string_view fields) {
    // Copied only when it has to wait: stored at once, the record is the call's own text.
    const Call call{createdMs, level, event, fields};
    auto waiting = [&] {
        return Pending{createdMs, level, std::string(event), std::string(fields)};
    };
    switch (_mode.load(std::memory_order_relaxed)) {
        case Mode::Memory: {
            std::lock_guard lock(_memoryMutex);
            _memory.push_back(
                {++_memorySeq, createdMs, level, std::string(event), std::string(fields), 0});
            _queued.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        case Mode::Waiting:
            _unsaved.push_back(waiting());
            return RetryOpen();
        case Mode::File:
            break;
    }

    bool ok;
    bool locked = false;
    std::string why;
    {
        std::lock_guard lock(_writeMutex);
        ok = WriteUnsavedAnd(&call, why);
        locked = !ok && sqlite::IsBusyCode(sqlite3_extended_errcode(_db));
    }
    if (ok) {
        _unsaved.clear();
        if (_writeFailureLogged)
            _log.Info("analytics outbox: storing reports in {} works again", _file.string());
        _writeFailureLogged = false;
        return;
    }
    _unsaved.push_back(waiting());
    if (_writeFailureLogged) return;
    _writeFailureLogged = true;
    if (locked)
        return _log.Warn(
            "analytics outbox: {} is in use by another program ({}); keeping reports in memory "
            "and storing them with the next one",
            _file.string(), why);
    _log.Error(
        "analytics outbox: cannot store a report in {} ({}); keeping it in memory and retrying "
        "with the next one",
        _file.string(), why);
}

// [SECTION] Sending

bool Outbox::ReadQueued(int limit, std::vector<OutboxRecord>& out, std::string& why) {
    out.clear();
    switch (_mode.load(std::memory_order_acquire)) {
        case Mode::Waiting:
            return true;  // nothing to send until the file is ours again
        case Mode::Memory: {
            std::lock_guard lock(_memoryMutex);
            for (size_t i = 0; i < _memory.size() && static_cast<int>(i) < limit; ++i)
                out.push_back(_memory[i]);
            return true;
        }
        case Mode::File:
            break;
    }
    if (!_senderDb && !OpenSenderConnection(why)) return false;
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
    if (rc != SQLITE_DONE) return false;
    // A receiver may keep what it is given for good: so must the outbox, or a
    // power cut would hand the same numbers to other records.
    if (!out.empty() && out.back().seq > _durableUpTo) {
        if (!MakeDurable(why)) {
            out.clear();
            return false;
        }
        _durableUpTo = out.back().seq;
    }
    return true;
}

bool Outbox::MarkSent(const std::vector<OutboxRecord>& batch, int64_t sentMs, std::string& why) {
    if (batch.empty()) return true;
    if (_mode.load(std::memory_order_acquire) == Mode::Memory) {
        std::lock_guard lock(_memoryMutex);
        for (size_t i = 0; i < batch.size() && !_memory.empty(); ++i) _memory.pop_front();
        _queued.fetch_sub(static_cast<int64_t>(batch.size()), std::memory_order_relaxed);
        return true;
    }
    if (!_senderDb) return true;  // nothing was read from the file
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
    // A log folded back whole is started over by the next write, which syncs
    // its header on whichever thread writes next: the game's, inside a frame.
    // So it is folded once it has grown, not after every batch.
    if (_logPages < kFoldLogPages) return;
    // Passive: runs beside the game's writes, never waits for them.
    sqlite3_wal_checkpoint_v2(_senderDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace Brindle::QuillSDK
