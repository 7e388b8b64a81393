#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/sqlite_file.h"
#include "engine/prefs/sqlite_memory.h"

namespace engine {

// [SECTION] SQLite helpers

namespace {

using sqlite::ErrorText;
using sqlite::Exec;
using sqlite::FileUri;
using sqlite::IsDamageCode;
using sqlite::QueryInt;
using sqlite::QueryText;
using sqlite::Statement;
using sqlite::StepAndReset;

// Marks the file as ours ("TdyP"), so a stray database under our name is told apart.
constexpr int kApplicationId = 0x54647950;
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSchema =
    "CREATE TABLE prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value NOT NULL CHECK (typeof(value) = CASE type WHEN 'int' THEN 'integer' ELSE 'real' END)"
    ") WITHOUT ROWID";

// A write-ahead log longer than this (a few hundred saves) is folded into the
// file when the game starts.
constexpr uintmax_t kFoldLogBytes = 1u << 20;

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";

// Why the disk refused, in the player's words where the code says enough: a
// full disk or a lock is a passing state the player can act on, not damage.
std::string Reason(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL || (db && sqlite3_system_errno(db) == ENOSPC))
        return "the disk is full";
    if (sqlite::IsBusyCode(rc)) return "another program has the file locked";
    return ErrorText(db, rc);
}

// A refusal that passes: tried again later rather than given up for the session.
bool IsPassing(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    return sqlite::IsBusyCode(rc) || primary == SQLITE_FULL ||
           (db && sqlite3_system_errno(db) == ENOSPC);
}

// No file yet, or the empty one a kill right after creating it leaves.
bool IsFresh(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (status.type() != std::filesystem::file_type::regular) return false;
    return std::filesystem::file_size(file, ec) == 0 && !ec &&
           !std::filesystem::exists(file.string() + "-wal", ec);
}

// The schema of a new file, in one transaction, so a crash leaves an empty
// file, not half a schema. The write-ahead log first: its mode is in the file's header.
bool CreateSchema(sqlite3* db, int& rc) {
    std::string mode;
    const bool created =
        QueryText(db, "PRAGMA journal_mode=WAL", mode, rc) && Exec(db, "BEGIN IMMEDIATE", rc) &&
        Exec(db, kCreateSchema, rc) &&
        Exec(db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), rc) &&
        Exec(db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), rc) &&
        Exec(db, "COMMIT", rc);
    if (!created && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return created;
}

// Syncs the write-ahead log as it stands, through the connection's own
// handle of it: every save in it is then safe from a power cut.
bool SyncLog(sqlite3* db, std::string& why) {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
        !log->pMethods) {
        why = "the write-ahead log is not open";
        return false;
    }
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) why = Reason(nullptr, rc);
    return rc == SQLITE_OK;
}

// Folds the write-ahead log into the file, syncing the log and then the file
// (the connection's synchronous setting must ask for syncs). `empty` also
// empties the log and syncs that, so the next save starts a log with no older
// frames a power cut could bring back; another reader makes it wait for later.
bool FoldLog(sqlite3* db, bool empty, std::string& why) {
    int logFrames = -1, folded = -1;
    const int rc = sqlite3_wal_checkpoint_v2(
        db, "main", empty ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, &logFrames,
        &folded);
    if (rc != SQLITE_OK) {
        why = Reason(db, rc);
        return false;
    }
    // A reader kept part of it from being folded in: the log is synced as it stands.
    return (!empty && folded >= logFrames) || SyncLog(db, why);
}

// The game thread's connection set up for saving: a commit syncs nothing and
// the log is never folded during play (see TryOpen); and the statements a
// save steps, prepared once so that no save prepares one.
bool ConfigureForSaving(sqlite3* db, int& rc) {
    return Exec(db, "PRAGMA synchronous=NORMAL", rc) && Exec(db, "PRAGMA wal_autocheckpoint=0", rc);
}

bool PrepareSaves(sqlite3* db, Prefs::SavingStatements& statements, int& rc) {
    return (rc = sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &statements.begin, nullptr)) ==
               SQLITE_OK &&
           (rc = sqlite3_prepare_v2(db, "COMMIT", -1, &statements.commit, nullptr)) == SQLITE_OK &&
           (rc = sqlite3_prepare_v2(db, "ROLLBACK", -1, &statements.rollback, nullptr)) ==
               SQLITE_OK &&
           (rc = sqlite3_prepare_v2(
                db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1,
                &statements.upsert, nullptr)) == SQLITE_OK &&
           (rc = sqlite3_prepare_v2(db, "PRAGMA synchronous=OFF", -1, &statements.unsynced,
                                    nullptr)) == SQLITE_OK &&
           (rc = sqlite3_prepare_v2(db, "PRAGMA synchronous=NORMAL", -1, &statements.normal,
                                    nullptr)) == SQLITE_OK;
}

