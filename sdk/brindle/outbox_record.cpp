#include "sdk/brindle/outbox_record.h"

#include <ctime>

#include <spdlog/fmt/fmt.h>
#include <nlohmann/json.hpp>

namespace Brindle::QuillSDK {

std::string UtcTimeText(int64_t unixMs) {
    const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", text, static_cast<int>(unixMs % 1000));
}

std::string ToJsonLine(const std::string& outboxId, const OutboxRecord& record) {
    nlohmann::ordered_json line;
    line["outbox"] = outboxId;
    line["seq"] = record.seq;
    line["time"] = UtcTimeText(record.createdMs);
    line["event"] = record.event;
    // Stored by the outbox itself, so it parses; a row edited by hand is sent as text.
    line["fields"] = nlohmann::ordered_json::parse(record.fields, nullptr, false);
    if (line["fields"].is_discarded()) line["fields"] = record.fields;
    return line.dump();
}

}  // namespace Brindle::QuillSDK
