// Start-up: from starting the game's process to the first plot's first frame,
// headless. Runs `tidyrow --headless --scene 1 --frames 1` again and again and
// times each run from the spawn to its exit (so the figure also holds the one
// frame and the exit: it bounds start-to-first-frame from above). Once on the
// shipped content as built (its navigation mesh baked beside the plot), once
// on a copy without the baked file, where the mesh is rebuilt (on the loader
// thread; a headless run waits for it before the scene goes live).
// Prints `startup <case> runs=<R> median_ms=<x> min_ms=<y>`.
#include <fcntl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_folder.h"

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
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Measure(const char* name, const fs::path& contentDir, const fs::path& dataDir) {
    const std::vector<std::string> args = {TIDYROW_EXE, "--headless", "--scene", "1", "--frames", "1",
                                           "--content-dir", contentDir.string(), "--data-dir", dataDir.string()};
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
    std::printf("startup %s runs=%d median_ms=%.1f min_ms=%.1f\n", name, kRuns, times[times.size() / 2], times[0]);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main() {
    const fs::path shipped = fs::path(TIDYROW_CONTENT_DIR);
    bench::BenchFolder folder("startup");
    bool ok = Measure("baked", shipped, folder.Path() / "data-baked");

    const fs::path copy = folder.Path() / "content";
    fs::copy(shipped, copy, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        if (entry.path().extension() == ".navmesh") fs::remove(entry.path());
    ok = Measure("without_baked_mesh", copy, folder.Path() / "data-rebuilt") && ok;
    return ok ? 0 : 1;
}
