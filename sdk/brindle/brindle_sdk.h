// The publisher SDK's entry point. Started once per run before the first
// scene (a start-up hook), it keeps its outbox in the player's data folder and
// stops with the runtime it was started for.
#pragma once

#include "sdk/brindle/analytics_manager.h"
#include "sdk/brindle/settings.h"

namespace engine {
class Runtime;
}

namespace Brindle::QuillSDK {

class BrindleSDK {
public:
    BrindleSDK() = delete;

    // The analytics service. Before Start (and after its runtime is gone) a
    // service that keeps nothing, so a stray call never reaches a dead outbox.
    static ::Brindle::QuillSDK::Analytics::AnalyticsManager& Analytics();

    // Starts the SDK for `runtime` with the settings of content/sdk/brindle.json
    // (the defaults where it is silent or absent). A second start replaces the first.
    static void Start(engine::Runtime& runtime);
    static void Start(engine::Runtime& runtime, Settings settings);
    // True when Analytics() is the service started for `runtime`.
    static bool IsStartedFor(const engine::Runtime& runtime);

    // The outbox's file name in the data folder, and the settings' path in content/.
    static constexpr const char* kOutboxFile = "analytics.sqlite";
    static constexpr const char* kSettingsFile = "sdk/brindle.json";
};

}  // namespace Brindle::QuillSDK
