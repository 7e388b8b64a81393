#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"

namespace Tidyrow::Scripts::Scenes {
class SceneLoader;
}

namespace Menu {

// A relay that turns a level's start and completion events into the
// analytics reports. It lives for the whole run once created; each
// SubscribeToEvents adds its handlers until the matching UnSubscribeToEvents.
class Statistics : public engine::Behaviour {
public:
    static void Describe(engine::Fields<Statistics>&) {}

    // Adds five handlers: the level's Started, Completed and Restarted, and the
    // wallet's gains and spending.
    void SubscribeToEvents(Tidyrow::Scripts::Scenes::SceneLoader& level);
    // Removes the five handlers the last SubscribeToEvents for `level` added.
    void UnSubscribeToEvents(Tidyrow::Scripts::Scenes::SceneLoader& level);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The report handlers ignore their arguments: the level number comes from
    // the saved "LVL", and the seconds spent are not sent.
    void SendLevelStartEvent(int levelNumber);
    void SendLevelCompleteEvent(int levelNumber, int timeSpentInSeconds);
    void SendLevelRestartEvent(int levelNumber);
    void SendCurrencyGainedEvent(std::string currency, int amount);
    void SendCurrencySpentEvent(std::string currency, int price, std::string item);

    struct LevelSubscriptions {
        const Tidyrow::Scripts::Scenes::SceneLoader*
            level;  // compared, never followed: it may be gone
        std::array<engine::Subscription, 5> handlers;
    };
    std::vector<LevelSubscriptions> _subscriptions;
};

}  // namespace Menu
