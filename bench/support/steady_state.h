// The benchmarks' shared main: runs them, then fails the program (exit 1)
// when any marked a steady-state step that allocated on the heap.
#pragma once

namespace bench {

// Called by a benchmark whose timed steps allocated.
void MarkSteadyStateAllocated();
// Runs the benchmarks of the program named `program`; its exit code.
int RunBenchmarks(int argc, char** argv, const char* program);

}  // namespace bench