void FinalizeAll(Prefs::SavingStatements& statements) {
    for (sqlite3_stmt** stmt : {&statements.begin, &statements.commit, &statements.rollback,
                                &statements.upsert, &statements.unsynced, &statements.normal}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

}  // namespace

// [SECTION] Syncing on a thread of its own

// A connection of its own on a thread of its own: it makes a fresh file, then
// syncs the write-ahead log after each save the game thread reports, at once
// (saves made meanwhile join the next sync). It never folds the log into the
// file: the writer that next started the log over would have to sync the new
// header itself, on the game thread. Closing folds it, and so does a start
// that finds it long (killed sessions never closed). A sync the disk refuses is tried again after a
// pause, 0.25 s doubling up to 8 s, like a refused set. Nothing here logs: the game thread tells
// the log (and so the trace) between frames.
class Prefs::DiskSync {
public:
    DiskSync(const std::filesystem::path& file, const char* vfs, bool create)
        : _file(file), _vfs(vfs), _create(create), _thread([this] { Run(); }) {}
    ~DiskSync() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
        if (_db) sqlite3_close_v2(_db);
        FinalizeAll(_gameStatements);
        if (_gameDb) sqlite3_close_v2(_gameDb);
    }
    DiskSync(const DiskSync&) = delete;
    DiskSync& operator=(const DiskSync&) = delete;

    // The game thread: `count` saves have reached the operating system.
    void Saved(uint64_t count) {
        {
            std::lock_guard lock(_mutex);
            _saved = count;
        }
        _wake.notify_one();
    }
    uint64_t Durable() const { return _durable.load(); }

    bool CreationDone() const { return _ready.load(); }
    // Waits until the thread has its connection (a fresh file made): Ok, or why not.
    OpenResult WaitReady(std::string& why) {
        std::unique_lock lock(_mutex);
        _changed.wait(lock, [&] { return _ready.load(); });
        why = _openWhy;
        return _openResult;
    }

    // Once ready: the game thread's connection to the fresh file, opened and
    // prepared here too so that taking it costs the frame nothing; false when
    // there is none (the game thread then opens its own).
    bool TakeGameConnection(sqlite3*& db, SavingStatements& statements) {
        std::lock_guard lock(_mutex);
        if (!_gameDb) return false;
        db = std::exchange(_gameDb, nullptr);
        statements = std::exchange(_gameStatements, {});
        return true;
    }

    // Waits until the first `count` saves are synced; false once a sync fails meanwhile.
    bool WaitDurable(uint64_t count) {
        std::unique_lock lock(_mutex);
        const uint64_t failuresBefore = _failures;
        _changed.wait(lock, [&] {
            return _durable.load() >= count || _failures > failuresBefore ||
                   (_ready && _openResult != OpenResult::Ok);
        });
        return _durable.load() >= count;
    }

    // A failure to sync not yet told (once for each run of failures).
    bool TakeUntoldFailure(std::string& why) {
        if (!_untold.load()) return false;  // asked every frame: no lock for the usual answer
        std::lock_guard lock(_mutex);
        if (!_untold) return false;
        _untold = false;
        why = _failureWhy;
        return true;
    }

private:
    void Run() {
        std::string why;
        const OpenResult result = OpenConnection(why);
        if (result == OpenResult::Ok && _made) OpenGameConnection();
        std::unique_lock lock(_mutex);
        _openResult = result;
        _openWhy = why;
        _ready = true;
        if (result != OpenResult::Ok && !_create) {
            _failing = _untold = true;
            _failureWhy = why;
        }
        _changed.notify_all();
        if (result != OpenResult::Ok) return;
        auto pause = std::chrono::duration<double>(kFirstRetrySeconds);
        std::chrono::steady_clock::time_point retryAt{};
        for (;;) {
            if (_stop) return;
            const bool due = std::chrono::steady_clock::now() >= retryAt;
            if (_saved <= _durable.load() || !due) {
                // Asleep until a save comes (or the end), or until the retry is due.
                if (due) {
                    _wake.wait(lock);
                } else {
                    _wake.wait_until(lock, retryAt);
                }
                continue;
            }
            const uint64_t target = _saved;
            lock.unlock();
            const bool synced = SyncLog(_db, why) && SyncFolderOnce(why);
            lock.lock();
            if (synced) {
                _durable = target;
                _failing = false;
                pause = std::chrono::duration<double>(kFirstRetrySeconds);
                retryAt = {};
            } else {
                ++_failures;
                if (!_failing) {
                    _failing = _untold = true;
                    _failureWhy = why;
                }
                retryAt = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause);
                pause = std::min(pause * 2.0, std::chrono::duration<double>(kLongestRetrySeconds));
            }
            _changed.notify_all();
        }
    }

    // The log's name in its folder is synced once too, or a power cut could
    // take the whole file back with it.
    bool SyncFolderOnce(std::string& why) {
        if (_folderSynced) return true;
        const int fd = ::open(_file.parent_path().empty() ? "." : _file.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (!synced) why = std::string("cannot sync the folder: ") + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        _folderSynced = synced;
        return synced;
    }

    OpenResult OpenConnection(std::string& why) {
        const int flags = SQLITE_OPEN_READWRITE | (_create ? SQLITE_OPEN_CREATE : 0);
        int rc = sqlite3_open_v2(_file.c_str(), &_db, flags, _vfs);
        auto fail = [&](const char* what) {
            why = std::string(what) + ": " + Reason(_db, rc);
            const OpenResult r = IsDamageCode(rc)     ? OpenResult::Damaged
                                 : IsPassing(_db, rc) ? OpenResult::Refused
                                                      : OpenResult::Unusable;
            sqlite3_close_v2(_db);
            _db = nullptr;
            return r;
        };
        if (rc != SQLITE_OK) return fail("cannot open it");
        sqlite3_extended_result_codes(_db, 1);
        int64_t objects = 0, applicationId = 0;
        if (!QueryInt(_db, "SELECT count(*) FROM sqlite_master", objects, rc) ||
            !QueryInt(_db, "PRAGMA application_id", applicationId, rc))
            return fail("cannot read the schema");
        // Another copy may have made it meanwhile: then it is not ours to make.
        if (_create && objects == 0 && applicationId == 0) {
            if (!CreateSchema(_db, rc)) return fail("cannot create the prefs table");
            _made = true;
        }
        if (!Exec(_db, "PRAGMA synchronous=FULL", rc)) return fail("cannot set synchronous writes");
        return OpenResult::Ok;
    }

    // As Prefs::TryOpen leaves it, without its checks and with nothing to load:
    // the file was just made here (one another copy made is opened by the game thread).
    void OpenGameConnection() {
        sqlite3* db = nullptr;
        SavingStatements statements;
        int rc = sqlite3_open_v2(_file.c_str(), &db, SQLITE_OPEN_READWRITE, _vfs);
        std::string mode;
        const bool ok = rc == SQLITE_OK && (sqlite3_extended_result_codes(db, 1), true) &&
                        (sqlite3_busy_timeout(db, 0), true) &&
                        QueryText(db, "PRAGMA journal_mode=WAL", mode, rc) && mode == "wal" &&
                        ConfigureForSaving(db, rc) && PrepareSaves(db, statements, rc);
        if (!ok) {
            FinalizeAll(statements);
            sqlite3_close_v2(db);
            return;
        }
        std::lock_guard lock(_mutex);
        _gameDb = db;
        _gameStatements = statements;
    }

    const std::filesystem::path _file;
    const char* _vfs;
    const bool _create;
    bool _made = false;          // the schema was made here, not by another copy
    sqlite3* _db = nullptr;      // the thread's own; closed once it has ended
    sqlite3* _gameDb = nullptr;  // made for the game thread, until it takes it
    SavingStatements _gameStatements;
    std::mutex _mutex;
    std::condition_variable _wake;     // a save to sync, or the end
    std::condition_variable _changed;  // ready, synced, or failed
    std::atomic<bool> _ready{false};
    OpenResult _openResult = OpenResult::Unusable;
    std::string _openWhy;
    uint64_t _saved = 0;
    std::atomic<uint64_t> _durable{0};
    uint64_t _failures = 0;
    bool _failing = false;
    std::atomic<bool> _untold{false};
    std::string _failureWhy;
    bool _stop = false;
    bool _folderSynced = false;
    std::thread _thread;  // last: it starts once everything above is made
};

