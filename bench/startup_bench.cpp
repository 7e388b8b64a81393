// Start-up: from starting the game's process to the first plot's first frame,
// headless, side by side with the bare process start. Runs `tidyrow --help`
// (the process and its shared libraries, no runtime) and `tidyrow --headless
// --scene 1 --frames 1` in turns, again and again, so both meet the same load
// of the machine. A plot run is timed from its spawn to the byte it writes to
// TIDYROW_FIRST_FRAME_FD once its first frame is done, and to its exit. Once on
// the shipped content as built (its navigation mesh baked beside the plot),
// once on a copy without the baked file, where the mesh is rebuilt (on the
// loader thread; a headless run waits for it before the scene goes live).
// Every plot run starts on a fresh data folder, as a first start does.
// Prints `startup <case> runs=<R> help_ms=<median> first_frame_ms=<median>
// (min <x>) exit_ms=<median> ratio=<first frame / help>`. An executable named
// on the command line is timed instead of this build's (it must tell its first
// frame the same way).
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

struct RunTimes {
    double firstFrameMs = -1.0;  // negative: the run does not tell (or failed)
    double exitMs = -1.0;        // negative: the run failed
};

// One run's times from its spawn; its first frame is told through a pipe.
RunTimes RunOnce(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int told[2];
    if (pipe(told) != 0) return {};
    constexpr int kChildFd = 3;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("TIDYROW_FIRST_FRAME_FD=" + std::to_string(kChildFd));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The read end first: it may be the very number the write end goes to.
    posix_spawn_file_actions_addclose(&actions, told[0]);
    posix_spawn_file_actions_adddup2(&actions, told[1], kChildFd);
    if (told[1] != kChildFd) posix_spawn_file_actions_addclose(&actions, told[1]);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(told[1]);
    RunTimes times;
    if (spawned != 0) {
        close(told[0]);
        return times;
    }
    char byte = 0;
    if (read(told[0], &byte, 1) == 1)
        times.firstFrameMs =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(told[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    times.exitMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return times;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The executable timed: this build's, or the one named on the command line
// (another build of the game, to compare with).
std::string g_exe = TIDYROW_EXE;

std::vector<std::string> PlotRun(const fs::path& contentDir, const fs::path& dataDir) {
    return {g_exe, "--headless",    "--scene",           "1",          "--frames",
            "1",   "--content-dir", contentDir.string(), "--data-dir", dataDir.string()};
}

// The bare process start and the plot's start in turns, each plot run on a fresh data folder.
bool Measure(const char* name, const fs::path& contentDir, const fs::path& dataRoot) {
    const std::vector<std::string> help = {g_exe, "--help"};
    RunOnce(help);  // the first runs warm the file cache
    RunOnce(PlotRun(contentDir, dataRoot / "warm"));
    std::vector<double> helpMs, firstFrameMs, exitMs;
    for (int i = 0; i < kRuns; ++i) {
        const RunTimes bare = RunOnce(help);
        const RunTimes plot = RunOnce(PlotRun(contentDir, dataRoot / std::to_string(i)));
        if (bare.exitMs < 0.0 || plot.exitMs < 0.0 || plot.firstFrameMs < 0.0) {
            std::printf("startup %s failed: the game did not run\n", name);
            return false;
        }
        helpMs.push_back(bare.exitMs);
        firstFrameMs.push_back(plot.firstFrameMs);
        exitMs.push_back(plot.exitMs);
    }
    const double helpMedian = Median(helpMs);
    const double firstMedian = Median(firstFrameMs);
    std::printf(
        "startup %s runs=%d help_ms=%.1f first_frame_ms=%.1f (min %.1f) exit_ms=%.1f "
        "ratio=%.2f\n",
        name, kRuns, helpMedian, firstMedian,
        *std::min_element(firstFrameMs.begin(), firstFrameMs.end()), Median(exitMs),
        firstMedian / helpMedian);
    std::fflush(stdout);
    return true;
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

int main(int argc, char** argv) {
    if (argc > 1) g_exe = argv[1];
    const fs::path shipped = fs::path(TIDYROW_CONTENT_DIR);
    bench::BenchFolder folder("startup");
    bool ok = Measure("baked", shipped, folder.Path() / "data-baked");
    ok = MeasureSwitch("baked", shipped, folder.Path() / "data-switch-baked") && ok;

    const fs::path copy = folder.Path() / "content";
    fs::copy(shipped, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.path().extension() == ".navmesh") fs::remove(entry.path());
    ok = Measure("without_baked_mesh", copy, folder.Path() / "data-rebuilt") && ok;
    ok = MeasureSwitch("without_baked_mesh", copy, folder.Path() / "data-switch-rebuilt") && ok;
    return ok ? 0 : 1;
}
