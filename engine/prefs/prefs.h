// Saved preferences: small typed values (32-bit ints and floats) kept by key in
// one SQLite file in the player's data folder. Every set is on disk before it
// returns, so a crash or power loss keeps every completed set; a damaged file
// is moved aside and logged, never overwritten, and play goes on with defaults.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;
class Trace;

class Prefs {
public:
    // Opens (or creates) `file`. Never fails: a damaged file is moved aside to
    // `<file>.damaged-<timestamp>`, and an unusable folder leaves the prefs in
    // memory only (both logged once).
    Prefs(Log& log, Trace& trace, const std::filesystem::path& file);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // The int stored under `key`, or `defaultValue` when there is none or the key holds a float.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    // Stores an int (replacing whatever the key held) and writes it through to disk.
    void SetInt(std::string_view key, int value);
    // The float stored under `key`, or `defaultValue` when there is none or the key holds an int.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    // Stores a float and writes it through to disk. NaN is a caller's mistake and is not stored.
    void SetFloat(std::string_view key, float value);
    // True when the key holds a value of either type.
    bool HasKey(std::string_view key) const;

    // The sets made inside `sets` reach the disk in one transaction: after a
    // crash either all of them are saved or none. A batch inside a batch joins it.
    void Batch(const std::function<void()>& sets);

    // False when the values live in memory only (the file could not be opened or written).
    bool IsPersistent() const { return _db != nullptr; }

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
    void Close();
    void Set(std::string_view key, const Value& value);
    bool WriteThrough(const std::string& key);
    bool WriteRow(const std::string& key, const Value& value);

    Log& _log;
    Trace& _trace;
    std::filesystem::path _file;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    // The in-memory copy every read is served from, loaded at open.
    std::map<std::string, Value, std::less<>> _values;
    // Keys whose latest value failed to reach the disk; retried with the next set.
    std::set<std::string, std::less<>> _unsaved;
    bool _writeFailureLogged = false;
    int _batchDepth = 0;  // sets wait in _unsaved until the outermost batch ends
};

}  // namespace engine
