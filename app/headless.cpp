#include "app/headless.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/autoplay.h"
#include "app/input_script.h"
#include "app/run_end.h"
#include "app/scene_dump.h"
#include "app/temporary_data_dir.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"

namespace app {

namespace {

// dump.json -> dump.3.json: the file of a run's third --dump-at time.
std::string NumberedDumpFile(const std::string& file, size_t number) {
    std::filesystem::path path(file);
    const std::string extension = path.extension().string();
    path.replace_extension();
    return path.string() + "." + std::to_string(number) + extension;
}

constexpr int kDefaultHeadlessFrames = 600;

// Whether the file can be written: opened for appending (created when it was
// not there, and then removed again, so a failed run leaves no empty file that
// would pass for a result).
bool CanWrite(const std::filesystem::path& path) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    if (existed && !std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    std::fclose(f);
    if (!existed) std::filesystem::remove(path, ec);
    return true;
}

// TIDYROW_FIRST_FRAME_FD names a file descriptor the caller (the start-up
// benchmark) reads: one byte is written to it once the first frame is done, so
// a start can be timed to its first frame without the run's end.
void TellFirstFrame() {
    const char* fd = std::getenv("TIDYROW_FIRST_FRAME_FD");
    if (!fd || !*fd) return;
    char* end = nullptr;
    const long n = std::strtol(fd, &end, 10);
    if (*end != '\0' || n < 0 || n > 1024) return;
    const char done = '1';
    if (::write(static_cast<int>(n), &done, 1) != 1) return;
    ::close(static_cast<int>(n));
}

}  // namespace

bool CheckOutputs(const AppConfig& config) {
    for (const std::string& output :
         {config.runtime.traceFile.string(), config.dumpFile, config.screenshotFile}) {
        if (!output.empty() && !CanWrite(output)) {
            std::fprintf(stderr, "tidyrow: cannot write %s\n", output.c_str());
            return false;
        }
    }
    return true;
}

int RunHeadless(const AppConfig& given) {
    AppConfig config = given;
    config.runtime.reproducibleLoads = true;
    // Seed 0 asks for the clock; pick the value here so the log can name it and
    // the run can be repeated.
    if (config.runtime.seed == 0)
        config.runtime.seed =
            static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());

    std::optional<InputScript> script;
    if (!LoadRunScript(config.inputScript, script)) return static_cast<int>(ExitCode::InputScript);
    if (!CheckOutputs(config)) return static_cast<int>(ExitCode::OutputFailed);

    std::string error;
    TemporaryDataDir temporaryData;
    if (config.runtime.dataDir.empty()) {
        if (!temporaryData.Make("headless", error)) {
            std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
            return static_cast<int>(ExitCode::BootFailed);
        }
        config.runtime.dataDir = temporaryData.Path();
    }
    std::unique_ptr<engine::Runtime> runtime = Boot(config, error);
    if (!runtime) {
        std::fprintf(stderr, "tidyrow: the game cannot start:\n%s\n", error.c_str());
        return static_cast<int>(ExitCode::BootFailed);
    }

    if (!temporaryData.Path().empty())
        runtime->GetLog().Info(
            "no --data-dir: playing on a fresh data folder, {} (removed when the run ends)",
            temporaryData.Path().string());

    std::optional<InputScriptPlayer> player;
    if (script) {
        player.emplace(*runtime, std::move(*script));
        runtime->onFrameInput = [&player] { player->ApplyDue(); };
    }
    std::optional<Autoplay> autoplay;
    if (config.autoplay) {
        autoplay.emplace(*runtime,
                         AutoplayOptions{.levels = config.levels, .buyNothing = config.buyNothing});
        runtime->onFrameInput = [&autoplay] { autoplay->Step(); };
    }
    // The run ends early when the script fails or the autoplay has played its levels.
    auto over = [&player, &autoplay] {
        return (player && player->Failed()) || (autoplay && autoplay->Done());
    };
    auto scriptFailed = [&player] { return player && player->Failed(); };