// [SECTION] Opening

Prefs::Prefs(Log& log, Trace& trace, const std::filesystem::path& file, const char* vfs)
    : _log(log), _trace(trace), _file(file), _logFile(file.string() + "-wal"), _vfs(vfs) {
    sqlite::InstallRecycledMemory();
    _spareEntries.reserve(kSpareEntries);
    for (size_t i = 0; i < kSpareEntries; ++i) {
        Values made;
        made.emplace(std::string(kSpareKeyBytes, ' '), Value{});
        _spareEntries.push_back(made.extract(made.begin()));
    }
    Open();
}

Prefs::KeyList::KeyList() {
    _keys.resize(kSpareEntries);
    for (std::string& key : _keys) key.reserve(kSpareKeyBytes);
}

bool Prefs::KeyList::Contains(std::string_view key) const {
    return std::find(begin(), end(), key) != end();
}

void Prefs::KeyList::Add(std::string_view key) {
    if (_count == _keys.size()) {
        _keys.emplace_back(key);
    } else {
        _keys[_count].assign(key);
    }
    ++_count;
}

Prefs::~Prefs() {
    FinishOpening();
    if (Saving() && !_waiting.empty() && !SaveNow(kCloseWaitMilliseconds)) {
        // The last chance is gone: say exactly what the next start will not find.
        std::string lost;
        for (const std::string& key : _waiting) {
            const Value& v = _values.find(key)->second;
            if (!lost.empty()) lost += ", ";
            lost += "\"" + key + "\" = " +
                    (v.type == Type::Int ? std::to_string(v.intValue)
                                         : fmt::format("{}", v.floatValue));
        }
        _log.Error("prefs: closing without saving {} to {} ({}); the next start will not have {}",
                   lost, _file.string(), _lastError, _waiting.size() == 1 ? "it" : "them");
    }
    _sync.reset();
    if (_db) {
        // Closing may wait for the disk: whatever the thread had not synced yet is synced here.
        int rc = 0;
        std::string why;
        if (!Exec(_db, "PRAGMA synchronous=FULL", rc) || !FoldLog(_db, false, why))
            _log.Warn(
                "prefs: cannot sync {} on closing ({}); a power cut now may lose the last "
                "changes",
                _file.string(), why.empty() ? Reason(_db, rc) : why);
    }
    Close();
}

