// What a saved-preference set costs the frame that makes it: on a file of its
// own (one transaction, one sync of the write-ahead log), and while another
// program holds the file's write lock, where the set must not wait for it
// (the value waits in memory and is tried again between frames).
// Figures: docs/benchmarks.md.
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include "bench/support/bench_folder.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/prefs/prefs.h"

namespace {

struct PrefsBench {
    explicit PrefsBench(const char* name) : folder(name) {}
    bench::BenchFolder folder;
    engine::Time time;
    engine::Trace trace{time};
    engine::Log log{trace, {}, false};
    engine::Prefs prefs{log, trace, folder.Path() / "prefs.sqlite"};
};

void BM_PrefsSet(benchmark::State& state) {
    PrefsBench b("set");
    int money = 0;
    for (auto _ : state) b.prefs.SetInt("MONEY", ++money);
    state.SetLabel("write-through, synced");
}
BENCHMARK(BM_PrefsSet)->Unit(benchmark::kMicrosecond);

void BM_PrefsSetWhileAnotherCopyHoldsTheLock(benchmark::State& state) {
    PrefsBench b("locked");
    b.prefs.SetInt("MONEY", 0);
    sqlite3* other = nullptr;
    sqlite3_open((b.folder.Path() / "prefs.sqlite").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    int money = 0;
    for (auto _ : state) b.prefs.SetInt("MONEY", ++money);
    state.counters["waiting"] = static_cast<double>(b.prefs.WaitingCount());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    state.SetLabel("the set is refused at once and waits in memory");
}
BENCHMARK(BM_PrefsSetWhileAnotherCopyHoldsTheLock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
