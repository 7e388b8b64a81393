// The default receiver: appends each record as one line of JSON to a file,
// synced to disk before the batch counts as delivered.
#pragma once

#include <filesystem>

#include "sdk/brindle/report_sink.h"

namespace Brindle::QuillSDK {

class JsonLinesSink : public ReportSink {
public:
    explicit JsonLinesSink(std::filesystem::path file) : _file(std::move(file)) {}
    ~JsonLinesSink() override;

    bool Deliver(const std::string& outboxId, const std::vector<OutboxRecord>& batch,
                 std::string& why) override;
    std::string Describe() const override { return "the file " + _file.string(); }
    const std::filesystem::path& File() const { return _file; }

private:
    std::filesystem::path _file;
    int _fd = -1;
};

}  // namespace Brindle::QuillSDK