void Prefs::Open() {
    // A fresh file's schema and write-ahead log cost several syncs: they are
    // made on the prefs' thread while the game goes on starting. Nothing can
    // be read from a file that is not there, so reads need not wait for it.
    if (IsFresh(_file)) {
        StartSync(true);
        return;
    }
    OpenExisting();
}

bool Prefs::FinishOpening() {
    if (!_creating) return true;
    _creating = false;
    std::string why;
    const OpenResult made = _sync->WaitReady(why);
    if (made == OpenResult::Ok) {
        if (_sync->TakeGameConnection(_db, _statements)) {
            _headerUnsynced = false;
            return true;
        }
        OpenExisting();
        return _db != nullptr;
    }
    _sync.reset();
    if (made == OpenResult::Refused) {
        _openRefused = true;
        _log.Error(
            "prefs: cannot make {} yet ({}); playing with defaults and saving once it can be made",
            _file.string(), why);
        return false;
    }
    // Not damage: a file that is not there cannot be damaged. The folder is out of reach.
    _log.Error(
        "prefs: cannot open {} for writing ({}); keeping preferences in memory only, nothing "
        "will be saved this session",
        _file.string(), why);
    return false;
}

void Prefs::OpenExisting() {
    std::string why;
    const OpenResult result = TryOpen(why);
    if (result == OpenResult::Ok) {
        if (!_sync) StartSync(false);
        return;
    }
    Close();
    _values.clear();

    if (result == OpenResult::Damaged) {
        std::filesystem::path movedTo;
        std::string moveWhy;
        if (!MoveAside(movedTo, moveWhy)) {
            // Never write over a file we could not keep: play on in memory.
            _log.Error(
                "prefs: {} is damaged ({}) and cannot be moved aside ({}); playing with defaults, "
                "nothing will be saved this session",
                _file.string(), why, moveWhy);
            return;
        }
        _log.Error(
            "prefs: {} is damaged ({}); moved it to {} and started a fresh file with defaults",
            _file.string(), why, movedTo.string());
        StartSync(true);
        return;
    }

    // Not damaged, only out of reach for writing (a read-only folder, a locked
    // file, a full disk): the file stays as it is, and whatever it holds is
    // still worth playing with.
    LoadReadOnlyCopy();
    if (result == OpenResult::Refused) {
        // A passing state: the start does not wait for it, and saving resumes once it is over.
        _openRefused = true;
        _log.Error(
            "prefs: cannot open {} for saving yet ({}); playing with the {} saved values it "
            "holds, and saving once it can be opened",
            _file.string(), why, _values.size());
        return;
    }
    _log.Error(
        "prefs: cannot open {} for writing ({}); keeping preferences in memory only ({} saved "
        "values read), nothing will be saved this session",
        _file.string(), why, _values.size());
}

