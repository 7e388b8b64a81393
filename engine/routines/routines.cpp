#include "engine/routines/routines.h"

#include <algorithm>
#include <cassert>

#include "engine/core/behaviour.h"
#include "engine/core/time.h"

namespace engine {

namespace {
// Sums of frame times drift; a wait that is due within this is due.
constexpr double kDueSlackSeconds = 1e-6;
}  // namespace

Routines::Routines(const Time& time) : _time(time) {
    // A level's routines fit without these growing in the middle of play.
    _slots.reserve(kReservedRoutines);
    _free.reserve(kReservedRoutines);
}

Routines::~Routines() {
    for (Slot& s : _slots)
        if (s.coroutine) s.coroutine.destroy();
}

RoutineHandle Routines::Start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = static_cast<uint32_t>(_slots.size());
        _slots.push_back({});
    }
    Slot& s = _slots[index];
    s.coroutine = h;
    s.owner = &owner;
    s.stopRequested = false;
    ++_running;
    const RoutineHandle handle{index, s.generation};
    owner._routines.push_back(handle);
    Resume(index);
    return Live(index) && _slots[index].generation == handle.generation ? handle : RoutineHandle{};
}

void Routines::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Slot& s = _slots[handle.index];
    if (s.resuming) {
        // Destroying a frame that is executing is undefined; end it when it
        // suspends. Let go of the owner now: it may be destroyed before then (a
        // routine that unloads its own scene).
        s.stopRequested = true;
        if (s.owner) s.owner->_routines.erase(handle);
        s.owner = nullptr;
        return;
    }
    Finish(handle.index);
}

bool Routines::IsRunning(RoutineHandle handle) const {
    return handle && handle.index < _slots.size() &&
           _slots[handle.index].generation == handle.generation && Live(handle.index);
}

void Routines::Advance() {
    const uint64_t frame = _time.FrameCount();
    // Routines started during this pass wait for the next frame.
    const size_t count = _slots.size();
    for (uint32_t i = 0; i < count; ++i) {
        Slot& s = _slots[i];
        if (!s.coroutine || s.resuming || s.waitingSince >= frame) continue;
        bool due = true;
        if (s.kind == WaitKind::Scaled) due = _time.Elapsed() + kDueSlackSeconds >= s.resumeAt;
        if (s.kind == WaitKind::Unscaled)
            due = _time.UnscaledElapsed() + kDueSlackSeconds >= s.resumeAt;
        if (due) Resume(i);
    }
}

void Routines::Resume(uint32_t index) {
    Routine::Handle h = _slots[index].coroutine;
    _slots[index].resuming = true;
    h.resume();  // may start routines and grow _slots: re-fetch the slot afterwards
    Slot& s = _slots[index];
    s.resuming = false;
    if (h.done() || s.stopRequested) {
        Finish(index);
        return;
    }
    const auto& promise = h.promise();
    s.kind = promise.waitKind;
    s.waitingSince = _time.FrameCount();
    if (s.kind == WaitKind::Scaled) s.resumeAt = _time.Elapsed() + promise.waitSeconds;
    if (s.kind == WaitKind::Unscaled) s.resumeAt = _time.UnscaledElapsed() + promise.waitSeconds;
}

void Routines::Finish(uint32_t index) {
    Slot& s = _slots[index];
    Routine::Handle h = std::exchange(s.coroutine, {});
    const RoutineHandle handle{index, s.generation};
    if (s.owner) s.owner->_routines.erase(handle);
    s.owner = nullptr;
    if (++s.generation == 0) s.generation = 1;
    _free.push_back(index);
    --_running;
    h.destroy();
}

// [SECTION] Recycled coroutine frames

namespace {

// Frames are kept by size in steps of 64 bytes up to 4 KiB; a freed block
// holds the link to the next free one of its size.
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kPooledFrameSizes = 64;
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* gFreeFrames[kPooledFrameSizes] = {};

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every frame is its own allocation, so a use after the end is still
// caught.
constexpr bool kRecycleFrames = false;
#else
constexpr bool kRecycleFrames = true;
#endif

std::size_t FrameBucket(std::size_t size) {
    return (size + kFrameStep - 1) / kFrameStep - 1;
}

}  // namespace

void Routine::ReserveFrames() {
    // Enough small frames that the first start of each routine a level uses
    // (a hand-over at the bin, a pop of the badge) finds one ready: a first
    // start in the middle of play would otherwise allocate in a steady frame.
    constexpr std::size_t kReservedBuckets = 16;  // frames up to 1 KiB
    constexpr int kReservedPerBucket = 4;
    static bool reserved = false;
    if (!kRecycleFrames || reserved) return;
    reserved = true;
    for (std::size_t bucket = 0; bucket < kReservedBuckets; ++bucket) {
        for (int i = 0; i < kReservedPerBucket; ++i) {
            auto* block = static_cast<FreeFrame*>(::operator new((bucket + 1) * kFrameStep));
            block->next = gFreeFrames[bucket];
            gFreeFrames[bucket] = block;
        }
    }
}

void* Routine::promise_type::operator new(std::size_t size) {
    const std::size_t bucket = FrameBucket(size);
    if (!kRecycleFrames || bucket >= kPooledFrameSizes) return ::operator new(size);
    if (FreeFrame* frame = gFreeFrames[bucket]) {
        gFreeFrames[bucket] = frame->next;
        return frame;
    }
    return ::operator new((bucket + 1) * kFrameStep);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t bucket = FrameBucket(size);
    if (!kRecycleFrames || bucket >= kPooledFrameSizes) return ::operator delete(frame);
    auto* block = static_cast<FreeFrame*>(frame);
    block->next = gFreeFrames[bucket];
    gFreeFrames[bucket] = block;
}

}  // namespace engine
