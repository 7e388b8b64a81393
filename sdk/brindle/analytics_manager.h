// The publisher SDK's analytics service: one tracker per level, and behind
// them the outbox every call is stored in and the sender that delivers it.
// Every call is also an "analytics" line of the trace.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string_view>

#include "engine/core/trace.h"
#include "sdk/brindle/i_level.h"
#include "sdk/brindle/settings.h"

namespace engine {
class Log;
}

namespace Brindle::QuillSDK {
class Outbox;
class Sender;
}  // namespace Brindle::QuillSDK

namespace Brindle::QuillSDK::Analytics {

class LevelTracker;

class AnalyticsManager {
public:
    // The tracker of a level (any number, also beyond the build's levels);
    // the same tracker every time for the same number.
    ILevel& GetLevel(int levelNumber);

    // A service that keeps nothing: what BrindleSDK::Analytics() gives before the SDK is started.
    AnalyticsManager();
    // Opens the outbox `outboxFile` and starts the sender.
    AnalyticsManager(engine::Log& log, engine::Trace& trace,
                     const std::filesystem::path& outboxFile, const std::filesystem::path& dataDir,
                     Settings settings);
    // Sends what is queued (for a moment at most) and stops the sender.
    ~AnalyticsManager();
    AnalyticsManager(const AnalyticsManager&) = delete;
    AnalyticsManager& operator=(const AnalyticsManager&) = delete;

    // Sends everything queued now and waits for it (tools and tests).
    void Flush();
    // The outbox, or null for the service that keeps nothing.
    const Outbox* GetOutbox() const { return _outbox.get(); }
    const Sender* GetSender() const { return _sender.get(); }

    // [internal] One call of a tracker, its fields a JSON object's text:
    // stored, traced, handed to the sender.
    void Record(int level, std::string_view event, std::string_view fields);

private:
    void TakeSenderMessages();

    engine::Log* _log = nullptr;
    engine::Trace* _trace = nullptr;
    std::unique_ptr<Outbox> _outbox;
    std::unique_ptr<Sender> _sender;
    std::map<int, std::unique_ptr<LevelTracker>> _levels;
};

}  // namespace Brindle::QuillSDK::Analytics