// The file refused to open at start: try again. What it holds now comes in,
// except the keys set since, whose values are the game's latest.
void Prefs::RetryOpen() {
    std::map<std::string, Value, std::less<>> mine;
    for (const std::string& key : _waiting) mine.emplace(key, _values.find(key)->second);
    std::string why;
    const OpenResult result = TryOpen(why);
    if (result == OpenResult::Refused || result == OpenResult::Unusable) {
        Close();
        _lastError = why;
        for (auto& [key, value] : mine) _values[key] = value;
        return;
    }
    _openRefused = false;
    if (result == OpenResult::Damaged) {
        // Damaged while another program held it: as at a start, moved aside,
        // and the game's own values are saved into a fresh file.
        Close();
        _values.clear();
        OpenExisting();
        FinishOpening();
    }
    for (auto& [key, value] : mine) _values[key] = value;
    if (_db) {
        if (!_sync) StartSync(false);
        _log.Info("prefs: {} is open for saving again", _file.string());
    }
}
Prefs::OpenResult Prefs::TryOpen(std::string& why) {
    int rc = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, _vfs);
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + Reason(_db, rc);
        if (IsDamageCode(rc)) return OpenResult::Damaged;
        return IsPassing(_db, rc) ? OpenResult::Refused : OpenResult::Unusable;
    };
    if (rc != SQLITE_OK) return fail("cannot open it");
    sqlite3_extended_result_codes(_db, 1);
    // Another program may hold the file: the start does not wait for it (the
    // file is tried again between frames), and neither does a set.
    sqlite3_busy_timeout(_db, 0);
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Unusable;
    }

    // Nothing is written before the file is known to be ours and whole: a
    // damaged file is moved aside exactly as it was found.
    std::string integrity;
    if (!QueryText(_db, "PRAGMA integrity_check", integrity, rc)) return fail("cannot read it");
    if (integrity != "ok") {
        why = "integrity check failed: " + integrity;
        return OpenResult::Damaged;
    }

    int64_t applicationId = 0;
    int64_t version = 0;
    int64_t objects = 0;
    if (!QueryInt(_db, "PRAGMA application_id", applicationId, rc) ||
        !QueryInt(_db, "PRAGMA user_version", version, rc) ||
        !QueryInt(_db, "SELECT count(*) FROM sqlite_master", objects, rc))
        return fail("cannot read the schema");

    const bool fresh = applicationId == 0 && version == 0 && objects == 0;
    if (!fresh && applicationId != kApplicationId) {
        why = "wrong schema: not a prefs file of this game (application id " +
              std::to_string(applicationId) + ")";
        return OpenResult::Damaged;
    }
    if (!fresh && version != kSchemaVersion) {
        why = "wrong schema: version " + std::to_string(version) + ", this game reads version " +
              std::to_string(kSchemaVersion);
        return OpenResult::Damaged;
    }
    if (!fresh) {
        if (const OpenResult r = LoadAll(why); r != OpenResult::Ok) return r;
    }

    // Write-ahead log: a commit is one append to the log, which a kill cannot
    // undo once it has returned. This connection syncs no commit (synchronous
    // NORMAL) and never folds the log back during play (no automatic
    // checkpoint); the prefs' thread syncs the log with a connection of its
    // own, so no frame waits for the disk. NORMAL still syncs the log's header
    // when it starts over after a fold, which keeps a power cut from replaying
    // older frames; an empty log has none, so its first header is not synced
    // here (see WriteWaiting). Sessions that were killed never folded their
    // log: a long one is folded now, before play, and its emptying synced.
    std::string mode;
    if (!QueryText(_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail("cannot switch to the write-ahead log");
    if (mode != "wal")
        _log.Warn("prefs: {} runs in journal mode {} (write-ahead log unavailable)", _file.string(),
                  mode);
    if (fresh && !CreateSchema(_db, rc)) return fail("cannot create the prefs table");
    std::error_code ec;
    if (std::filesystem::file_size(_logFile, ec) > kFoldLogBytes && !ec) {
        std::string foldWhy;
        if (Exec(_db, "PRAGMA synchronous=FULL", rc)) FoldLog(_db, true, foldWhy);
    }
    if (!ConfigureForSaving(_db, rc)) return fail("cannot set how writes reach the disk");
    _headerUnsynced = false;
    if (!PrepareSaves(_db, _statements, rc)) return fail("wrong schema");
    return OpenResult::Ok;
}

Prefs::OpenResult Prefs::LoadAll(std::string& why) {
    Statement select(_db, "SELECT key, type, value FROM prefs");
    if (!select.Prepared()) {
        const int rc = select.PrepareCode();
        why = "wrong schema: " + ErrorText(_db, rc);
        return IsDamageCode(rc) || (rc & 0xff) == SQLITE_ERROR ? OpenResult::Damaged
                                                               : OpenResult::Unusable;
    }
    int rc;
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.Get();
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT ||
            sqlite3_column_type(row, 1) != SQLITE_TEXT) {
            why = "wrong schema: a row without a text key and type";
            return OpenResult::Damaged;
        }
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(row, 0)));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        const int valueType = sqlite3_column_type(row, 2);
        Value value;
        if (type == kTypeInt && valueType == SQLITE_INTEGER) {
            const sqlite3_int64 n = sqlite3_column_int64(row, 2);
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
                why = "key \"" + key + "\" holds an int outside 32 bits";
                return OpenResult::Damaged;
            }
            value.type = Type::Int;
            value.intValue = static_cast<int>(n);
        } else if (type == kTypeFloat && valueType == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(row, 2);
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
                why = "key \"" + key + "\" holds a float outside 32 bits";
                return OpenResult::Damaged;
            }
            value.type = Type::Float;
            value.floatValue = static_cast<float>(d);
        } else {
            why = "wrong schema: key \"" + key + "\" has type \"" + type +
                  "\" and a value that does not match it";
            return OpenResult::Damaged;
        }
        _values[std::move(key)] = value;
    }
    if (rc != SQLITE_DONE) {
        why = "cannot read the values: " + ErrorText(_db, rc);
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    return OpenResult::Ok;
}

