// One analytics call as the game makes it, durable write included: the
// publisher SDK started as in the shipped game (its outbox in the data folder,
// the sender handing batches to the JSON-lines file on its own thread), and
// the game's reports on top. The goal is at most 50 µs a call. And opening the
// outbox at start, on a fresh data folder and on a later start's. Figures:
// docs/benchmarks.md.
#include <optional>

#include <benchmark/benchmark.h>

#include "bench/support/bench_folder.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "game/analytics/analytics_reports.h"
#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/outbox.h"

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

// A call made after the sender has sent everything (the usual case: a level
// makes a call every few seconds, the sender passes every five): it must not
// pay for the log's fold-back, which once made it start the log over and sync.
void BM_CallAfterASend(benchmark::State& state) {
    AnalyticsRun run("after-send");
    auto& analytics = Brindle::QuillSDK::BrindleSDK::Analytics();
    auto& tracker = analytics.GetLevel(1);
    for (auto _ : state) {
        state.PauseTiming();
        analytics.Flush();
        state.ResumeTiming();
        tracker.CustomEvent("ZONE_1_DONE");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallAfterASend)->Unit(benchmark::kMicrosecond);

// A level's start: the money value, "LVL" read, the progression event.
void BM_SendLevelStartReport(benchmark::State& state) {
    AnalyticsRun run("start");
    for (auto _ : state) Menu::SendLevelStartReport(*run.runtime);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendLevelStartReport)->Unit(benchmark::kMicrosecond);

// The outbox's open at start, closing left out (it ends a session): on a fresh
// data folder the file is made, on a later start's it is checked and taken.
void BM_OpenOutbox(benchmark::State& state) {
    const bool fresh = state.range(0) == 0;
    bench::BenchFolder folder(fresh ? "open-fresh" : "open-later");
    engine::Time time;
    engine::Trace trace(time);
    engine::Log log(trace, {}, /*toStderr=*/false);
    const std::filesystem::path file = folder.Path() / "analytics.sqlite";
    {
        Brindle::QuillSDK::Outbox outbox(log, file);
        for (int i = 0; i < 20; ++i)
            outbox.Append(1, 1, "CustomEvent", R"({"name":"ZONE_1_DONE"})");
    }
    std::optional<Brindle::QuillSDK::Outbox> outbox;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            for (const char* part : {"", "-wal", "-shm"})
                std::filesystem::remove(file.string() + part);
            state.ResumeTiming();
        }
        outbox.emplace(log, file);
        benchmark::DoNotOptimize(outbox->IsPersistent());
        state.PauseTiming();
        outbox.reset();
        state.ResumeTiming();
    }
    state.SetLabel(fresh ? "fresh data folder" : "a later start");
}
BENCHMARK(BM_OpenOutbox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
