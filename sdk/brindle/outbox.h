// The durable queue of analytics calls: one SQLite file in the player's data
// folder. Every Append is a transaction of its own and is in the file, safe
// from a crash of the game, when it returns. A sender reads the queued records
// on its own thread and marks them sent; what it reads is made durable first,
// so a power cut never takes back a record a receiver holds, and a sequence
// number a receiver holds is never handed out again. A damaged or foreign
// file is moved aside and logged, never written over; a file another program
// holds locked stays where it is, the records wait in memory and go in once it
// is free; without any usable file the records wait in memory and are still sent.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/brindle/outbox_record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {
class Log;
}

namespace Brindle::QuillSDK {

class Outbox {
public:
    // Opens (or creates) `file`; never waits for another program's lock and
    // never fails: what it had to do is logged. `vfs` names the SQLite
    // file-system layer to use (tests); null for the default.
    Outbox(engine::Log& log, std::filesystem::path file, const char* vfs = nullptr);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // [SECTION] The game's thread

    // Queues one record in its own transaction; never waits for a lock. A
    // record that cannot be written (a full disk, another program's lock) waits
    // in memory and goes in with the next one, in order.
    void Append(int64_t createdMs, int level, std::string_view event, std::string_view fields);
    // False when the records live in memory only (no usable file), or wait for
    // a locked file to be free.
    bool IsPersistent() const { return _mode.load() == Mode::File; }
    // Records waiting in memory for the file to take them again.
    size_t UnsavedCount() const { return _unsaved.size(); }
    // Names this outbox: with a record's seq, a key no other record has.
    const std::string& Id() const { return _id; }
    const std::filesystem::path& File() const { return _file; }
    // Records appended and not yet marked sent (approximate while the sender runs).
    int64_t QueuedEstimate() const { return _queued.load(std::memory_order_relaxed); }

    // [SECTION] The sender's thread

    // Up to `limit` of the oldest queued records, oldest first, each on the
    // disk for good (synced) before it is handed out: a receiver never holds a
    // record that a power cut could take back. None while the file is locked
    // at start and still waits.
    bool ReadQueued(int limit, std::vector<OutboxRecord>& out, std::string& why);
    // Marks a batch that ReadQueued returned as sent at `sentMs`, in one transaction.
    bool MarkSent(const std::vector<OutboxRecord>& batch, int64_t sentMs, std::string& why);
    // Forgets all but the newest `keepSent` sent records (at least 1, so a
    // sequence number is never handed out twice), and folds the write-ahead
    // log back into the file once it has grown past a megabyte.
    void Tidy(int keepSent);

private:
    enum class OpenResult { Ok, Damaged, Locked, Unusable };
    // File: the records go into the file. Waiting: another program held the
    // file at start; the records wait in `_unsaved` and the open is tried
    // again. Memory: no usable file this session; the records are sent from memory.
    enum class Mode { File, Waiting, Memory };
    struct Pending {
        int64_t createdMs;
        int level;
        std::string event;
        std::string fields;
    };

    void Open();
    // Sets the mode to File when it returns Ok; `lockWaitMs` is how long it may
    // wait for another program's lock (0 at start: no start waits).
    OpenResult TryOpen(std::string& why, int lockWaitMs = 0);
    OpenResult CreateSchema(std::string& why);
    OpenResult CheckSchema(std::string& why);
    bool CountQueued(int& rc);
    void OnOpenFailed(OpenResult result, const std::string& why);
    void KeepInMemory(const std::string& what);
    // While Waiting: tries the locked file again once its pause is over.
    void RetryOpen();
    bool OpenSenderConnection(std::string& why);
    bool MakeDurable(std::string& why);
    void CloseSender();
    void Close();
    // What a record holds, as the game's call gave it: nothing copied.
    struct Call {
        int64_t createdMs;
        int level;
        std::string_view event;
        std::string_view fields;
    };
    bool WriteRow(const Call& call);
    // The records that wait, then `call` (when given), in one transaction.
    bool WriteUnsavedAnd(const Call* call, std::string& why);

    engine::Log& _log;
    std::filesystem::path _file;
    const char* _vfs = nullptr;
    std::string _id;  // set before the mode says File (or Memory); read by the sender after
    std::atomic<Mode> _mode{Mode::Memory};

    // The game's connection: only Append writes through it.
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    std::vector<Pending> _unsaved;
    bool _writeFailureLogged = false;
    // While Waiting: when the locked file is tried next, on the steady clock.
    std::chrono::steady_clock::time_point _nextOpen{};
    std::chrono::milliseconds _openPause{0};

    // The sender's connection, opened on the sender's thread: reads, marks, prunes.
    sqlite3* _senderDb = nullptr;
    sqlite3_stmt* _selectQueued = nullptr;
    sqlite3_stmt* _markSent = nullptr;
    sqlite3_stmt* _prune = nullptr;
    int64_t _cursor = 0;         // every record up to this seq is sent; set before File
    int64_t _durableUpTo = 0;    // every record up to this seq is synced
    int _logPages = 0;           // in the write-ahead log at the sender's last commit
    bool _folderSynced = false;  // the files' names in the folder are on the disk

    // Held by each write of either connection, so the two never wait on
    // SQLite's file lock (whose retry sleeps a millisecond at least).
    std::mutex _writeMutex;
    std::atomic<int64_t> _queued{0};

    // No usable file: the records wait here, and the sender takes them from here.
    std::mutex _memoryMutex;
    std::deque<OutboxRecord> _memory;
    int64_t _memorySeq = 0;
};

}  // namespace Brindle::QuillSDK
