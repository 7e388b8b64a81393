// Saved preferences (stub; the full module replaces this).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {
class Log;
class Trace;
class Prefs {
public:
    Prefs(Log& log, Trace& trace, const std::filesystem::path& file) : _log(log), _trace(trace) {}
    int GetInt(std::string_view key, int defaultValue = 0) const { return defaultValue; }
    void SetInt(std::string_view key, int value) {}
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const { return defaultValue; }
    void SetFloat(std::string_view key, float value) {}
    bool HasKey(std::string_view key) const { return false; }
private:
    Log& _log;
    Trace& _trace;
};
}  // namespace engine
