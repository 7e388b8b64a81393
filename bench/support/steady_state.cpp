/*
 * Runs a benchmark program and turns a marked steady-state allocation into a failing exit code.
 */
#include "bench/support/steady_state.h"

#include <cstdio>

#include <dlfcn.h>

#include <benchmark/benchmark.h>

namespace bench {

namespace {
bool gSteadyStateAllocated = false;
}  // namespace

void MarkSteadyStateAllocated() {
    gSteadyStateAllocated = true;
}

void TraceWindow(bool open) {
    using Window = void (*)(int);
    // Looked up once: the tracer is there from the start or not at all.
    static const Window window =
        reinterpret_cast<Window>(::dlsym(RTLD_DEFAULT, "alloc_trace_window"));
    // Without a tracer loaded, dlsym finds nothing and the call does nothing.
    if (window) window(open ? 1 : 0);
}

int RunBenchmarks(int argc, char** argv, const char* program) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Checked after the whole run, so one allocating benchmark doesn't keep the others from
    // reporting their figures.
    if (gSteadyStateAllocated) {
        std::fprintf(stderr,
                     "%s: a steady-state step allocated on the heap (see its allocs counter)\n",
                     program);
        return 1;
    }
    return 0;
}

}  // namespace bench
