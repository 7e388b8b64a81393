// The trace: one JSON object per line for every observable effect (prefs
// writes, money, log lines, haptics, scene loads, widget texts, analytics),
// each stamped with the frame number and game time. QA and the end-to-end
// tests read it, so its shape is kept stable.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Time;

class Trace {
public:
    using Json = nlohmann::ordered_json;

    explicit Trace(const Time& time) : _time(time) {}
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Starts writing to a file (truncated). False, with nothing changed, when it
    // cannot be opened.
    bool OpenFile(const std::filesystem::path& path);
    // Keeps records in memory as well (tests read them with Records()).
    void SetCapture(bool capture) { _capture = capture; }
    bool Active() const { return _file != nullptr || _capture; }

    // Writes {"frame":…, "t":…, "kind": kind, …fields}. Cheap when inactive.
    void Record(std::string_view kind, Json fields = Json::object());

    const std::vector<Json>& Records() const { return _records; }
    // Records of one kind, in order.
    std::vector<Json> Of(std::string_view kind) const;
    void ClearRecords() { _records.clear(); }
    void Flush();

private:
    const Time& _time;
    std::FILE* _file = nullptr;
    bool _capture = false;
    std::vector<Json> _records;
};

}  // namespace engine
