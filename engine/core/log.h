// The debug log: stderr and tidyrow.log in the data folder, every line also
// recorded in the trace. One logger per runtime (no global spdlog state). The
// file is bounded: past its size it becomes tidyrow.1.log (the one before that
// tidyrow.2.log, and so on), and the oldest beyond the kept number is deleted.
#pragma once

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <spdlog/fmt/fmt.h>

namespace spdlog {
class logger;
}

namespace engine {

class Trace;

enum class LogLevel { Debug, Info, Warn, Error };

// How much of the log the data folder keeps.
struct LogFileLimits {
    size_t bytesPerFile = 1024 * 1024;  // about a thousand levels' worth
    size_t olderFiles = 2;              // tidyrow.1.log, tidyrow.2.log
};

class Log {
public:
    // logFile empty: no file. stderr may be turned off for quiet tests. A file
    // that is there already is written on, and rotated once it is full.
    Log(Trace& trace, const std::filesystem::path& logFile, bool toStderr,
        LogFileLimits limits = {});
    ~Log();

    template <class... Args>
    void Info(fmt::format_string<Args...> format, Args&&... args) {
        Format(LogLevel::Info, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void Warn(fmt::format_string<Args...> format, Args&&... args) {
        Format(LogLevel::Warn, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void Error(fmt::format_string<Args...> format, Args&&... args) {
        Format(LogLevel::Error, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void Debug(fmt::format_string<Args...> format, Args&&... args) {
        Format(LogLevel::Debug, format, std::forward<Args>(args)...);
    }

    void Write(LogLevel level, std::string_view message);
    void Flush();

private:
    // Formatted on the stack: a line of the usual length costs no allocation.
    template <class... Args>
    void Format(LogLevel level, fmt::format_string<Args...> format, Args&&... args) {
        fmt::memory_buffer line;
        fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
        Write(level, std::string_view(line.data(), line.size()));
    }

    Trace& _trace;
    std::shared_ptr<spdlog::logger> _logger;
};

}  // namespace engine