    const engine::Time& time = runtime->GetTime();
    int framesRun = 0;
    // --dump-at: the dump of each time is what a run of `--seconds` that time ends with.
    size_t dumpsWritten = 0;
    bool dumpFailed = false;
    auto dumpDue = [&] {
        while (dumpsWritten < config.dumpAt.size() &&
               time.UnscaledElapsed() + kScriptTimeToleranceSeconds >=
                   config.dumpAt[dumpsWritten]) {
            ++dumpsWritten;
            if (!WriteDump(*runtime, NumberedDumpFile(config.dumpFile, dumpsWritten),
                           config.screenWidth, config.screenHeight, error)) {
                std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
                dumpFailed = true;
            }
        }
    };
    auto frame = [&] {
        runtime->Frame(config.dt);
        if (++framesRun == 1) TellFirstFrame();
        dumpDue();
    };
    const auto loopStart = std::chrono::steady_clock::now();
    if (config.seconds) {
        runtime->GetLog().Info("headless run: scene {}, {} s in frames of {} s, seed {}",
                               config.startScene, *config.seconds, config.dt, config.runtime.seed);
        while (time.UnscaledElapsed() + kScriptTimeToleranceSeconds < *config.seconds && !over())
            frame();
    } else if (autoplay && !config.frames) {
        // As long as the levels take: each level has its own limit of game time.
        runtime->GetLog().Info(
            "headless run: scene {}, autoplay of {} level{} in frames of {} s, seed {}",
            config.startScene, config.levels, config.levels == 1 ? "" : "s", config.dt,
            config.runtime.seed);
        while (!over()) frame();
    } else {
        const int frames = config.frames.value_or(kDefaultHeadlessFrames);
        runtime->GetLog().Info("headless run: scene {}, {} frames of {} s, seed {}",
                               config.startScene, frames, config.dt, config.runtime.seed);
        while (framesRun < frames && !over()) frame();
    }
    if (config.frameTime && framesRun > 0) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loopStart)
                .count();
        std::printf("frame time: %d frames in %.3f ms, %.5f ms a frame\n", framesRun, ms,
                    ms / framesRun);
        std::fflush(stdout);
    }
    if (autoplay) {
        autoplay->Stop(config.seconds ? "the run's --seconds ran out before the level was finished"
                                      : "the run's --frames ran out before the level was finished");
        for (const LevelResult& result : autoplay->Results())
            std::printf("%s\n", DescribeLevelResult(result).c_str());
        if (!autoplay->StopReason().empty())
            std::printf("stopped: %s\n", autoplay->StopReason().c_str());
        std::fflush(stdout);
    }

    // The run's length is the caller's choice, so this is no failure; the trace
    // then lacks the lines of the events not reached, and the log says why.
    if (player && !player->Finished())
        runtime->GetLog().Warn("the run ended before the input script did: {}", player->Pending());

    int code = static_cast<int>(ExitCode::Ok);
    // The dump is written even when the script stopped the run: it shows what
    // the scene looked like when the event could not be applied.
    if (!config.dumpFile.empty() &&
        !WriteDump(*runtime, config.dumpFile, config.screenWidth, config.screenHeight, error)) {
        std::fprintf(stderr, "tidyrow: %s\n", error.c_str());
        code = static_cast<int>(ExitCode::OutputFailed);
    }
    if (dumpFailed) code = static_cast<int>(ExitCode::OutputFailed);
    if (scriptFailed()) code = static_cast<int>(ExitCode::InputScript);
    if (autoplay && !autoplay->AllFinished() && code == static_cast<int>(ExitCode::Ok))
        code = static_cast<int>(ExitCode::Unfinished);
    runtime->onFrameInput = nullptr;
    code = EndRun(*runtime, code);
    runtime.reset();
    return code;
}

}  // namespace app
