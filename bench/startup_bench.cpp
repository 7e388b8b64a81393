// Start-up: from starting the game's process to the first plot's first frame,
// headless. Runs `tidyrow --headless --scene 1 --frames 1` again and again and
// times each run from the spawn to its exit (so the figure also holds the one
// frame and the exit: it bounds start-to-first-frame from above). Once on the
// shipped content as built (its navigation mesh baked beside the plot), once
// on a copy without the baked file, where the mesh is rebuilt (on the loader
// thread; a headless run waits for it before the scene goes live).
// Prints `startup <case> runs=<R> median_ms=<x> min_ms=<y>`, first for the
// bare process (`--help`: what starting any run costs before the runtime).
//
// Then a scene switch as the game makes it: from the loading scene to the first
// plot with LoadSceneAsync, frames running all along (a millisecond apart, as a
// window's would), timing each frame on the main thread. Nothing is drawn: this
// is the switch's own share of the frames the window shows. Prints
// `switch <case> runs=<R> longest_frame_ms=<median of the runs' longest>
// switch_frame_ms=<median of the frames that made the plot live>`.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_folder.h"
#include "engine/navigation/navigation.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 25;

// One run's wall time in milliseconds; negative when it failed.
double RunOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1.0;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Measure(const char* name, const std::vector<std::string>& args) {
    RunOnce(args);  // the first run warms the file cache
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double ms = RunOnce(args);
        if (ms < 0.0) {
            std::printf("startup %s failed: the game did not run\n", name);
            return false;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("startup %s runs=%d median_ms=%.1f min_ms=%.1f\n", name, kRuns,
                times[times.size() / 2], times[0]);
    std::fflush(stdout);
    return true;
}

std::vector<std::string> PlotRun(const fs::path& contentDir, const fs::path& dataDir) {
    return {TIDYROW_EXE, "--headless",    "--scene",           "1",          "--frames",
            "1",         "--content-dir", contentDir.string(), "--data-dir", dataDir.string()};
}

bool MeasureSwitch(const char* name, const fs::path& contentDir, const fs::path& dataDir) {
    std::vector<double> longest, switching;
    for (int run = 0; run < kRuns; ++run) {
        engine::RuntimeOptions options;
        options.dataDir = dataDir;
        options.contentDir = contentDir;
        options.logToFile = false;
        options.logToStderr = false;
        engine::Runtime runtime(options);
        engine::Problems problems;
        if (!runtime.Scenes().LoadBuildList(problems) ||
            !runtime.Scenes().LoadSceneNow(0, problems)) {
            std::printf("switch %s failed: the loading scene does not load\n", name);
            return false;
        }
        for (int i = 0; i < 10; ++i) runtime.Frame(1.0f / 60.0f);
        const auto load = runtime.Scenes().LoadSceneAsync(1);
        double worst = 0.0, switched = 0.0;
        // Until the plot is live and its mesh is in (a rebuild arrives later).
        for (int frame = 0; frame < 5000; ++frame) {
            const auto start = Clock::now();
            runtime.Frame(1.0f / 60.0f);
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            worst = std::max(worst, ms);
            if (load->IsDone() && switched == 0.0) switched = ms;
            if (load->IsDone() && !runtime.GetNavigation().IsRebuilding()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!load->IsDone() || load->Failed() || !runtime.GetNavigation().HasMesh()) {
            std::printf("switch %s failed: the plot did not load\n", name);
            return false;
        }
        longest.push_back(worst);
        switching.push_back(switched);
    }
    std::sort(longest.begin(), longest.end());
    std::sort(switching.begin(), switching.end());
    std::printf("switch %s runs=%d longest_frame_ms=%.2f switch_frame_ms=%.2f\n", name, kRuns,
                longest[longest.size() / 2], switching[switching.size() / 2]);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main() {
    const fs::path shipped = fs::path(TIDYROW_CONTENT_DIR);
    bench::BenchFolder folder("startup");
    // The floor: the same process starting and printing its help (the loader
    // mapping its shared libraries), no runtime at all.
    bool ok = Measure("process_only", {TIDYROW_EXE, "--help"});
    ok = Measure("baked", PlotRun(shipped, folder.Path() / "data-baked")) && ok;
    ok = MeasureSwitch("baked", shipped, folder.Path() / "data-switch-baked") && ok;

    const fs::path copy = folder.Path() / "content";
    fs::copy(shipped, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.path().extension() == ".navmesh") fs::remove(entry.path());
    ok = Measure("without_baked_mesh", PlotRun(copy, folder.Path() / "data-rebuilt")) && ok;
    ok = MeasureSwitch("without_baked_mesh", copy, folder.Path() / "data-switch-rebuilt") && ok;
    return ok ? 0 : 1;
}
