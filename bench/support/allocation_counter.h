// Counts every heap allocation of the program. Each benchmark links this in
// (it replaces the global operator new; the physics library's blocks come
// through it too, see engine/physics/physics_blocks.h) to show that
// steady-state frames allocate nothing.
#pragma once

#include <cstdint>

namespace bench {

// Allocations since the program started on the thread that runs the
// benchmarks, which is the thread that runs the frames. The threads of the
// runtime's own services (the analytics sender, the scene loader) are not the
// frame's: what they allocate is counted apart.
uint64_t AllocationCount();
// Allocations since the program started on every other thread.
uint64_t OtherThreadAllocationCount();

}  // namespace bench
