// What drawing the shipped first plot costs in a real window: the hero walks a
// slow circle while the renderer draws every frame and the picture is shown,
// as in play. Needs a display (run it under xvfb-run for the software
// renderer). Its own program, no Google Benchmark:
//   render_bench [--frames N] [--size WxH]... [--quality low|medium|high|auto]
//                [--scale F] [--shadow-size N] [--passes]
// --quality auto (the default) is what the game picks for this driver;
// --scale overrides the 3D picture's share of the window's pixels;
// --shadow-size the shadow map's texels a side (0: no shadows); --passes
// also times each pass (waiting for the driver after each, so slower overall).
// Prints one line per window size: wall milliseconds per frame, frames a
// second, and the process's CPU time per frame (every thread, the driver's
// included).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "bench/support/allocation_counter.h"
#include "bench/support/bench_folder.h"
#include "engine/graphics/render_quality.h"
#include "engine/input/input.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace {

// Measures what one rendered frame of the game costs in an on-screen window, for one or more
// window sizes. The command line is turned into a frame count, a list of sizes and a set of
// overrides; each size then gets a fresh runtime, window and renderer. A measured frame empties
// the event queue, turns the input axes, steps the runtime, whose render callback draws, and
// swaps. SDL must be initialised before a size is run, and the clocks start only after a warm-up.
// Totals gathered over the run become per-frame averages, partly in the run and partly when
// printed.
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 30;

// User and system time added together, so work on several threads at once can make the CPU figure
// larger than the wall time. For example, 2 s and 500000 µs count as 2.5 s.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Width and height are the drawable's pixels, not the requested window size. The times in passes
// are sums over the measured frames, which main divides by the frame count; wallMs, cpuMs and
// allocsPerFrame are already averages.
struct Result {
    int width = 0, height = 0;
    double wallMs = 0.0, cpuMs = 0.0;
    double allocsPerFrame =
        0.0;  // our code's operator new (the GL driver's own malloc is not counted)
    std::string quality;
    float scale = 1.0f;
    engine::render::Renderer::Stats passes;
};

// An empty optional leaves the value of the quality preset alone, which keeps "not given" apart
// from a given 0.
struct Settings {
    std::optional<engine::QualityLevel> level;  // empty: the driver's default
    std::optional<float> scale;
    std::optional<int> shadowSize;  // 0: no shadows
    bool passes = false;
};

// Returns false before anything is written to out, so a failed size leaves no half-filled result.
// The locals are destroyed in reverse order: the renderer goes first, then its window, then the
// runtime both were used with.
bool RunOne(int width, int height, int frames, const Settings& settings, Result& out) {
    bench::BenchFolder folder("render");
    engine::RuntimeOptions options;
    options.contentDir = TIDYROW_CONTENT_DIR;
    options.dataDir = folder.Path();
    options.seed = 1;
    options.logToFile = false;
    options.logToStderr = false;
    engine::Runtime runtime(options);
    engine::Problems problems;
    runtime.RunStartupHooks();
    // The build list has to be loaded first, since the 1 is an index into it.
    if (!runtime.Scenes().LoadBuildList(problems) || !runtime.Scenes().LoadSceneNow(1, problems)) {
        std::fprintf(stderr, "render_bench: the first plot does not load\n");
        return false;
    }

    engine::SdlWindow window;
    std::string error;
    if (!window.Open("Tidyrow render bench", width, height, error)) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return false;
    }
    engine::render::Renderer renderer(runtime);
    if (!renderer.Init(error)) {
        std::fprintf(stderr, "render_bench: %s\n", error.c_str());
        return false;
    }
    // With vsync on, each swap could wait for the display, and the figures would show its refresh
    // rate instead of the cost of drawing.
    window.SetVSync(false);
    // The driver's name can be asked for only while a GL context is current, hence after the
    // window and renderer are up.
    const std::string glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    engine::RenderQuality quality = engine::RenderQuality::For(
        settings.level.value_or(engine::DefaultQualityLevel(glRenderer)));
    // Overrides go on top of the chosen preset, so they combine with a named level as well as with
    // the driver's default.
    if (settings.scale) quality.resolutionScale = *settings.scale;
    if (settings.shadowSize) {
        quality.shadows = *settings.shadowSize > 0;
        if (quality.shadows) quality.shadowMapSize = *settings.shadowSize;
    }
    renderer.SetQuality(quality);
    renderer.SetTimePasses(settings.passes);
    // Read back from the renderer, so the printed line tells the settings it holds.
    out.quality = engine::QualityLevelName(renderer.Quality().level);
    out.scale = renderer.Quality().resolutionScale;
    int drawWidth = 1, drawHeight = 1;
    window.DrawableSize(drawWidth, drawHeight);
    runtime.onRender = [&] {
        renderer.Render(drawWidth, drawHeight, runtime.GetTime().DeltaTime());
        renderer.EndFrame();
    };

    engine::Input& input = runtime.GetInput();
    float angle = 0.0f;
    // Each frame turns the stick by 0.01 radian: 30 warm-up and 200 measured frames cover 2.3
    // radians, about 132 degrees of the circle.
    auto frame = [&] {
        SDL_Event event;
        // Events are taken off the queue and dropped, so they do not pile up during the run.
        while (SDL_PollEvent(&event)) {
        }
        angle += 0.01f;
        input.SetScreenAxis("Horizontal", std::cos(angle));
        input.SetScreenAxis("Vertical", std::sin(angle));
        runtime.Frame(kFrameSeconds);
        window.Swap();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) frame();
    // Waits until the driver has finished the warm-up's drawing, which would otherwise be charged
    // to the first measured frames.
    glFinish();
    engine::render::Renderer::Stats sum;

    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    const uint64_t allocationsStart = bench::AllocationCount();
    for (int i = 0; i < frames; ++i) {
        frame();
        const auto& st = renderer.LastStats();
        sum.shadowMs += st.shadowMs;
        sum.opaqueMs += st.opaqueMs;
        sum.effectsMs += st.effectsMs;
        sum.worldUiMs += st.worldUiMs;
        sum.resolveMs += st.resolveMs;
        sum.interfaceMs += st.interfaceMs;
        // Draw calls are the last frame's count, not a sum, so main prints them undivided.
        sum.drawCalls = st.drawCalls;
    }
    // Work still queued belongs to the measured frames, so it is waited for before the clocks are
    // read.
    glFinish();
    out.passes = sum;
    out.allocsPerFrame = static_cast<double>(bench::AllocationCount() - allocationsStart) / frames;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    // The callback holds references to the renderer and other locals that are destroyed before the
    // runtime.
    runtime.onRender = nullptr;

    out.width = drawWidth;
    out.height = drawHeight;
    // 1.6 s over 200 frames gives 8 ms, which main prints as 125 frames a second.
    out.wallMs = 1000.0 * wall / frames;
    out.cpuMs = 1000.0 * cpu / frames;
    return true;
}

}  // namespace

