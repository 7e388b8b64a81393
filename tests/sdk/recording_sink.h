// A sink for tests: keeps every delivered line, and fails while told to.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/brindle/report_sink.h"

namespace sdk_test {

class RecordingSink : public Brindle::QuillSDK::ReportSink {
public:
    bool Deliver(const std::string& outboxId,
                 const std::vector<Brindle::QuillSDK::OutboxRecord>& batch,
                 std::string& why) override {
        // A refused batch leaves no trace in the lines or the batch sizes; it shows only in the
        // failure count.
        if (failing.load()) {
            why = "the receiver is away";
            ++failures;
            return false;
        }
        std::lock_guard lock(_mutex);
        batchSizes.push_back(static_cast<int>(batch.size()));
        // Each record goes through the SDK's own serialiser and is parsed back, so tests compare
        // fields instead of text, and a malformed line throws here.
        for (const auto& r : batch)
            _lines.push_back(nlohmann::json::parse(Brindle::QuillSDK::ToJsonLine(outboxId, r)));
        return true;
    }
    std::string Describe() const override { return "the test's receiver"; }

    // Returns a copy made under the lock, so a test can read while another thread delivers.
    std::vector<nlohmann::json> Lines() {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    std::vector<int> BatchSizes() {
        std::lock_guard lock(_mutex);
        return batchSizes;
    }

    // Atomic because Deliver reads it before taking the lock.
    std::atomic<bool> failing{false};
    std::atomic<int> failures{0};

private:
    std::mutex _mutex;
    std::vector<nlohmann::json> _lines;
    std::vector<int> batchSizes;
};

}  // namespace sdk_test
