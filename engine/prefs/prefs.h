// Saved preferences: small typed values (32-bit ints and floats) kept by key in
// one SQLite file in the player's data folder. A set reaches the operating
// system before it returns, so a crash or a kill keeps every completed set; a
// thread of the prefs' own then syncs it to the disk, so no frame waits for the
// disk and a power cut loses at most what was set in the moment before it (a
// batch whole or not at all). A set the disk refused (full, or locked by
// another program) waits in memory and is tried again at a quiet moment and on
// close, never blocking a frame; a start never waits for a lock either. A
// damaged file is moved aside and logged, never overwritten, and play goes on
// with defaults. Each value that is saved is one `pref` trace line, written
// once the operating system has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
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
    // Opens (or creates) `file`. Never fails and never waits for a lock: a
    // damaged file is moved aside to `<file>.damaged-<timestamp>`, and an
    // unusable folder leaves the prefs in memory only (both logged once); a file
    // that can only be read (a read-only folder) still gives what it holds,
    // changes since its last checkpoint included. A file another program holds,
    // or a full disk, gives what it holds too, and is opened for saving once it
    // can be (tried again like a refused set). A fresh file is made on the
    // prefs' own thread: its syncs are not the start's.
    // `vfs` names the SQLite file-system layer to use (tests); null for the default.
    Prefs(Log& log, Trace& trace, const std::filesystem::path& file, const char* vfs = nullptr);
    // Saves what still waits (waiting up to kCloseWaitMilliseconds for another
    // copy's lock), syncs it to the disk, and logs each value that could not be saved.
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
    // `sets` is any callable, taken as it is: a batch during play allocates nothing.
    template <class Sets>
    void Batch(Sets&& sets) {
        {
            // Left on the way out either way, also when `sets` throws (the
            // browser build catches nowhere but its few named places).
            struct Leave {
                int& depth;
                ~Leave() { --depth; }
            } leave{++_batchDepth};
            sets();
        }
        EndBatch();
    }

    // Tries again to save what waits, when the retry it scheduled is due: the
    // first 0.25 s after a failure, then twice as long each time up to 8 s.
    // `nowSeconds` is a steady clock (the runtime passes its unscaled elapsed
    // time once per frame, after the frame's work). Does nothing when nothing waits.
    void RetryDue(double nowSeconds);
    // Tries to save what waits at once, waiting up to `lockWaitMilliseconds` for
    // another copy's lock; true when nothing waits any more.
    bool SaveNow(int lockWaitMilliseconds = 0);
    // How many keys hold a value that is not saved yet.
    size_t WaitingCount() const { return _waiting.size(); }

    // False when the values live in memory only for the session (the folder
    // cannot be written). Waits for a fresh file to be made.
    bool IsPersistent();

    // Saves (transactions) the operating system has, and how many of the first
    // of them a sync has made safe from a power cut. Counted from the open.
    uint64_t SavedCount() const { return _savedCount; }
    uint64_t DurableCount() const;
    // Waits until every save so far is synced; false when the disk refuses the
    // sync (it is tried again). Closing does this; tests call it to know.
    bool WaitUntilDurable();

    // How long closing waits for another copy of the game to let go of the
    // file; a start and a set during play never wait.
    static constexpr int kCloseWaitMilliseconds = 1000;
    static constexpr double kFirstRetrySeconds = 0.25;
    static constexpr double kLongestRetrySeconds = 8.0;

    // [internal] The statements a save steps, prepared once with the connection.
    struct SavingStatements {
        sqlite3_stmt* begin = nullptr;
        sqlite3_stmt* commit = nullptr;
        sqlite3_stmt* rollback = nullptr;
        sqlite3_stmt* upsert = nullptr;
        sqlite3_stmt* unsynced = nullptr;  // PRAGMA synchronous=OFF: an empty log's first header
        sqlite3_stmt* normal = nullptr;    // PRAGMA synchronous=NORMAL
    };

private:
    enum class Type { Int, Float };
    struct Value {
        Type type = Type::Int;
        int intValue = 0;
        float floatValue = 0.0f;
    };
    // Refused: locked by another program or a full disk, worth trying again.
    enum class OpenResult { Ok, Damaged, Unusable, Refused };
    class DiskSync;

    void Open();
    void StartSync(bool create);
    // Whether sets are to be saved: a file open, being made, or refusing for now.
    bool Saving() const { return _db || _creating || _openRefused; }
    void OpenExisting();
    bool FinishOpening();
    void RetryOpen();
    OpenResult TryOpen(std::string& why);
    OpenResult LoadAll(std::string& why);
    bool MoveAside(std::filesystem::path& movedTo, std::string& why);
    void LoadReadOnlyCopy();
    bool LoadReadOnly(const std::string& uri);
    bool LoadTemporaryCopy();
    void Close();
    void Set(std::string_view key, const Value& value);
    void EndBatch();
    bool WriteWaiting();
    bool WriteRow(const std::string& key, const Value& value);
    void TraceSaved(const std::string& key, const Value& value);

    Log& _log;
    Trace& _trace;
    std::filesystem::path _file;
    std::filesystem::path _logFile;  // the write-ahead log beside it
    const char* _vfs = nullptr;
    // The game thread's connection; null while in memory only, while a fresh
    // file is being made, and while the file refuses to open.
    sqlite3* _db = nullptr;
    // Syncs saves to the disk on its own thread (and makes a fresh file).
    std::unique_ptr<DiskSync> _sync;
    bool _creating = false;     // a fresh file is being made by _sync
    bool _openRefused = false;  // locked or full at open: opened once it can be
    uint64_t _savedCount = 0;
    bool _headerUnsynced = false;
    int _logFrames = 0;  // pages in the write-ahead log after the last commit  // synchronous OFF:
                         // the log is new, its header not synced here
    SavingStatements _statements;
    // Keys in the order they were first added since the last Clear. The
    // strings are kept for the next keys, so adding one does not allocate.
    class KeyList {
    public:
        KeyList();
        bool Contains(std::string_view key) const;
        void Add(std::string_view key);
        void Clear() { _count = 0; }
        bool empty() const { return _count == 0; }
        size_t size() const { return _count; }
        const std::string& back() const { return _keys[_count - 1]; }
        std::vector<std::string>::const_iterator begin() const { return _keys.begin(); }
        std::vector<std::string>::const_iterator end() const {
            return _keys.begin() + static_cast<std::ptrdiff_t>(_count);
        }

    private:
        std::vector<std::string> _keys;
        size_t _count = 0;
    };
    using Values = std::map<std::string, Value, std::less<>>;
    // Room made at open for keys set during play: as many keys as the game
    // has, each as long as its longest name and more.
    static constexpr size_t kSpareEntries = 32;
    static constexpr size_t kSpareKeyBytes = 48;

    // The in-memory copy every read is served from, loaded at open.
    Values _values;
    // Entries made ahead for keys first set during play, their keys' room reserved.
    std::vector<Values::node_type> _spareEntries;
    // Keys whose latest value is not on disk yet, in the order they were first
    // set since the last save: a batch in progress, or a save the disk refused.
    KeyList _waiting;
    std::string _lastError;  // why the last save failed
    bool _writeFailureLogged = false;
    int _batchDepth = 0;  // sets wait until the outermost batch ends
    bool _retryScheduled = false;
    double _nextRetrySeconds = 0.0;
    double _retryIntervalSeconds = kFirstRetrySeconds;
};

}  // namespace engine
