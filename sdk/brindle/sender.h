// Hands the outbox's queued records to a sink on a thread of its own, a batch
// at a time, and marks each delivered batch sent. It sends when a batch is
// full, when the oldest record has waited the send interval, and what is left
// when it stops; a failing sink is retried later with growing pauses. It never
// touches the game's log: what it has to say waits until the game's thread
// takes it (TakeMessages).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace Brindle::QuillSDK {

class Outbox;
class ReportSink;

class Sender {
public:
    struct Options {
        int batchSize = 50;                        // records per delivery, 1 or more
        std::chrono::milliseconds interval{5000};  // longest a record waits while the sink works
        int keepSent = 1000;                       // sent records kept in the outbox
        std::chrono::milliseconds drainOnStop{
            1000};  // time given to send what is left when stopping
    };
    struct Message {
        engine::LogLevel level;
        std::string text;
    };

    Sender(Outbox& outbox, std::shared_ptr<ReportSink> sink, Options options);
    ~Sender();
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // After an append: wakes the thread once a batch is full. Cheap otherwise.
    void Notify();
    // Sends everything queued now and waits for that pass (tools and tests).
    void Flush();
    // Sends what is left (for at most drainOnStop), then ends the thread. Idempotent.
    void Stop();

    // Log lines for the game's thread.
    bool HasMessages() const { return _hasMessages.load(std::memory_order_relaxed); }
    std::vector<Message> TakeMessages();

    // Batches delivered since the start (tests).
    int64_t DeliveredBatches() const { return _batches.load(); }

private:
    void Run();
    // One pass: batches until the outbox is empty, the sink fails or the deadline passes.
    bool SendQueued(std::chrono::steady_clock::time_point deadline);
    void Say(engine::LogLevel level, std::string text);

    Outbox& _outbox;
    std::shared_ptr<ReportSink> _sink;
    Options _options;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _passDone;
    bool _stop = false;
    uint64_t _flushWanted = 0;  // tickets: a Flush waits until a pass that began after it ends
    uint64_t _flushServed = 0;
    bool _failing = false;  // the last pass failed: wait out the pause, do not spin on a full batch

    std::mutex _messagesMutex;
    std::vector<Message> _messages;
    std::atomic<bool> _hasMessages{false};
    bool _sinkFailureSaid = false;  // sender thread only
    std::atomic<int64_t> _batches{0};

    std::thread _thread;
};

}  // namespace Brindle::QuillSDK
