// What the interface layout and run-time material edits cost per frame, and
// that neither allocates: a layout group placing 16 children (the windowed
// renderer runs it for every live group each frame) and one step of a dirt
// fade (a float written by id into a shared material, read back by the
// renderers that share it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/support/allocation_counter.h"
#include "engine/graphics/material.h"
#include "engine/ui/layout_group.h"

namespace {

bool g_allocated = false;

void ReportAllocations(benchmark::State& state, uint64_t before) {
    const double perIteration = static_cast<double>(bench::AllocationCount() - before) /
                                static_cast<double>(state.iterations());
    state.counters["allocs_per_iteration"] = perIteration;
    if (perIteration > 0.0) {
        g_allocated = true;
        state.SetLabel("ALLOCATES");
    }
}

void BM_LayoutGroupPlace(benchmark::State& state) {
    engine::LayoutGroup group;
    group.kind = static_cast<engine::LayoutKind>(state.range(0));
    group.spacing = {12, 12};
    group.padding = {20, 20, 20, 20};
    group.cellSize = {120, 120};
    engine::Vec2 sizes[16];
    for (int i = 0; i < 16; ++i) sizes[i] = {100.0f + 5.0f * static_cast<float>(i), 80.0f};
    engine::LayoutRect out[16];
    const engine::LayoutRect parent{{0, 0}, {1080, 1920}};
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        group.Place(parent, 0.5f, sizes, out);
        benchmark::DoNotOptimize(out);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_LayoutGroupPlace)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"});

void BM_SharedMaterialFadeStep(benchmark::State& state) {
    engine::Material ground;
    ground.SetColor({0.5f, 0.75f, 0.35f, 1.0f});
    ground.SetTexture(engine::Material::kMainTexture, "textures/grass.png");
    ground.SetTexture(engine::Material::kDetailTexture, "textures/dirt.png");
    ground.EnableKeyword(engine::Material::kDetailKeyword);
    ground.SetFloat(engine::Material::kDetailScale, 1.0f);
    static const int scaleId = engine::Material::PropertyToId(engine::Material::kDetailScale);
    float t = 0.0f;
    const uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        t = t > 1.0f ? 0.0f : t + 0.01f;
        ground.SetFloat(scaleId, 1.0f - t);
        // What the renderer reads of it for each batch drawn with it.
        benchmark::DoNotOptimize(ground.GetFloat(engine::Material::DetailScaleId(), 1.0f));
        benchmark::DoNotOptimize(ground.IsKeywordEnabled(engine::Material::kDetailKeyword));
        benchmark::DoNotOptimize(ground.HasTexture(engine::Material::DetailTextureId()));
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_SharedMaterialFadeStep);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_allocated) std::fprintf(stderr, "a steady-state step allocated\n");
    return g_allocated ? 1 : 0;
}
