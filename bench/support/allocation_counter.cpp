/*
 * Replaces the global operator new and delete with versions over malloc and free that count each
 * allocation. Allocations on the main thread and on other threads go to two separate totals, which
 * the two functions in bench read back. The new operators hand over to three helpers (throwing,
 * aligned, non-throwing) that count before they allocate, so a failed request is counted too.
 */
#include "bench/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <pthread.h>

namespace {

std::atomic<uint64_t> gAllocations{0};
std::atomic<uint64_t> gOtherThreadAllocations{0};
// Static initialisation runs on the main thread, where the benchmarks run.
const pthread_t gMainThread = pthread_self();

void Count() {
    if (pthread_equal(pthread_self(), gMainThread)) {
        // Relaxed order is enough: the total guards no other data, and atomicity alone keeps
        // increments from being lost.
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    } else {
        gOtherThreadAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* Counted(std::size_t size) {
    Count();
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAligned(std::size_t size, std::align_val_t align) {
    Count();
    // Rounds the size up: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 = 128.
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void* CountedNoThrow(std::size_t size) noexcept {
    Count();
    // Null goes back to the caller as it is; a throw would end the program, as the function is
    // noexcept.
    return std::malloc(size ? size : 1);
}

}  // namespace

namespace bench {

uint64_t AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}

uint64_t OtherThreadAllocationCount() {
    return gOtherThreadAllocations.load(std::memory_order_relaxed);
}

}  // namespace bench

void* operator new(std::size_t size) {
    return Counted(size);
}
void* operator new[](std::size_t size) {
    return Counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return CountedAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return CountedAligned(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
