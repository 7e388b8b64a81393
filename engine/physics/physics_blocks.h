// The physics library's heap, recycled: its small blocks (a collider's
// broadphase proxy and tree nodes, contact manifolds of a pair test) go back
// to a free list of their size when it lets go of them, so joining and
// leaving the world again does not allocate, and a pool of switched-off
// copies can have the blocks of its first joins made ahead of need.
#pragma once

#include <cstddef>

namespace engine::physics_blocks {

// Routes the physics library's allocations here (once per process; the
// physics world does it when made). Fresh blocks come from operator new.
void Install();
// Makes `count` free blocks that a request of `size` bytes will take.
void Reserve(std::size_t size, std::size_t count);
// Makes the blocks a collider's first join takes (its broadphase proxy and
// the two tree nodes its leaf adds).
void ReserveForJoin();

}  // namespace engine::physics_blocks
