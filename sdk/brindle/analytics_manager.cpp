/*
 * Turns tracker calls into stored records and passes them on for delivery. Record appends to the
 * outbox, wakes the sender and mirrors the call to the trace. What the sender has to say is
 * collected and written to the log during later calls here. A default-constructed manager has
 * neither outbox nor sender, so its calls store nothing.
 */
#include "sdk/brindle/analytics_manager.h"

#include <chrono>

#include "engine/core/log.h"
#include "sdk/brindle/json_lines_sink.h"
#include "sdk/brindle/level_tracker.h"
#include "sdk/brindle/outbox.h"
#include "sdk/brindle/sender.h"

namespace Brindle::QuillSDK::Analytics {

namespace {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

AnalyticsManager::AnalyticsManager() = default;

AnalyticsManager::AnalyticsManager(engine::Log& log, engine::Trace& trace,
                                   const std::filesystem::path& outboxFile,
                                   const std::filesystem::path& dataDir, Settings settings)
    : _log(&log), _trace(&trace) {
    _outbox = std::make_unique<Outbox>(log, outboxFile);
    std::shared_ptr<ReportSink> sink = settings.sink;
    if (!sink) sink = std::make_shared<JsonLinesSink>(dataDir / settings.sinkFile);
    Sender::Options options;
    options.batchSize = settings.batchSize;
    // Fractions of a second survive down to the millisecond: 1.5 becomes 1500, and anything finer
    // is cut off.
    options.interval =
        std::chrono::milliseconds(static_cast<int64_t>(settings.sendIntervalSeconds * 1000.0));
    options.keepSent = settings.keepSent;
    _sender = std::make_unique<Sender>(*_outbox, std::move(sink), options);
}

AnalyticsManager::~AnalyticsManager() {
    if (_sender) _sender->Stop();
    // Messages are drained after Stop so those from the final sends still reach the log. The
    // sender goes before the outbox because it was built on a reference to it.
    TakeSenderMessages();
    _sender.reset();
    _outbox.reset();
}

ILevel& AnalyticsManager::GetLevel(int levelNumber) {
    auto& tracker = _levels[levelNumber];
    // The lookup inserts an empty slot for a new number, filled here on first use. The returned
    // reference stays valid as further levels are added.
    if (!tracker) tracker = std::make_unique<LevelTracker>(*this, levelNumber);
    return *tracker;
}

void AnalyticsManager::Flush() {
    if (_sender) _sender->Flush();
    TakeSenderMessages();
}

void AnalyticsManager::Record(int level, std::string_view event, std::string_view fields) {
    if (!_outbox) return;
    TakeSenderMessages();
    // The record must be in the outbox before Notify, or the woken sender could find nothing to
    // send.
    _outbox->Append(NowMs(), level, event, fields);
    _sender->Notify();
    if (_trace->Active()) {
        // Parsing with exceptions off gives a discarded value for malformed text, which is then
        // traced as a plain string.
        engine::Trace::Json parsed = engine::Trace::Json::parse(fields, nullptr, false);
        if (parsed.is_discarded()) parsed = fields;
        _trace->Record("analytics", {{"event", event}, {"fields", std::move(parsed)}});
    }
}

void AnalyticsManager::TakeSenderMessages() {
    if (!_sender || !_sender->HasMessages()) return;
    for (Sender::Message& m : _sender->TakeMessages()) _log->Write(m.level, m.text);
}

}  // namespace Brindle::QuillSDK::Analytics
