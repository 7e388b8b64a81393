// The durable queue of analytics calls: one SQLite file in the player's data
// folder. Every Append is a transaction of its own and is in the file, safe
// from a crash of the game, when it returns. A sender reads the queued records
// on its own thread and marks them sent. A damaged or locked file is moved
// aside and logged, never written over; without any usable file the records
// wait in memory and are still sent.
#pragma once

#include <atomic>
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
    // Opens (or creates) `file`. Never fails; what it had to do is logged.
    Outbox(engine::Log& log, std::filesystem::path file);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // [SECTION] The game's thread

    // Queues one record in its own transaction. A record that cannot be
    // written (a full disk) waits in memory and goes in with the next one.
    void Append(int64_t createdMs, int level, std::string_view event, std::string_view fields);
    // False when the records live in memory only (no usable file).
    bool IsPersistent() const { return _db != nullptr; }
    // Records waiting in memory for the file to take them again.
    size_t UnsavedCount() const { return _unsaved.size(); }
    // Names this outbox: with a record's seq, a key no other record has.
    const std::string& Id() const { return _id; }
    const std::filesystem::path& File() const { return _file; }
    // Records appended and not yet marked sent (approximate while the sender runs).
    int64_t QueuedEstimate() const { return _queued.load(std::memory_order_relaxed); }

    // [SECTION] The sender's thread

    // Up to `limit` of the oldest queued records, oldest first.
    bool ReadQueued(int limit, std::vector<OutboxRecord>& out, std::string& why);
    // Marks a batch that ReadQueued returned as sent at `sentMs`, in one transaction.
    bool MarkSent(const std::vector<OutboxRecord>& batch, int64_t sentMs, std::string& why);
    // Forgets all but the newest `keepSent` sent records (at least 1, so a
    // sequence number is never handed out twice) and folds the write-ahead
    // log back into the file.
    void Tidy(int keepSent);

private:
    enum class OpenResult { Ok, Damaged, Locked, Unusable };
    struct Pending {
        int64_t createdMs;
        int level;
        std::string event;
        std::string fields;
    };

    void Open();
    OpenResult TryOpen(std::string& why);
    bool OpenSenderConnection(std::string& why);
    void Close();
    bool WriteRow(const Pending& p);
    void CountQueued();

    engine::Log& _log;
    std::filesystem::path _file;
    std::string _id;

    // The game's connection: only Append writes through it.
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    std::vector<Pending> _unsaved;
    bool _writeFailureLogged = false;

    // The sender's connection: reads, marks and prunes.
    sqlite3* _senderDb = nullptr;
    sqlite3_stmt* _selectQueued = nullptr;
    sqlite3_stmt* _markSent = nullptr;
    sqlite3_stmt* _prune = nullptr;
    int64_t _cursor = 0;  // every record up to this seq is sent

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
