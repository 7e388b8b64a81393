// One analytics call as the game makes it, durable write included: the
// publisher SDK started as in the shipped game (its outbox in the data folder,
// the sender handing batches to the JSON-lines file on its own thread), and
// the game's reports on top. The goal is at most 50 µs a call. Figures:
// docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include "bench/support/bench_folder.h"

#include "engine/runtime/runtime.h"
#include "game/analytics/analytics_reports.h"
#include "sdk/brindle/brindle_sdk.h"

namespace {

// A runtime as the game makes one, start-up hooks (wallet, SDK) included.
struct AnalyticsRun {
    explicit AnalyticsRun(const char* name) : folder(name) {
        engine::RuntimeOptions options;
        options.dataDir = folder.Path();
        options.seed = 1;
        options.logToStderr = false;
        runtime = std::make_unique<engine::Runtime>(options);
        runtime->RunStartupHooks();
    }
    bench::BenchFolder folder;
    std::unique_ptr<engine::Runtime> runtime;
};

// The bare SDK call: a tracker's custom event, stored in its own transaction.
void BM_TrackerCustomEvent(benchmark::State& state) {
    AnalyticsRun run("tracker");
    auto& tracker = Brindle::QuillSDK::BrindleSDK::Analytics().GetLevel(1);
    for (auto _ : state) tracker.CustomEvent("ZONE_1_DONE");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrackerCustomEvent)->Unit(benchmark::kMicrosecond);

// What a stage's end costs the game: the log line, "LVL" read, the call.
void BM_SendCustomLevelEvent(benchmark::State& state) {
    AnalyticsRun run("custom");
    for (auto _ : state)
        Menu::SendCustomLevelEvent(*run.runtime, "1 STAGE SUCCESSFULLY ENDED", "ZONE_1_DONE");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendCustomLevelEvent)->Unit(benchmark::kMicrosecond);

// A level's start: the money value, "LVL" read, the progression event.
void BM_SendLevelStartReport(benchmark::State& state) {
    AnalyticsRun run("start");
    for (auto _ : state) Menu::SendLevelStartReport(*run.runtime);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendLevelStartReport)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