// Exits with 2 for bad arguments or no display, 1 when at least one size failed, and 0 otherwise.
int main(int argc, char** argv) {
    int frames = 200;
    std::vector<std::pair<int, int>> sizes;
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last fails the i + 1 test and ends in the usage
        // message.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            // At least one frame, because the averages divide by this number; text that is no
            // number counts as 0 and becomes 1.
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 64 || h < 64) {
                std::fprintf(stderr, "render_bench: --size takes WIDTHxHEIGHT, each 64 or more\n");
                return 2;
            }
            sizes.emplace_back(w, h);
        } else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name != "auto") {
                settings.level = engine::ParseQualityLevel(name);
                if (!settings.level) {
                    std::fprintf(stderr,
                                 "render_bench: --quality takes low, medium, high or auto\n");
                    return 2;
                }
            }
        } else if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) {
            settings.scale = static_cast<float>(std::atof(argv[++i]));
        } else if (!std::strcmp(argv[i], "--shadow-size") && i + 1 < argc) {
            settings.shadowSize = std::max(0, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--passes")) {
            settings.passes = true;
        } else {
            std::fprintf(stderr,
                         "usage: render_bench [--frames N] [--size WxH]... [--quality Q] [--scale "
                         "F] [--passes]\n");
            return 2;
        }
    }
    // Without --size, one upright and one wide window are measured.
    if (sizes.empty()) sizes = {{540, 960}, {1280, 720}};

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "render_bench: no display: %s\n", SDL_GetError());
        return 2;
    }
    int status = 0;
    for (const auto& [w, h] : sizes) {
        Result r;
        if (!RunOne(w, h, frames, settings, r)) {
            status = 1;
            // A size that fails does not stop the ones after it.
            continue;
        }
        std::printf(
            "render %dx%d quality=%s scale=%.2f frames=%d ms_per_frame=%.2f fps=%.1f "
            "cpu_ms_per_frame=%.2f "
            "allocs_per_frame=%.2f\n",
            r.width, r.height, r.quality.c_str(), r.scale, frames, r.wallMs, 1000.0 / r.wallMs,
            r.cpuMs, r.allocsPerFrame);
        if (settings.passes) {
            const double n = frames;
            std::printf(
                "  passes ms: shadow=%.2f opaque=%.2f effects=%.2f world_ui=%.2f resolve=%.2f "
                "interface=%.2f "
                "draw_calls=%d\n",
                r.passes.shadowMs / n, r.passes.opaqueMs / n, r.passes.effectsMs / n,
                r.passes.worldUiMs / n, r.passes.resolveMs / n, r.passes.interfaceMs / n,
                r.passes.drawCalls);
        }
        // Each size's figures come out before the next run starts, even when the output is a pipe
        // or a file.
        std::fflush(stdout);
    }
    SDL_Quit();
    return status;
}
