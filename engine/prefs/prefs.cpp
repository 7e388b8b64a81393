#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/prefs/sqlite_file.h"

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

constexpr const char* kTypeInt = "int";
constexpr const char* kTypeFloat = "float";

}  // namespace

// [SECTION] Opening

Prefs::Prefs(Log& log, Trace& trace, const std::filesystem::path& file, const char* vfs)
    : _log(log), _trace(trace), _file(file), _vfs(vfs) {
    Open();
}

Prefs::~Prefs() {
    if (_db && !_waiting.empty() && !SaveNow(kCloseWaitMilliseconds)) {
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
    Close();
}

void Prefs::Open() {
    std::string why;
    const OpenResult result = TryOpen(why);
    if (result == OpenResult::Ok) return;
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
        if (TryOpen(why) == OpenResult::Ok) return;
        Close();
        _values.clear();
        _log.Error(
            "prefs: cannot create a fresh {} ({}); keeping preferences in memory only, nothing "
            "will be "
            "saved this session",
            _file.string(), why);
        return;
    }

    // Not damaged, only out of reach for writing (a read-only folder, a locked
    // file): the file stays as it is, and whatever it holds is still worth playing with.
    LoadReadOnlyCopy();
    _log.Error(
        "prefs: cannot open {} for writing ({}); keeping preferences in memory only ({} saved "
        "values "
        "read), nothing will be saved this session",
        _file.string(), why, _values.size());
}

