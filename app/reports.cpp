/*
 * Prints what a data folder's analytics outbox holds, as plain text for the `reports` command. The
 * folder is settled first, then the outbox is read in one call, and the listing that comes back
 * decides the rest: no outbox ends the run as a success, a problem ends it with the Problems code,
 * and otherwise the queued records are printed before the sent ones.
 */
#include <ostream>

#include <spdlog/fmt/fmt.h>

#include "app/headless.h"
#include "engine/platform/platform.h"
#include "sdk/brindle/brindle_sdk.h"
#include "sdk/brindle/outbox_listing.h"

namespace app {

namespace {

using Brindle::QuillSDK::OutboxRecord;
using Brindle::QuillSDK::UtcTimeText;

void ListRecords(std::ostream& out, const char* heading, const std::vector<OutboxRecord>& records) {
    out << heading << ": " << records.size() << '\n';
    for (const OutboxRecord& r : records) {
        out << fmt::format("  #{:<6} {}  level {:<3} {:<19} {}", r.seq, UtcTimeText(r.createdMs),
                           r.level, r.event, r.fields);
        // A sentMs of 0 marks a record not sent yet, so its line ends after the fields.
        if (r.sentMs != 0) out << "  sent " << UtcTimeText(r.sentMs);
        out << '\n';
    }
}

}  // namespace

int RunReports(const std::filesystem::path& givenDataDir, std::ostream& out) {
    const std::filesystem::path dataDir =
        givenDataDir.empty() ? engine::Platform::DefaultDataDir() : givenDataDir;
    const std::filesystem::path file = dataDir / Brindle::QuillSDK::BrindleSDK::kOutboxFile;
    const Brindle::QuillSDK::OutboxListing listing = Brindle::QuillSDK::ReadOutbox(file);

    // Printed before the test for an outbox, so files moved aside show up even when no current one
    // exists.
    for (const auto& aside : listing.movedAside)
        out << "moved aside earlier (damaged or locked): " << aside.string() << '\n';
    if (!listing.found) {
        out << "no analytics outbox in " << dataDir.string()
            << ": nothing has been reported from this folder\n";
        return static_cast<int>(ExitCode::Ok);
    }
    if (!listing.problem.empty()) {
        out << file.string() << ": " << listing.problem << '\n';
        return static_cast<int>(ExitCode::Problems);
    }
    out << "analytics outbox " << file.string() << " (id " << listing.id << ")\n";
    ListRecords(out, "queued", listing.queued);
    ListRecords(out, "sent", listing.sent);
    return static_cast<int>(ExitCode::Ok);
}

}  // namespace app
