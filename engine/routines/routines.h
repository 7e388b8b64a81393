// The scheduler of timed routines. It owns every running coroutine frame,
// resumes those whose wait has ended once per frame, and destroys a routine's
// frame when it finishes or is stopped.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Behaviour;
class Time;

class Routines {
public:
    // Routines that can run at once before the scheduler's lists grow.
    static constexpr size_t kReservedRoutines = 1024;

    explicit Routines(const Time& time);
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Runs the first step at once; returns an empty handle when the routine
    // finished without waiting.
    RoutineHandle Start(Behaviour& owner, Routine routine);
    // Ends a running routine; safe on stale handles and from inside the routine.
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    // Resumes every routine whose wait has ended (those that began waiting in
    // this frame wait at least until the next one).
    void Advance();
    size_t RunningCount() const { return _running; }

private:
    struct Slot {
        Routine::Handle coroutine;
        Behaviour* owner = nullptr;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::Frame;
        double resumeAt = 0.0;      // on the wait's own clock
        uint64_t waitingSince = 0;  // frame in which the current wait began
        bool resuming = false;
        bool stopRequested = false;
    };

    // Resumes the slot's coroutine and files its next wait, or ends it.
    void Resume(uint32_t index);
    void Finish(uint32_t index);
    bool Live(uint32_t index) const { return static_cast<bool>(_slots[index].coroutine); }

    const Time& _time;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    size_t _running = 0;
};

}  // namespace engine
