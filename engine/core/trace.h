// The trace: one JSON object per line for every observable effect (prefs
// writes, money, log lines, haptics, sounds, scene loads, widget texts,
// analytics), each stamped with the frame number and game time. QA and the
// end-to-end tests read it, so its shape is kept stable. Writing never throws:
// bytes that are not UTF-8 are replaced, and a file that cannot be written is
// reported (WriteFailed) rather than silently cut.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Time;

// The float as the shortest decimal that reads back as it, so the trace shows
// 0.1 rather than 0.10000000149011612. Infinities and NaN pass unchanged.
double TraceNumber(float value);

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
    // Strings that are not UTF-8 are written with U+FFFD in place of the bad bytes.
    void Record(std::string_view kind, Json fields = Json::object());

    const std::vector<Json>& Records() const { return _records; }
    // Records of one kind, in order.
    std::vector<Json> Of(std::string_view kind) const;
    void ClearRecords() { _records.clear(); }
    // Pushes buffered lines to the file; false once any write has failed.
    bool Flush();
    // Flushes and closes the file (records in memory stay); false once any write
    // has failed. Later records go to memory only.
    bool CloseFile();

    // True once a line could not be written in full: the file is cut short.
    // Nothing more is written to it after the first failure.
    bool WriteFailed() const { return _writeFailed; }
    // What went wrong, naming the file and the frame of the first lost line.
    const std::string& WriteError() const { return _writeError; }
    // Called once, at the first failed write, with WriteError() (the runtime logs it).
    std::function<void(const std::string&)> onWriteFailed;

private:
    void Fail(int error);

    const Time& _time;
    std::FILE* _file = nullptr;
    std::filesystem::path _path;
    bool _capture = false;
    bool _writeFailed = false;
    std::string _writeError;
    std::vector<Json> _records;
};

}  // namespace engine