Prefs::OpenResult Prefs::TryOpen(std::string& why) {
    int rc = sqlite3_open_v2(_file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, _vfs);
    if (rc != SQLITE_OK) {
        why = ErrorText(_db, rc);
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    }
    sqlite3_extended_result_codes(_db, 1);
    // Another copy of the game may hold the file for a moment; opening may wait
    // for it (no frame runs yet), sets during play never do.
    sqlite3_busy_timeout(_db, kOpenWaitMilliseconds);
    if (sqlite3_db_readonly(_db, "main") == 1) {
        why = "the file is read-only";
        return OpenResult::Unusable;
    }
    auto fail = [&](const char* what) {
        why = std::string(what) + ": " + ErrorText(_db, rc);
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unusable;
    };

    // Nothing is written before the file is known to be ours and whole: a
    // damaged file is moved aside exactly as it was found.
    std::string integrity;
    if (!QueryText(_db, "PRAGMA integrity_check", integrity, rc))
        return fail("integrity check failed");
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

    // Write-ahead log: a commit is one append and one sync of the log, where a
    // rollback journal needs at least two syncs, so a set costs less on phone
    // storage. With synchronous FULL the log is synced at every commit, so a set
    // is durable once SetInt/SetFloat returns; closing folds the log back in.
    std::string mode;
    if (!QueryText(_db, "PRAGMA journal_mode=WAL", mode, rc))
        return fail("cannot switch to the write-ahead log");
    if (mode != "wal")
        _log.Warn("prefs: {} runs in journal mode {} (write-ahead log unavailable)", _file.string(),
                  mode);
    if (!Exec(_db, "PRAGMA synchronous=FULL", rc)) return fail("cannot set synchronous writes");

    if (fresh) {
        // A new (or empty) file. One transaction, so a crash here leaves an empty file, not half a
        // schema.
        const bool created =
            Exec(_db, "BEGIN IMMEDIATE", rc) && Exec(_db, kCreateSchema, rc) &&
            Exec(_db, ("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str(), rc) &&
            Exec(_db, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(), rc) &&
            Exec(_db, "COMMIT", rc);
        if (!created) {
            const OpenResult r = fail("cannot create the prefs table");
            sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return r;
        }
    }

    const bool prepared =
        (rc = sqlite3_prepare_v2(_db, "BEGIN IMMEDIATE", -1, &_begin, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v2(_db, "COMMIT", -1, &_commit, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v2(_db, "ROLLBACK", -1, &_rollback, nullptr)) == SQLITE_OK &&
        (rc = sqlite3_prepare_v2(
             _db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)", -1,
             &_upsert, nullptr)) == SQLITE_OK;
    if (!prepared) return fail("wrong schema");
    sqlite3_busy_timeout(_db, 0);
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
    for (sqlite3_stmt** stmt : {&_begin, &_commit, &_rollback, &_upsert}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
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
    if (it == _values.end()) {
        it = _values.emplace(std::string(key), value).first;
    } else {
        it->second = value;
    }
    // In memory only: nothing is saved, so nothing is traced as saved.
    if (!_db) return;
    if (std::find(_waiting.begin(), _waiting.end(), it->first) == _waiting.end())
        _waiting.push_back(it->first);
    if (_batchDepth > 0) return;
    WriteWaiting();
}

void Prefs::Batch(const std::function<void()>& sets) {
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    {
        const Depth inBatch(_batchDepth);
        sets();
    }
    if (_batchDepth == 0 && _db && !_waiting.empty()) WriteWaiting();
}

void Prefs::RetryDue(double nowSeconds) {
    if (_waiting.empty() || _batchDepth > 0 || !_db) return;
    if (!_retryScheduled) {
        _retryScheduled = true;
        _nextRetrySeconds = nowSeconds + _retryIntervalSeconds;
        return;
    }
    if (nowSeconds < _nextRetrySeconds) return;
    if (WriteWaiting()) return;
    _retryIntervalSeconds = std::min(_retryIntervalSeconds * 2.0, kLongestRetrySeconds);
    _retryScheduled = true;
    _nextRetrySeconds = nowSeconds + _retryIntervalSeconds;
}

bool Prefs::SaveNow(int lockWaitMilliseconds) {
    if (_waiting.empty()) return true;
    if (!_db || _batchDepth > 0) return false;
    sqlite3_busy_timeout(_db, lockWaitMilliseconds);
    const bool saved = WriteWaiting();
    sqlite3_busy_timeout(_db, 0);
    return saved;
}

bool Prefs::WriteWaiting() {
    // One transaction for everything that waits: a batch, or values a passing
    // fault (a full disk, another copy's lock) kept back, so nothing is lost
    // once it clears and a batch never lands in part.
    bool ok = StepAndReset(_begin) == SQLITE_DONE;
    for (auto it = _waiting.begin(); ok && it != _waiting.end(); ++it)
        ok = WriteRow(*it, _values.find(*it)->second);
    ok = ok && StepAndReset(_commit) == SQLITE_DONE;
    if (ok) {
        if (_writeFailureLogged) _log.Info("prefs: saving to {} works again", _file.string());
        _writeFailureLogged = false;
        _retryScheduled = false;
        _retryIntervalSeconds = kFirstRetrySeconds;
        // On disk now: each line below tells QA a value the next start will find.
        for (const std::string& key : _waiting) TraceSaved(key, _values.find(key)->second);
        _waiting.clear();
        return true;
    }
    _lastError = sqlite3_errmsg(_db);
    if (!sqlite3_get_autocommit(_db)) StepAndReset(_rollback);
    if (!_writeFailureLogged) {
        _log.Error(
            "prefs: cannot save \"{}\" to {} ({}); keeping it in memory and trying again shortly",
            _waiting.back(), _file.string(), _lastError);
        _writeFailureLogged = true;
    }
    return false;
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
    sqlite3_bind_text(_upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value.type == Type::Int) {
        sqlite3_bind_text(_upsert, 2, kTypeInt, -1, SQLITE_STATIC);
        sqlite3_bind_int64(_upsert, 3, value.intValue);
    } else {
        sqlite3_bind_text(_upsert, 2, kTypeFloat, -1, SQLITE_STATIC);
        sqlite3_bind_double(_upsert, 3, static_cast<double>(value.floatValue));
    }
    return StepAndReset(_upsert) == SQLITE_DONE;
}

}  // namespace engine
