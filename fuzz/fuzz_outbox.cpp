// The analytics outbox: whatever bytes are on disk, the outbox opens (a file
// that is not a whole outbox of ours is moved aside) and these hold: a record
// appended is read back once, numbered above every record the file held; it is
// still there, under the same number, after closing and reopening; and once it
// is sent and the file tidied, the next record is numbered above it again.
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "sdk/brindle/outbox.h"
#include "sdk/brindle/outbox_listing.h"

namespace fs = std::filesystem;
using Brindle::QuillSDK::Outbox;
using Brindle::QuillSDK::OutboxRecord;

namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_outbox: %s\n", what.c_str());
    std::abort();
}

// The one record named `name` among the queued ones; fails unless there is exactly one.
OutboxRecord Queued(Outbox& outbox, const std::string& name) {
    std::vector<OutboxRecord> queued;
    std::string why;
    if (!outbox.ReadQueued(1 << 20, queued, why)) Fail("cannot read the queued records: " + why);
    const std::string fields = R"({"name":")" + name + R"("})";
    OutboxRecord found;
    int count = 0;
    for (const OutboxRecord& r : queued)
        if (r.fields == fields) {
            found = r;
            ++count;
        }
    if (count != 1) Fail(name + " is queued " + std::to_string(count) + " times");
    return found;
}

OutboxRecord AppendAndReadBack(Outbox& outbox, const std::string& name) {
    outbox.Append(1, 7, "CustomEvent", R"({"name":")" + name + R"("})");
    if (!outbox.IsPersistent() || outbox.UnsavedCount() != 0)
        Fail("a writable folder and still no file to keep " + name + " in");
    return Queued(outbox, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where there is such a folder: closing an outbox syncs it, and
    // a disk's syncs would slow the fuzzer down a hundredfold.
    static const fs::path dir = [] {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("tidyrow-fuzz-outbox-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    const fs::path file = dir / "analytics.sqlite";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::Time time;
    engine::Trace trace(time);
    engine::Log log(trace, {}, /*toStderr=*/false);

    OutboxRecord first;
    size_t movedAside = 0;
    {
        Outbox outbox(log, file);
        // What the file holds once opened: the input, or a fresh file in its place.
        const auto held = Brindle::QuillSDK::ReadOutbox(file);
        movedAside = held.movedAside.size();
        int64_t top = 0;
        for (const auto* list : {&held.queued, &held.sent})
            for (const OutboxRecord& r : *list) top = std::max(top, r.seq);
        first = AppendAndReadBack(outbox, "first");
        if (first.seq <= top)
            Fail("first is numbered " + std::to_string(first.seq) + ", the file held " +
                 std::to_string(top));
    }
    OutboxRecord second;
    {
        Outbox outbox(log, file);
        if (Brindle::QuillSDK::ReadOutbox(file).movedAside.size() != movedAside)
            Fail("the outbox it wrote itself was moved aside on reopening");
        if (Queued(outbox, "first").seq != first.seq) Fail("first changed its number on reopening");
        std::vector<OutboxRecord> queued;
        std::string why;
        if (!outbox.ReadQueued(1 << 20, queued, why) || !outbox.MarkSent(queued, 2, why))
            Fail("cannot send what is queued: " + why);
        outbox.Tidy(1);
        second = AppendAndReadBack(outbox, "second");
        if (second.seq <= first.seq) Fail("second is not numbered above first");
    }
    {
        Outbox outbox(log, file);
        const OutboxRecord third = AppendAndReadBack(outbox, "third");
        if (third.seq <= second.seq) Fail("third, after a reopening, is not numbered above second");
    }
    return 0;
}
