#include "engine/core/trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/time.h"

namespace engine {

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
