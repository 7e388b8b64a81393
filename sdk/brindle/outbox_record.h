// One analytics call as the outbox keeps it and a sink receives it.
#pragma once

#include <cstdint>
#include <string>

namespace Brindle::QuillSDK {

struct OutboxRecord {
    int64_t seq = 0;        // order of the calls in this outbox, from 1; never reused
    int64_t createdMs = 0;  // wall clock of the call, milliseconds since 1970 (UTC)
    int level = 0;          // the level tracker the call went to
    std::string event;  // the tracker operation: ProgressionStart, ProgressionComplete, CustomEvent
    std::string fields;  // the call's parameters, a JSON object (the trace line's "fields")
    int64_t sentMs = 0;  // when a sink took it; 0 while it is queued
};

// The record as one line of JSON (no newline), the form every sink receives:
// {"outbox":…,"seq":…,"time":…,"event":…,"fields":{…}}. (outbox, seq) names a
// record uniquely, so a receiver can drop the copy a crash made it see twice.
std::string ToJsonLine(const std::string& outboxId, const OutboxRecord& record);

// "2025-06-01T20:01:02.123Z" for milliseconds since 1970.
std::string UtcTimeText(int64_t unixMs);

}  // namespace Brindle::QuillSDK
