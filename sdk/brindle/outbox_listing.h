// What an outbox file holds, read without changing it: for `tidyrow reports`.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sdk/brindle/outbox_record.h"

namespace Brindle::QuillSDK {

struct OutboxListing {
    bool found = false;                             // the file exists
    std::string problem;                            // why it could not be read (empty when it was)
    std::string id;                                 // the outbox's id
    std::vector<OutboxRecord> queued;               // oldest first
    std::vector<OutboxRecord> sent;                 // the sent records still kept, oldest first
    std::vector<std::filesystem::path> movedAside;  // earlier outboxes moved aside beside it
};

// Reads `file` read-only; a game writing it at the same time is not disturbed.
OutboxListing ReadOutbox(const std::filesystem::path& file);

}  // namespace Brindle::QuillSDK
