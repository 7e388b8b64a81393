/*
 * Sends a message down two routes: a spdlog logger, built in the constructor from up to two sinks,
 * and the trace while that is active. The templates in the header format a line and hand it to
 * Write, where both routes start. Two small switches turn the engine's level into spdlog's value
 * and into the word stored in the trace.
 */
#include "engine/core/log.h"

#include <algorithm>

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "engine/core/trace.h"

namespace engine {

namespace {
const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

spdlog::level::level_enum ToSpd(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warn:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}
}  // namespace

// The sinks are spdlog's _st kind, which take no lock, so calls on one Log must not overlap across
// threads.
Log::Log(Trace& trace, const std::filesystem::path& logFile, bool toStderr, LogFileLimits limits)
    : _trace(trace) {
    std::vector<spdlog::sink_ptr> sinks;
    if (toStderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_st>());
    if (!logFile.empty()) {
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_st>(
                logFile.string(), std::max<size_t>(limits.bytesPerFile, 1), limits.olderFiles));
        } catch (const std::exception& e) {
            // No log file is no reason to stop the game.
            fmt::print(stderr, "tidyrow: cannot open log file {}: {}\n", logFile.string(),
                       e.what());
        }
    }
    _logger = std::make_shared<spdlog::logger>("tidyrow", sinks.begin(), sinks.end());
    _logger->set_pattern("[%H:%M:%S.%e] [%l] %v");
    _logger->set_level(spdlog::level::debug);
    // Debug and Info lines may wait in the file's buffer until a Warn or Error, a Flush or the
    // destructor pushes them out.
    _logger->flush_on(spdlog::level::warn);
}

Log::~Log() {
    Flush();
}

void Log::Write(LogLevel level, std::string_view message) {
    _logger->log(ToSpd(level), spdlog::string_view_t(message.data(), message.size()));
    if (_trace.Active()) _trace.Record("log", {{"level", LevelName(level)}, {"message", message}});
}

void Log::Flush() {
    _logger->flush();
}

}  // namespace engine
