// The benchmarks' shared main: runs them, then fails the program (exit 1)
// when any marked a steady-state step that allocated on the heap.
#pragma once

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/allocation_counter.h"

namespace bench {

// Called by a benchmark whose timed steps allocated.
void MarkSteadyStateAllocated();
// Tells the preloaded allocation tracer (tools/alloc_trace), when the program
// runs under one, that steps it should count begin (true) or end (false).
void TraceWindow(bool open);

// Runs `step` and returns the heap allocations it made on the benchmark's
// thread, inside a tracer window.
template <class Step>
uint64_t CountAllocations(Step&& step) {
    TraceWindow(true);
    const uint64_t before = AllocationCount();
    step();
    const uint64_t allocations = AllocationCount() - before;
    TraceWindow(false);
    return allocations;
}
// Runs `step` once for each of the benchmark's timed iterations and reports the
// heap allocations per step (`allocs_per_frame`); when any step allocated, the
// benchmark says so in its label and the program fails. Returns the count.
template <class Step>
uint64_t TimeSteadySteps(benchmark::State& state, Step&& step) {
    TraceWindow(true);
    const uint64_t before = AllocationCount();
    for (auto _ : state) step();
    const uint64_t allocations = AllocationCount() - before;
    TraceWindow(false);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        MarkSteadyStateAllocated();
        state.SetLabel("steady-state frames allocate");
    }
    return allocations;
}

// Runs the benchmarks of the program named `program`; its exit code.
int RunBenchmarks(int argc, char** argv, const char* program);

}  // namespace bench
