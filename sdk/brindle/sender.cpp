/*
 * Runs a worker thread that sleeps until the interval ends, a batch is full, or a flush or stop is
 * asked for, then makes one pass over the outbox. A pass reads a batch, delivers it and only then
 * marks it sent, so a failure in between repeats records and loses none. `_mutex` guards the stop
 * flag and the flush tickets and is released during a pass; log lines have a mutex of their own.
 */
#include "sdk/brindle/sender.h"

#include <algorithm>
#include <utility>

#include <spdlog/fmt/fmt.h>

#include "sdk/brindle/outbox.h"
#include "sdk/brindle/report_sink.h"

namespace Brindle::QuillSDK {

namespace {

// A failing sink is tried again after the interval, then after twice that, up to this.
constexpr std::chrono::milliseconds kLongestPause{60000};

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Sender::Sender(Outbox& outbox, std::shared_ptr<ReportSink> sink, Options options)
    : _outbox(outbox), _sink(std::move(sink)), _options(options) {
    // With a batch size of 0 the full-batch test in Run would hold for an empty outbox, and the
    // thread would never sleep.
    _options.batchSize = std::max(1, _options.batchSize);
    _options.keepSent = std::max(1, _options.keepSent);
    // Started last, since Run uses the corrected options at once.
    _thread = std::thread([this] { Run(); });
}

Sender::~Sender() {
    Stop();
}

void Sender::Notify() {
    if (_outbox.QueuedEstimate() >= _options.batchSize) _wake.notify_one();
}

void Sender::Flush() {
    std::unique_lock lock(_mutex);
    if (_stop) return;
    // A pass already running took its ticket earlier and does not count: if it holds 1 and this
    // call makes 2, the wait lasts until the next pass ends. A failed pass serves its ticket too,
    // so returning does not prove delivery.
    const uint64_t ticket = ++_flushWanted;
    _wake.notify_one();
    _passDone.wait(lock, [&] { return _flushServed >= ticket || _stop; });
}

void Sender::Stop() {
    {
        std::lock_guard lock(_mutex);
        if (_stop && !_thread.joinable()) return;
        _stop = true;
    }
    _wake.notify_one();
    // Joined without `_mutex`, which Run must take again to finish.
    if (_thread.joinable()) _thread.join();
}

std::vector<Sender::Message> Sender::TakeMessages() {
    std::lock_guard lock(_messagesMutex);
    _hasMessages.store(false, std::memory_order_relaxed);
    return std::exchange(_messages, {});
}

void Sender::Say(engine::LogLevel level, std::string text) {
    std::lock_guard lock(_messagesMutex);
    _messages.push_back({level, std::move(text)});
    _hasMessages.store(true, std::memory_order_relaxed);
}

void Sender::Run() {
    std::chrono::milliseconds pause = _options.interval;
    std::unique_lock lock(_mutex);
    for (;;) {
        // `_failing` switches off the full-batch test; otherwise a full queue behind a broken sink
        // would end each wait at once.
        _wake.wait_for(lock, pause, [&] {
            return _stop || _flushWanted > _flushServed ||
                   (!_failing && _outbox.QueuedEstimate() >= _options.batchSize);
        });
        const bool stopping = _stop;
        const uint64_t ticket = _flushWanted;
        lock.unlock();

        const auto deadline = stopping ? std::chrono::steady_clock::now() + _options.drainOnStop
                                       : std::chrono::steady_clock::time_point::max();
        const bool ok = SendQueued(deadline);

        lock.lock();
        _failing = !ok;
        // With an interval of 5000 ms, failures in a row wait 10000, 20000, 40000 and then 60000
        // ms; one good pass returns to 5000.
        pause = ok ? _options.interval : std::min(kLongestPause, pause * 2);
        _flushServed = std::max(_flushServed, ticket);
        _passDone.notify_all();
        if (stopping) return;
    }
}

bool Sender::SendQueued(std::chrono::steady_clock::time_point deadline) {
    std::vector<OutboxRecord> batch;
    batch.reserve(static_cast<size_t>(_options.batchSize));
    bool sentAny = false;
    bool ok = true;
    std::string why;
    for (;;) {
        if (!_outbox.ReadQueued(_options.batchSize, batch, why)) {
            Say(engine::LogLevel::Error, "analytics: " + why);
            ok = false;
            break;
        }
        if (batch.empty()) break;
        if (!_sink->Deliver(_outbox.Id(), batch, why)) {
            // Said once per outage: the flag outlives the pass and is cleared by the next delivery
            // that works.
            if (!_sinkFailureSaid)
                Say(engine::LogLevel::Warn,
                    fmt::format("analytics: cannot deliver {} reports to {} ({}); they stay queued "
                                "and are sent later",
                                batch.size(), _sink->Describe(), why));
            _sinkFailureSaid = true;
            ok = false;
            break;
        }
        if (_sinkFailureSaid)
            Say(engine::LogLevel::Info,
                "analytics: delivering to " + _sink->Describe() + " works again");
        _sinkFailureSaid = false;
        if (!_outbox.MarkSent(batch, NowMs(), why)) {
            // Delivered but still queued: it comes again, and the receiver drops the copy.
            Say(engine::LogLevel::Error, "analytics: " + why);
            ok = false;
            break;
        }
        _batches.fetch_add(1);
        sentAny = true;
        // A short batch means the queue is drained: 120 records at 50 a batch go as 50, 50 and 20,
        // with no fourth read.
        if (static_cast<int>(batch.size()) < _options.batchSize) break;
        // Tested only after a batch, so a stopping pass tries at least one, and a slow delivery
        // can outlast the deadline.
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    if (sentAny) _outbox.Tidy(_options.keepSent);
    return ok;
}

}  // namespace Brindle::QuillSDK
