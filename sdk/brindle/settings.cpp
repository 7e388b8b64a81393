/*
 * Lays a JSON settings file over the built-in defaults. Each field is checked on its own, and one
 * that fails is logged with its JSON pointer and left at its default, so one mistake does not cost
 * the other settings. A file that is not a JSON object gives the defaults as a whole.
 */
#include "sdk/brindle/settings.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/scene/scene_file.h"

namespace Brindle::QuillSDK {

namespace {

using Json = nlohmann::json;

// The sink file must stay inside the data folder: a settings file cannot make
// the game write anywhere else.
bool IsInsideFolder(const std::string& text) {
    // "logs/sent.jsonl" passes. "/tmp/a" is refused as rooted, "a/../b" for its "..", even though
    // it would end up inside, and "logs/" because it names no file. The root name and root
    // directory are tested apart because on Windows "C:a" and "\a" are not absolute.
    const std::filesystem::path p(text);
    if (text.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory())
        return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return p.has_filename();
}

}  // namespace

Settings Settings::Read(const std::filesystem::path& file, const std::string& shownName,
                        engine::Log& log) {
    Settings s;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return s;
    std::ifstream in(file);
    // The `false` turns exceptions off: malformed or empty text gives a discarded value, which the
    // check below catches.
    Json doc = Json::parse(in, nullptr, false);
    // Only logs; the caller must leave the field unassigned for the default to hold.
    auto problem = [&](const std::string& pointer, const std::string& reason) {
        log.Error("{}: {}: {}; the default is used", shownName,
                  pointer.empty() ? "(file)" : pointer, reason);
    };
    if (doc.is_discarded() || !doc.is_object()) {
        problem("", "not a JSON object");
        return s;
    }
    auto readInt = [&](const char* key, int& out, int min, int max) {
        const auto it = doc.find(key);
        if (it == doc.end()) return;
        // Compared as 64-bit before narrowing: 4294967297 cut to a 32-bit int would be 1 and pass
        // as a batch size.
        if (!it->is_number_integer() || it->get<int64_t>() < min || it->get<int64_t>() > max)
            return problem(
                std::string("/") + key,
                "expected an integer from " + std::to_string(min) + " to " + std::to_string(max));
        out = it->get<int>();
    };
    for (const auto& [key, value] : doc.items()) {
        if (key == "sink") {
            if (!value.is_object()) {
                problem("/sink", "expected an object");
                continue;
            }
            for (const auto& [sinkKey, sinkValue] : value.items()) {
                if (sinkKey == "type") {
                    // The type is checked but stored nowhere; `s.sink` stays null. A value that is
                    // not a string also differs from "jsonl" and is reported here.
                    if (sinkValue != "jsonl")
                        problem("/sink/type", "unknown sink type (known: \"jsonl\")");
                } else if (sinkKey == "file") {
                    // The string test comes first because get<std::string>() throws on any other
                    // JSON type.
                    if (!sinkValue.is_string() || !IsInsideFolder(sinkValue.get<std::string>()))
                        problem("/sink/file", "expected a file name inside the data folder");
                    else
                        s.sinkFile = sinkValue.get<std::string>();
                } else {
                    problem("/sink/" + engine::PointerToken(sinkKey), "unknown field");
                }
            }
        } else if (key == "batchSize") {
            readInt("batchSize", s.batchSize, 1, 1000);
        } else if (key == "keepSent") {
            readInt("keepSent", s.keepSent, 1, 100000);
        } else if (key == "sendIntervalSeconds") {
            // Whole numbers such as 5 are accepted as well as 0.5.
            if (!value.is_number() ||
                !(value.get<double>() >= 0.05 && value.get<double>() <= 3600.0))
                problem("/sendIntervalSeconds", "expected a number of seconds from 0.05 to 3600");
            else
                s.sendIntervalSeconds = value.get<double>();
        } else {
            problem("/" + engine::PointerToken(key), "unknown field");
        }
    }
    return s;
}

}  // namespace Brindle::QuillSDK
