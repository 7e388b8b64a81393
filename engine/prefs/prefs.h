// Saved preferences: small typed values (32-bit ints and floats) kept by key in
// one SQLite file in the player's data folder. A set is written through before
// it returns, so a crash or power loss keeps every completed set; a set the
// disk refused (full, or locked by another copy of the game) waits in memory
// and is tried again at a quiet moment and on close, never blocking a frame on
// the lock. A damaged file is moved aside and logged, never overwritten, and
// play goes on with defaults. Each value that reaches the disk is one `pref`
// trace line, written once it is there.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;
class Trace;

class Prefs {
public:
    // Opens (or creates) `file`. Never fails: a damaged file is moved aside to
    // `<file>.damaged-<timestamp>`, and an unusable folder leaves the prefs in
    // memory only (both logged once); a file that can only be read (a read-only
    // folder) still gives what it holds, changes since its last checkpoint included.
    // `vfs` names the SQLite file-system layer to use (tests); null for the default.
    Prefs(Log& log, Trace& trace, const std::filesystem::path& file, const char* vfs = nullptr);
    // Saves what still waits (waiting up to kCloseWaitMilliseconds for another
    // copy's lock) and logs each value that could not be saved.
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The int stored under `key`, or `defaultValue` when there is none or the key holds a float.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // Stores an int (replacing whatever the key held) and writes it through to
    // disk; when the disk refuses, the value waits for the next try (see RetryDue).
    void SetInt(std::string_view key, int value);
    // The float stored under `key`, or `defaultValue` when there is none or the key holds an int.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    // Stores a float and writes it through to disk. NaN is a caller's mistake and is not stored.
    void SetFloat(std::string_view key, float value);
    // True when the key holds a value of either type.
    bool HasKey(std::string_view key) const;

    // The sets made inside `sets` reach the disk in one transaction: after a
    // crash either all of them are saved or none. A batch inside a batch joins
    // it. Their `pref` lines follow the commit, one per key with its saved value.
    void Batch(const std::function<void()>& sets);

    // Tries again to save what waits, when the retry it scheduled is due: the
    // first 0.25 s after a failure, then twice as long each time up to 8 s.
    // `nowSeconds` is a steady clock (the runtime passes its unscaled elapsed
    // time once per frame, after the frame's work). Does nothing when nothing waits.
    void RetryDue(double nowSeconds);
    // Tries to save what waits at once, waiting up to `lockWaitMilliseconds` for
    // another copy's lock; true when nothing waits any more.
    bool SaveNow(int lockWaitMilliseconds = 0);
    // How many keys hold a value that is not on disk yet.
    size_t WaitingCount() const { return _waiting.size(); }

    // False when the values live in memory only (the file could not be opened or written).
    bool IsPersistent() const { return _db != nullptr; }

    // How long opening and closing wait for another copy of the game to let go
    // of the file; a set during play never waits.
    static constexpr int kOpenWaitMilliseconds = 1000;
    static constexpr int kCloseWaitMilliseconds = 1000;
    static constexpr double kFirstRetrySeconds = 0.25;
    static constexpr double kLongestRetrySeconds = 8.0;

private:
    enum class Type { Int, Float };
    struct Value {
        Type type = Type::Int;
        int intValue = 0;
        float floatValue = 0.0f;
    };
    enum class OpenResult { Ok, Damaged, Unusable };

    void Open();
    OpenResult TryOpen(std::string& why);
    OpenResult LoadAll(std::string& why);
    bool MoveAside(std::filesystem::path& movedTo, std::string& why);
    void LoadReadOnlyCopy();
    bool LoadReadOnly(const std::string& uri);
    bool LoadTemporaryCopy();
    void Close();
    void Set(std::string_view key, const Value& value);
    bool WriteWaiting();
    bool WriteRow(const std::string& key, const Value& value);
    void TraceSaved(const std::string& key, const Value& value);

    Log& _log;
    Trace& _trace;
    std::filesystem::path _file;
    const char* _vfs = nullptr;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    // The in-memory copy every read is served from, loaded at open.
    std::map<std::string, Value, std::less<>> _values;
    // Keys whose latest value is not on disk yet, in the order they were first
    // set since the last save: a batch in progress, or a save the disk refused.
    std::vector<std::string> _waiting;
    std::string _lastError;  // why the last save failed
    bool _writeFailureLogged = false;
    int _batchDepth = 0;  // sets wait until the outermost batch ends
    bool _retryScheduled = false;
    double _nextRetrySeconds = 0.0;
    double _retryIntervalSeconds = kFirstRetrySeconds;
};

}  // namespace engine