bool Prefs::MoveAside(std::filesystem::path& movedTo, std::string& why) {
    return sqlite::MoveAside(_file, "damaged", movedTo, why);
}

void Prefs::LoadReadOnlyCopy() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(_file, ec)) return;
    // Read-only but not immutable, so SQLite reads the write-ahead log a crash
    // left beside the file: the progress of the last session is in it.
    if (LoadReadOnly(FileUri(_file) + "?mode=ro")) return;
    // The log cannot be read in place (its index is missing and cannot be
    // made here): read a copy of the pair somewhere writable.
    if (LoadTemporaryCopy()) return;
    // The file alone, without its log.
    if (LoadReadOnly(FileUri(_file) + "?immutable=1") &&
        std::filesystem::file_size(_file.string() + "-wal", ec) > 0 && !ec)
        _log.Warn(
            "prefs: could not read the write-ahead log beside {}; the latest changes may be "
            "missing",
            _file.string());
}

bool Prefs::LoadReadOnly(const std::string& uri) {
    _values.clear();
    int rc = sqlite3_open_v2(uri.c_str(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, _vfs);
    std::string integrity;
    int64_t applicationId = 0;
    int64_t version = 0;
    std::string why;
    const bool ours = rc == SQLITE_OK && QueryText(_db, "PRAGMA quick_check", integrity, rc) &&
                      integrity == "ok" &&
                      QueryInt(_db, "PRAGMA application_id", applicationId, rc) &&
                      QueryInt(_db, "PRAGMA user_version", version, rc) &&
                      applicationId == kApplicationId && version == kSchemaVersion;
    const bool loaded = ours && LoadAll(why) == OpenResult::Ok;
    if (!loaded) _values.clear();
    Close();
    return loaded;
}

bool Prefs::LoadTemporaryCopy() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "tidyrow-prefs-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) return false;
    const std::filesystem::path folder = pattern;
    const std::filesystem::path copy = folder / "prefs.sqlite";
    bool loaded = false;
    std::filesystem::copy_file(_file, copy, ec);
    if (!ec && std::filesystem::exists(_file.string() + "-wal", ec))
        std::filesystem::copy_file(_file.string() + "-wal", copy.string() + "-wal", ec);
    if (!ec) {
        // Writable, so SQLite can fold the log into the copy as it opens it.
        int rc = sqlite3_open_v2(copy.c_str(), &_db, SQLITE_OPEN_READWRITE, _vfs);
        std::string integrity, why;
        int64_t applicationId = 0, version = 0;
        loaded = rc == SQLITE_OK && QueryText(_db, "PRAGMA quick_check", integrity, rc) &&
                 integrity == "ok" && QueryInt(_db, "PRAGMA application_id", applicationId, rc) &&
                 QueryInt(_db, "PRAGMA user_version", version, rc) &&
                 applicationId == kApplicationId && version == kSchemaVersion &&
                 LoadAll(why) == OpenResult::Ok;
        if (!loaded) _values.clear();
        Close();
    }
    std::filesystem::remove_all(folder, ec);
    return loaded;
}

