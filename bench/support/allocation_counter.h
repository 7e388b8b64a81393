// Counts every heap allocation of the program. Each benchmark links this in
// (it replaces the global operator new) to show that steady-state frames
// allocate nothing.
#pragma once

#include <cstdint>

namespace bench {

// Allocations since the program started.
uint64_t AllocationCount();
// Counts one allocation made outside operator new (a library's own allocator hook).
void CountAllocation();

}  // namespace bench
