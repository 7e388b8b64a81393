// Timed routines: C++20 coroutines that a behaviour starts and the runtime
// resumes between frames. A routine waits seconds of scaled time, seconds of
// unscaled time, or one frame; each wait copies its value when it begins.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/coroutine.h"

namespace engine {

// Seconds of scaled time; 0 or less waits one frame.
struct WaitSeconds {
    float seconds = 0.0f;
};
// Seconds of unscaled time (unaffected by the time scale); 0 or less waits one frame.
struct WaitSecondsUnscaled {
    float seconds = 0.0f;
};
// Resumes in the next frame.
struct WaitFrame {};

enum class WaitKind { Frame, Scaled, Unscaled };

// Names one started routine; empty once it has ended or been stopped.
struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The routines one behaviour has running. The first few live inside the
// behaviour, so its first start (a hand-over at the bin, a spawner's loop)
// allocates nothing; more than that spill to the heap.
class RoutineHandleList {
public:
    bool empty() const { return _inline == 0; }
    size_t size() const { return _inline + _more.size(); }
    RoutineHandle back() const { return _more.empty() ? _first[_inline - 1] : _more.back(); }
    void push_back(RoutineHandle h) {
        if (_inline < _first.size()) {
            _first[_inline ++] = h;
        } else {
            _more.push_back(h);
        }
    }
    // Removes `h` if listed; the order of the others may change.
    void erase(RoutineHandle h) {
        if (auto it = std::find(_more.begin(), _more.end(), h); it != _more.end()) {
            *it = _more.back();
            _more.pop_back();
            return;
        }
        for (size_t i = 0; i < _inline; ++i) {
            if (_first[i] != h) continue;
            // Keep the inline part full while spilled ones remain.
            if (!_more.empty()) {
                _first[i] = _more.back();
                _more.pop_back();
            } else {
                _first[i] = _first[--_inline];
            }
            return;
        }
    }

private:
    std::array<RoutineHandle, 4> _first{};
    size_t _inline = 0;
    std::vector<RoutineHandle> _more;
};

class Routine {
public:
    // Fills the recycled-frame store once per process (main thread; the
    // runtime calls it when made), so no routine's first start allocates.
    static void ReserveFrames();

    struct promise_type {
        WaitKind waitKind = WaitKind::Frame;
        float waitSeconds = 0.0f;

        // Coroutine frames are recycled (main thread only), so starting a
        // routine again, as at every placeholder the hero walks into, does
        // not allocate once a frame of its size has been used.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }

        std::suspend_always await_transform(WaitSeconds w) {
            waitKind = w.seconds > 0 ? WaitKind::Scaled : WaitKind::Frame;
            waitSeconds = w.seconds;
            return {};
        }
        std::suspend_always await_transform(WaitSecondsUnscaled w) {
            waitKind = w.seconds > 0 ? WaitKind::Unscaled : WaitKind::Frame;
            waitSeconds = w.seconds;
            return {};
        }
        std::suspend_always await_transform(WaitFrame) {
            waitKind = WaitKind::Frame;
            waitSeconds = 0.0f;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : _h(h) {}
    Routine(Routine&& other) noexcept : _h(std::exchange(other._h, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (_h) _h.destroy();
            _h = std::exchange(other._h, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_h) _h.destroy();
    }

    // Hands the coroutine frame to the scheduler.
    Handle Release() { return std::exchange(_h, {}); }

private:
    Handle _h;
};

}  // namespace engine
