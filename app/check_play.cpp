// `tidyrow check --play`: every level of the build played headless by the
// autoplay, each on an empty data folder of its own (a first start of the
// game), after the static checks.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <spdlog/fmt/fmt.h>

#include "app/autoplay.h"
#include "app/headless.h"
#include "app/temporary_data_dir.h"
#include "engine/core/problem.h"
#include "engine/core/scene.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"

namespace app {

namespace {

// A level's own errors are shown under its line, this many at most.
constexpr size_t kErrorLinesShown = 5;

// The error lines of a run's log file, without their time stamps.
std::vector<std::string> ErrorLines(const std::filesystem::path& logFile) {
    std::vector<std::string> errors;
    std::ifstream in(logFile);
    const std::string mark = "] [error] ";
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(mark); at != std::string::npos)
            errors.push_back(line.substr(at + mark.size()));
    return errors;
}

struct Played {
    LevelResult result;
    std::vector<std::string> errors;
};

Played PlayLevel(const AppConfig& given, int buildIndex) {
    Played played;
    played.result.buildIndex = buildIndex;
    TemporaryDataDir data;
    std::string error;
    if (!data.Make("play", error)) {
        played.result.blocked = error;
        return played;
    }
    AppConfig config = given;
    config.startScene = buildIndex;
    config.runtime.dataDir = data.Path();
    config.runtime.reproducibleLoads = true;
    config.runtime.traceFile.clear();
    // The level's log stays in its data folder; its errors are shown under its line.
    config.runtime.logToStderr = false;
    config.runtime.logToFile = true;
    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_ptr<engine::Runtime> runtime = Boot(config, error);
        if (!runtime) {
            played.result.blocked = "the level does not start: " + error;
            return played;
        }
        played.result.scene = runtime->ActiveScene().Name();
        Autoplay autoplay(*runtime, AutoplayOptions{1});
        runtime->onFrameInput = [&autoplay] { autoplay.Step(); };
        while (!autoplay.Done()) runtime->Frame(config.dt);
        runtime->onFrameInput = nullptr;
        if (!autoplay.Results().empty()) played.result = autoplay.Results().front();
        if (played.result.blocked.empty() && !autoplay.StopReason().empty())
            played.result.blocked = autoplay.StopReason();
        runtime->Shutdown();
    }
    if (played.result.wallSeconds == 0.0)
        played.result.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    played.errors = ErrorLines(data.Path() / "tidyrow.log");
    return played;
}

}  // namespace

int RunCheckPlay(const AppConfig& given, std::ostream& out) {
    // The static checks first; the levels are played whatever they found, so
    // a designer sees at once what the problems do to the play (a level that
    // does not load gets its line too).
    const int checked = RunCheck(given.runtime, {}, out);

    int sceneCount = 0;
    std::vector<std::string> scenePaths;
    {
        TemporaryDataDir scratch;
        std::string error;
        engine::RuntimeOptions options = given.runtime;
        options.logToFile = false;
        options.traceFile.clear();
        if (!scratch.Make("play", error)) {
            out << "tidyrow check --play: " << error << '\n';
            return static_cast<int>(ExitCode::Problems);
        }
        options.dataDir = scratch.Path();
        engine::Runtime runtime(options);
        engine::Problems ignored;
        runtime.Scenes().LoadBuildList(ignored);
        sceneCount = runtime.Scenes().SceneCount();
        for (int i = 0; i < sceneCount; ++i) scenePaths.push_back(runtime.Scenes().ScenePath(i));
    }

    int unfinished = 0;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    for (int index = 1; index < sceneCount; ++index) {
        const Played played = PlayLevel(given, index);
        if (!played.result.finished) ++unfinished;
        gameSeconds += played.result.gameSeconds;
        wallSeconds += played.result.wallSeconds;
        LevelResult shown = played.result;
        // A level that does not start is named by its file.
        if (shown.scene.empty()) shown.scene = scenePaths[static_cast<size_t>(index)];
        out << DescribeLevelResult(shown) << '\n';
        for (size_t i = 0; i < played.errors.size() && i < kErrorLinesShown; ++i)
            out << "  error in the log: " << played.errors[i] << '\n';
        if (played.errors.size() > kErrorLinesShown)
            out << "  (" << played.errors.size() - kErrorLinesShown << " more error lines)\n";
        out.flush();
    }

    const int levels = std::max(0, sceneCount - 1);
    const char* noun = levels == 1 ? "level" : "levels";
    if (unfinished > 0) {
        out << unfinished << " of " << levels << ' ' << noun << " not finished\n";
        return static_cast<int>(ExitCode::Problems);
    }
    const bool ok = checked == static_cast<int>(ExitCode::Ok);
    out << fmt::format("{}{} {} played to the end, {:.1f} s of game time in {:.2f} s wall\n",
                       ok ? "ok: " : "", levels, noun, gameSeconds, wallSeconds);
    return ok ? static_cast<int>(ExitCode::Ok) : checked;
}

}  // namespace app
