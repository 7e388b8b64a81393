// What a saved-preference set costs the frame that makes it: on a file of its
// own (one transaction appended to the write-ahead log, synced by the prefs'
// own thread), back to back and one every 2 ms, and while another
// program holds the file's write lock, where the set must not wait for it
// (the value waits in memory and is tried again between frames).
// Figures: docs/benchmarks.md.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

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

// Beside the mean, the slowest set of the run and the 99th percentile: a set
// that waits for the disk shows there first, as one frame that stalls.
void TimedSets(benchmark::State& state, std::chrono::microseconds pause) {
    PrefsBench b("set");
    int money = 0;
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.prefs.SetInt("MONEY", ++money);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (pause.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(pause);
            state.ResumeTiming();
        }
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
        state.counters["max_us"] = micros.back();
    }
    // Each save was handed to the prefs' thread; this waits for it, untimed.
    state.counters["synced"] = b.prefs.WaitUntilDurable() ? 1 : 0;
}

// Sets back to back, as fast as they go.
void BM_PrefsSet(benchmark::State& state) {
    TimedSets(state, std::chrono::microseconds(0));
    state.SetLabel("sets back to back");
}

// A set every 2 ms: more often than any frame rate the game plays at, and
// far more often than the game saves, with the disk's syncs between them.
void BM_PrefsSetEveryFrame(benchmark::State& state) {
    TimedSets(state, std::chrono::microseconds(2000));
    state.SetLabel("a set every 2 ms");
}
BENCHMARK(BM_PrefsSetEveryFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);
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
