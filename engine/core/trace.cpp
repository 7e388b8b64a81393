#include "engine/core/trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/time.h"

namespace engine {

double TraceNumber(float value) {
    if (!std::isfinite(value)) return value;
    char text[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
    // This libc++ (the browser build's) has no float to_chars: the fewest
    // significant digits that read back as the float are the same text.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return std::strtod(text, nullptr);
#else
    const auto result = std::to_chars(text, text + sizeof text, value);
    double shortest = value;
    std::from_chars(text, result.ptr, shortest);
    return shortest;
#endif
}

Trace::~Trace() {
    CloseFile();
}

bool Trace::OpenFile(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    CloseFile();
    _file = f;
    _path = path;
    _writeFailed = false;
    _writeError.clear();
    return true;
}

void Trace::Record(std::string_view kind, Json fields) {
    if (!Active()) return;
    Json line = Json::object();
    line["frame"] = _time.FrameCount();
    line["t"] = std::round(_time.Elapsed() * 1e6) / 1e6;
    line["kind"] = kind;
    for (auto& [key, value] : fields.items()) line[key] = value;
    if (_file) {
        // A folder name or a player's text may hold any bytes: replaced, the
        // line stays valid JSON and the run goes on.
        std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        if (std::fwrite(text.data(), 1, text.size(), _file) != text.size()) Fail(errno);
    }
    if (_capture) _records.push_back(std::move(line));
}

std::vector<Trace::Json> Trace::Of(std::string_view kind) const {
    std::vector<Json> out;
    for (const Json& r : _records)
        if (r["kind"] == kind) out.push_back(r);
    return out;
}

bool Trace::Flush() {
    if (_file && std::fflush(_file) != 0) Fail(errno);
    return !_writeFailed;
}

bool Trace::CloseFile() {
    if (!_file) return !_writeFailed;
    std::FILE* f = _file;
    _file = nullptr;
    const bool flushed = std::fflush(f) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(f) == 0;
    const int closeError = errno;
    if (!flushed) {
        Fail(flushError);
    } else if (!closed) {
        Fail(closeError);
    }
    return !_writeFailed;
}

void Trace::Fail(int error) {
    // Lines after a lost one would make the file look whole where it is not:
    // stop writing to it altogether.
    if (_file) {
        std::fclose(_file);
        _file = nullptr;
    }
    if (_writeFailed) return;
    _writeFailed = true;
    _writeError = "cannot write the trace file " + _path.string() + " (" +
                  (error != 0 ? std::strerror(error) : "unknown error") +
                  "): it is cut short (first failed write at frame " +
                  std::to_string(_time.FrameCount()) + ")";
    if (onWriteFailed) onWriteFailed(_writeError);
}

}  // namespace engine
