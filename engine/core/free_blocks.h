// Free lists of heap blocks by size class, for the libraries whose heaps we
// recycle (the physics library's, SQLite's): a block let go of is kept for the
// next request of its class instead of going back to the system. Safe across
// threads. Under the address sanitizer nothing is kept, so every block is its
// own allocation and a use after the free is still caught.
#pragma once

#include <cstddef>
#include <mutex>

namespace engine {

template <std::size_t kClasses>
class FreeBlocks {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kRecycle = false;
#else
    static constexpr bool kRecycle = true;
#endif

    // A kept block of class `kind`, or null when there is none (or nothing is kept).
    void* Take(std::size_t kind) {
        if (!kRecycle) return nullptr;
        std::lock_guard lock(_mutex);
        Block* block = _free[kind];
        if (block) _free[kind] = block->next;
        return block;
    }
    // Keeps `block` (at least a pointer's size) for class `kind`; false when
    // nothing is kept and the caller frees it.
    bool Give(std::size_t kind, void* block) {
        if (!kRecycle) return false;
        std::lock_guard lock(_mutex);
        auto* kept = static_cast<Block*>(block);
        kept->next = _free[kind];
        _free[kind] = kept;
        return true;
    }

private:
    struct Block {
        Block* next;
    };
    Block* _free[kClasses] = {};
    std::mutex _mutex;
};

}  // namespace engine
