// How the publisher SDK stores and sends its reports. The shipped values are
// in content/sdk/brindle.json; a field it leaves out keeps the default here.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Log;
}

namespace Brindle::QuillSDK {

class ReportSink;

struct Settings {
    // Where records go; none: the JSON-lines file `sinkFile`.
    std::shared_ptr<ReportSink> sink;
    // The JSON-lines file, a path inside the player's data folder.
    std::string sinkFile = "analytics-sent.jsonl";
    // Records handed to the sink at a time (1 to 1000).
    int batchSize = 50;
    // Seconds a record waits at most while the sink works (0.05 to 3600).
    double sendIntervalSeconds = 5.0;
    // Sent records the outbox keeps for `tidyrow reports` (1 to 100000).
    int keepSent = 1000;

    // Reads a settings file: {"sink": {"type": "jsonl", "file": "..."},
    // "batchSize": n, "sendIntervalSeconds": s, "keepSent": n}. Each problem is
    // logged with the file (as `shownName`) and JSON pointer, and that value
    // keeps its default. A missing file gives the defaults.
    static Settings Read(const std::filesystem::path& file, const std::string& shownName,
                         engine::Log& log);
};

}  // namespace Brindle::QuillSDK