void Prefs::Close() {
    FinalizeAll(_statements);
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
}

// [SECTION] Reading and writing

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    const auto it = _values.find(key);
    return it != _values.end() && it->second.type == Type::Int ? it->second.intValue : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = _values.find(key);
    return it != _values.end() && it->second.type == Type::Float ? it->second.floatValue
                                                                 : defaultValue;
}

bool Prefs::HasKey(std::string_view key) const {
    return _values.find(key) != _values.end();
}

void Prefs::SetInt(std::string_view key, int value) {
    Value v;
    v.type = Type::Int;
    v.intValue = value;
    Set(key, v);
}

void Prefs::SetFloat(std::string_view key, float value) {
    assert(!std::isnan(value) && "Prefs::SetFloat: NaN is not a value that can be saved");
    if (std::isnan(value)) {
        _log.Error("prefs: SetFloat(\"{}\", NaN) ignored: NaN is not a value that can be saved",
                   key);
        return;
    }
    Value v;
    v.type = Type::Float;
    v.floatValue = value;
    Set(key, v);
}

void Prefs::Set(std::string_view key, const Value& value) {
    auto it = _values.find(key);
    if (it != _values.end()) {
        it->second = value;
    } else if (!_spareEntries.empty() && key.size() <= kSpareKeyBytes) {
        Values::node_type entry = std::move(_spareEntries.back());
        _spareEntries.pop_back();
        entry.key().assign(key);
        entry.mapped() = value;
        it = _values.insert(std::move(entry)).position;
    } else {
        it = _values.emplace(std::string(key), value).first;
    }
    // In memory only: nothing is saved, so nothing is traced as saved.
    if (!Saving()) return;
    if (!_waiting.Contains(key)) _waiting.Add(key);
    if (_batchDepth > 0) return;
    // The first set while a fresh file is being made waits for it: a set that
    // returned is one a kill cannot take back.
    FinishOpening();
    WriteWaiting();
}

void Prefs::EndBatch() {
    if (_batchDepth > 0 || _waiting.empty() || !Saving()) return;
    FinishOpening();
    WriteWaiting();
}

void Prefs::RetryDue(double nowSeconds) {
    if (_creating && _sync->CreationDone()) FinishOpening();
    std::string why;
    if (_sync && _sync->TakeUntoldFailure(why))
        _log.Error(
            "prefs: cannot sync {} to the disk ({}); the latest changes survive a crash but not a "
            "power cut until it works again, trying again shortly",
            _file.string(), why);
    if (_waiting.empty() || _batchDepth > 0 || _creating || !Saving()) return;
    if (!_retryScheduled) {
        _retryScheduled = true;
        _nextRetrySeconds = nowSeconds + _retryIntervalSeconds;
        return;
    }
    if (nowSeconds < _nextRetrySeconds) return;
    if (_openRefused) RetryOpen();
    if (_db && WriteWaiting()) return;
    _retryIntervalSeconds = std::min(_retryIntervalSeconds * 2.0, kLongestRetrySeconds);
    _retryScheduled = true;
    _nextRetrySeconds = nowSeconds + _retryIntervalSeconds;
}

