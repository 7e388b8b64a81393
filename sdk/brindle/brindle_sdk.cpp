#include "sdk/brindle/brindle_sdk.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"

namespace Brindle::QuillSDK {

namespace {

// Owned by the runtime the SDK was started for, so the service dies with it
// (after the scenes, before the log and the trace).
struct Started {
    std::unique_ptr<Analytics::AnalyticsManager> manager;
    const engine::Runtime* runtime = nullptr;
    ~Started();
};

Started* gStarted = nullptr;

Started::~Started() {
    if (gStarted == this) gStarted = nullptr;
    manager.reset();
}

Analytics::AnalyticsManager& Detached() {
    static Analytics::AnalyticsManager detached;
    return detached;
}

}  // namespace

Analytics::AnalyticsManager& BrindleSDK::Analytics() {
    return gStarted ? *gStarted->manager : Detached();
}

void BrindleSDK::Start(engine::Runtime& runtime) {
    const std::filesystem::path settings = runtime.Options().contentDir / kSettingsFile;
    Start(runtime, Settings::Read(settings, kSettingsFile, runtime.GetLog()));
}

void BrindleSDK::Start(engine::Runtime& runtime, Settings settings) {
    // One outbox connection per file: the earlier service closes before the next opens.
    if (gStarted) {
        gStarted->manager.reset();
        gStarted->manager = std::make_unique<Analytics::AnalyticsManager>();
        gStarted = nullptr;
    }
    auto started = std::make_shared<Started>();
    const std::filesystem::path dataDir = runtime.Options().dataDir;
    started->manager = std::make_unique<Analytics::AnalyticsManager>(
        runtime.GetLog(), runtime.GetTrace(), dataDir / kOutboxFile, dataDir, std::move(settings));
    started->runtime = &runtime;
    gStarted = started.get();
    runtime.Own(std::move(started));
}

bool BrindleSDK::IsStartedFor(const engine::Runtime& runtime) {
    return gStarted && gStarted->runtime == &runtime;
}

}  // namespace Brindle::QuillSDK
