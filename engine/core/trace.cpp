#include "engine/core/trace.h"
#include <cmath>

#include "engine/core/time.h"

namespace engine {

Trace::~Trace() {
    if (_file) std::fclose(_file);
}

bool Trace::OpenFile(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    if (_file) std::fclose(_file);
    _file = f;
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
        const std::string text = line.dump();
        std::fwrite(text.data(), 1, text.size(), _file);
        std::fputc('\n', _file);
    }
    if (_capture) _records.push_back(std::move(line));
}

std::vector<Trace::Json> Trace::Of(std::string_view kind) const {
    std::vector<Json> out;
    for (const Json& r : _records)
        if (r["kind"] == kind) out.push_back(r);
    return out;
}

void Trace::Flush() {
    if (_file) std::fflush(_file);
}

}  // namespace engine
