/*
 * Appends each batch of outbox records to a file, one JSON line per record, and reports success
 * only after the data is synced. The file is opened on the first delivery and kept open; a failed
 * write or sync closes it, so the next delivery opens it afresh.
 */
#include "sdk/brindle/json_lines_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Brindle::QuillSDK {

JsonLinesSink::~JsonLinesSink() {
    if (_fd >= 0) ::close(_fd);
}

bool JsonLinesSink::Deliver(const std::string& outboxId, const std::vector<OutboxRecord>& batch,
                            std::string& why) {
    if (_fd < 0) {
        std::error_code ec;
        // The error code is not examined, because a missing directory makes the open below fail
        // and that reason is reported.
        if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
        _fd = ::open(_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (_fd < 0) {
            why = std::strerror(errno);
            return false;
        }
    }
    std::string text;
    for (const OutboxRecord& r : batch) {
        text += ToJsonLine(outboxId, r);
        text += '\n';
    }
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The reason is taken before close, which may overwrite errno.
            why = std::strerror(errno);
            ::close(_fd);
            _fd = -1;
            return false;
        }
        // A write may take only part: after 600 of 1000 bytes, the loop continues with the
        // remaining 400.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // On disk before the outbox marks the batch sent: a power cut then cannot
    // lose records that the outbox no longer holds as queued.
    if (::fdatasync(_fd) != 0) {
        why = std::strerror(errno);
        ::close(_fd);
        _fd = -1;
        return false;
    }
    return true;
}

}  // namespace Brindle::QuillSDK
