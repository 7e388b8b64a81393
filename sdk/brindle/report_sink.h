// Where the sender hands the outbox's records: a JSON-lines file by default.
// A receiver over the network is one more subclass; the outbox and the sender
// do not change for it.
#pragma once

#include <string>
#include <vector>

#include "sdk/brindle/outbox_record.h"

namespace Brindle::QuillSDK {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    // Hands over a batch, oldest first; true once the receiver holds all of it.
    // On false the batch stays queued and comes again, so a receiver may see a
    // record twice and tells copies apart by (outbox, seq). Runs on the sender's thread.
    virtual bool Deliver(const std::string& outboxId, const std::vector<OutboxRecord>& batch,
                         std::string& why) = 0;
    // What it delivers to, for log lines ("the file …").
    virtual std::string Describe() const = 0;
};

}  // namespace Brindle::QuillSDK
