// The headless game loop, `tidyrow check` and `tidyrow reports`: what the command line runs
// besides the windowed game. Both return the process exit code.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_config.h"

namespace app {

// Exit codes of a run, kept stable for scripts and the end-to-end tests.
enum class ExitCode : int {
    Ok = 0,
    Problems = 1,      // `tidyrow check` found problems
    NotInBuild = 2,    // asked for something this build lacks (the window)
    InputScript = 3,   // the input script is bad or an event could not be applied
    BootFailed = 4,    // the build list or the start scene did not load
    OutputFailed = 5,  // the trace or dump file cannot be written
    Unfinished = 6,    // the autoplay could not finish a level it was asked to play
};

// Whether the trace, dump and screenshot files asked for can be written, so a
// run that could not keep its results fails before it starts rather than after
// ten minutes of play. False with a line on stderr naming the file.
bool CheckOutputs(const AppConfig& config);

// Runs `config.frames` frames (or `config.seconds` seconds; 600 frames when
// neither is set) of `config.dt` each, playing the input script, then writes
// the dump. Messages go to stderr.
int RunHeadless(const AppConfig& config);

// Validates the build list and its scenes, or only `files` (content paths, or
// paths of files inside the content folder). One line per problem on `out`,
// then a summary.
int RunCheck(const engine::RuntimeOptions& options, const std::vector<std::string>& files,
             std::ostream& out);

// `tidyrow check --play`: the static checks, then every level of the build
// played headless by the autoplay, each from an empty data folder (seed and
// frame time from `config`). One line per level on `out`, then a summary; 0
// only when every level finished.
int RunCheckPlay(const AppConfig& config, std::ostream& out);

// `tidyrow types`: every component type a scene file may name, with its fields
// and the operations a button can be bound to. Returns the exit code (0).
int RunTypes(std::ostream& out);

// `tidyrow reports`: the analytics calls in the outbox of `dataDir` (empty:
// the player's folder), queued and sent, oldest first. Reads without writing,
// so a running game is not disturbed. 0, or 1 when the outbox cannot be read.
int RunReports(const std::filesystem::path& dataDir, std::ostream& out);

// The content path (relative to contentDir, with '/') for a `check` argument:
// a path inside content/ as given, or a file path that lies inside the content
// folder. Empty, with `whyNot`, for a file elsewhere.
std::string ToContentPath(const std::string& argument, const std::filesystem::path& contentDir,
                          std::string& whyNot);

}  // namespace app
