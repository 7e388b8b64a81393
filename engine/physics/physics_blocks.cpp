#include "engine/physics/physics_blocks.h"

#include <new>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/free_blocks.h"

namespace engine::physics_blocks {

namespace {

// Blocks are kept by size in steps of 16 bytes up to 1 KiB. Each carries a
// 16-byte header with its size step, since the library frees by pointer alone.
constexpr std::size_t kStep = 16;
constexpr std::size_t kHeader = 16;
constexpr std::size_t kKeptSizes = 64;

FreeBlocks<kKeptSizes> gFree;

std::size_t StepOf(std::size_t size) {
    return (size + kStep - 1) / kStep;
}

void* Fresh(std::size_t step) {
    auto* header = static_cast<std::size_t*>(::operator new(kHeader + step * kStep));
    *header = step;
    return reinterpret_cast<char*>(header) + kHeader;
}

void* Allocate(std::size_t size) {
    const std::size_t step = StepOf(size ? size : 1);
    if (step < kKeptSizes)
        if (void* block = gFree.Take(step)) return block;
    return Fresh(step);
}

void Release(void* p) {
    if (!p) return;
    char* header = static_cast<char*>(p) - kHeader;
    const std::size_t step = *reinterpret_cast<std::size_t*>(header);
    if (step < kKeptSizes && gFree.Give(step, p)) return;
    ::operator delete(header);
}

// What the library asks its allocator for an aligned object of `size` bytes
// (it adds room to align the block itself and to remember where it began).
constexpr std::size_t Requested(std::size_t size) {
    return size + sizeof(void*) + 15;
}

}  // namespace

void Install() {
    static const bool installed = (btAlignedAllocSetCustom(Allocate, Release), true);
    (void)installed;
}

void Reserve(std::size_t size, std::size_t count) {
    const std::size_t step = StepOf(size);
    if (!gFree.kRecycle || step >= kKeptSizes) return;
    for (std::size_t i = 0; i < count; ++i) gFree.Give(step, Fresh(step));
}

void ReserveForJoin() {
    Reserve(Requested(sizeof(btDbvtProxy)), 1);
    Reserve(Requested(sizeof(btDbvtNode)), 2);
    // The broadphase's rebalancing takes a list of all its leaves for a moment,
    // of a size that grows with the level: one block of every kept size, once,
    // so no plot's rebalancing during play reaches the system heap.
    static const bool everySize = [] {
        for (std::size_t step = 1; step < kKeptSizes; ++step) Reserve(step * kStep, 1);
        return true;
    }();
    (void)everySize;
}

}  // namespace engine::physics_blocks
