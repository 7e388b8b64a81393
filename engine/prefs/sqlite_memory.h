// SQLite's heap, recycled: a block SQLite lets go of goes back to a free list
// of its size instead of to the system, and the next request of that size
// takes it. A save in the middle of play (a preference, an analytics record)
// then reuses the blocks the opening and the first saves made while the level
// loaded, and allocates nothing. Blocks are kept by size in steps: 16 bytes
// up to 1 KiB, 256 bytes up to 8 KiB (a page of the cache), 4 KiB up to
// 64 KiB; larger ones come and go as they are asked for.
#pragma once

#include <cstddef>

namespace engine::sqlite {

// Routes SQLite's allocations here. Once per process, before SQLite's first
// use (the prefs and the outbox call it when made); when SQLite is in use
// already it keeps its own heap, and this returns false.
bool InstallRecycledMemory();
// Makes `count` free blocks that a request of `size` bytes will take.
void ReserveRecycledMemory(std::size_t size, std::size_t count);

}  // namespace engine::sqlite
