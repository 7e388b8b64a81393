// The debug log: stderr and tidyrow.log in the data folder, every line also
// recorded in the trace. One logger per runtime (no global spdlog state).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <spdlog/fmt/fmt.h>

namespace spdlog {
class logger;
}

namespace engine {

class Trace;

enum class LogLevel { Debug, Info, Warn, Error };

class Log {
public:
    // logFile empty: no file. stderr may be turned off for quiet tests.
    Log(Trace& trace, const std::filesystem::path& logFile, bool toStderr);
    ~Log();

    template <class... Args>
    void Info(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void Warn(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void Error(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void Debug(fmt::format_string<Args...> format, Args&&... args) {
        Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
    }

    void Write(LogLevel level, const std::string& message);
    void Flush();

private:
    Trace& _trace;
    std::shared_ptr<spdlog::logger> _logger;
};

}  // namespace engine
