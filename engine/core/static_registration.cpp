/*
 * Collects pairs of function pointers in one shared queue and runs them later in two passes, first
 * steps before second ones. An atomic flag lets callers skip the lock when nothing waits.
 */
#include "engine/core/static_registration.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace engine::detail {

namespace {

struct Queue {
    std::mutex mutex;
    std::atomic<bool> pending{false};
    std::vector<std::pair<StaticRegistration::Step, StaticRegistration::Step>> steps;
};

// Made on first use: registration objects of other files may run before this file's statics.
Queue& TheQueue() {
    static Queue queue;
    return queue;
}

// A step may read a registry and so re-enter RunStaticRegistrations; this keeps its thread from
// locking the mutex twice.
thread_local bool tlsRunning = false;

}  // namespace

StaticRegistration::StaticRegistration(Step declare, Step describe) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.steps.emplace_back(declare, describe);
    q.pending.store(true, std::memory_order_release);
}

void RunStaticRegistrations() {
    Queue& q = TheQueue();
    if (!q.pending.load(std::memory_order_acquire) || tlsRunning) return;
    std::lock_guard lock(q.mutex);
    // Another thread may have emptied the queue while this one waited.
    if (!q.pending.load(std::memory_order_relaxed)) return;
    tlsRunning = true;
    auto steps = std::move(q.steps);
    q.steps.clear();
    for (const auto& [declare, describe] : steps)
        if (declare) declare();
    for (const auto& [declare, describe] : steps)
        if (describe) describe();
    // Cleared last, so other threads wait at the lock until the steps are done.
    q.pending.store(false, std::memory_order_release);
    tlsRunning = false;
}

}  // namespace engine::detail