bool Prefs::SaveNow(int lockWaitMilliseconds) {
    if (_waiting.empty()) return true;
    if (_batchDepth > 0) return false;
    FinishOpening();
    if (_openRefused) RetryOpen();
    if (!_db) return false;
    sqlite3_busy_timeout(_db, lockWaitMilliseconds);
    const bool saved = WriteWaiting();
    sqlite3_busy_timeout(_db, 0);
    return saved;
}

bool Prefs::WriteWaiting() {
    // One transaction for everything that waits: a batch, or values a passing
    // fault (a full disk, another copy's lock) kept back, so nothing is lost
    // once it clears and a batch never lands in part.
    if (!_db) return false;  // the file refused to open: tried again with it
    // An empty log has no older frames a power cut could bring back: its
    // first header need not be synced on this thread (the prefs' thread syncs it).
    std::error_code ec;
    const bool logIsNew = std::filesystem::file_size(_logFile, ec) == 0 || ec;
    if (logIsNew != _headerUnsynced &&
        StepAndReset(logIsNew ? _statements.unsynced : _statements.normal) == SQLITE_DONE)
        _headerUnsynced = logIsNew;
    bool ok = StepAndReset(_statements.begin) == SQLITE_DONE;
    for (auto it = _waiting.begin(); ok && it != _waiting.end(); ++it)
        ok = WriteRow(*it, _values.find(*it)->second);
    ok = ok && StepAndReset(_statements.commit) == SQLITE_DONE;
    if (ok) {
        ++_savedCount;
        if (_sync) _sync->Saved(_savedCount);
        if (_writeFailureLogged) _log.Info("prefs: saving to {} works again", _file.string());
        _writeFailureLogged = false;
        _retryScheduled = false;
        _retryIntervalSeconds = kFirstRetrySeconds;
        // The operating system has it now: each line below tells QA a value
        // the next start will find after a crash or a kill.
        for (const std::string& key : _waiting) TraceSaved(key, _values.find(key)->second);
        _waiting.Clear();
        return true;
    }
    _lastError = Reason(_db, sqlite3_extended_errcode(_db));
    if (!sqlite3_get_autocommit(_db)) StepAndReset(_statements.rollback);
    if (!_writeFailureLogged) {
        _log.Error(
            "prefs: cannot save \"{}\" to {} ({}); keeping it in memory and trying again shortly",
            _waiting.back(), _file.string(), _lastError);
        _writeFailureLogged = true;
    }
    return false;
}

bool Prefs::IsPersistent() {
    FinishOpening();
    return _db != nullptr || _openRefused;
}

uint64_t Prefs::DurableCount() const {
    return _sync ? std::min(_sync->Durable(), _savedCount) : 0;
}

bool Prefs::WaitUntilDurable() {
    FinishOpening();
    if (!_sync) return _savedCount == 0;
    return _sync->WaitDurable(_savedCount);
}

void Prefs::StartSync(bool create) {
    _sync.reset();
    _sync = std::make_unique<DiskSync>(_file, _vfs, create);
    _creating = create;
    if (_savedCount > 0) _sync->Saved(_savedCount);
}

void Prefs::TraceSaved(const std::string& key, const Value& value) {
    if (!_trace.Active()) return;
    if (value.type == Type::Int) {
        _trace.Record("pref", {{"key", key}, {"type", kTypeInt}, {"value", value.intValue}});
    } else {
        _trace.Record(
            "pref", {{"key", key}, {"type", kTypeFloat}, {"value", TraceNumber(value.floatValue)}});
    }
}

bool Prefs::WriteRow(const std::string& key, const Value& value) {
    sqlite3_bind_text(_statements.upsert, 1, key.data(), static_cast<int>(key.size()),
                      SQLITE_STATIC);
    if (value.type == Type::Int) {
        sqlite3_bind_text(_statements.upsert, 2, kTypeInt, -1, SQLITE_STATIC);
        sqlite3_bind_int64(_statements.upsert, 3, value.intValue);
    } else {
        sqlite3_bind_text(_statements.upsert, 2, kTypeFloat, -1, SQLITE_STATIC);
        sqlite3_bind_double(_statements.upsert, 3, static_cast<double>(value.floatValue));
    }
    return StepAndReset(_statements.upsert) == SQLITE_DONE;
}

}  // namespace engine
