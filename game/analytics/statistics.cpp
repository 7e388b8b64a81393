/*
 * Connects level and wallet events to the analytics reports. The object outlives scene loads while
 * levels come and go, so it keeps one set of handlers per subscription and drops the sets of
 * vanished levels whenever a new level subscribes.
 */
#include "game/analytics/statistics.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "game/analytics/analytics_reports.h"
#include "game/foundation/game_wallet.h"
#include "game/level_end/scene_loader.h"

namespace Menu {

TIDYROW_COMPONENT(Statistics);

using Tidyrow::Scripts::Scenes::SceneLoader;
using Tidyrow::Scripts::Wallet::GameWallet;

void Statistics::Awake() {
    GetRuntime().KeepAcrossLoads(Object());
}

void Statistics::OnDestroy() {
    // The handlers capture this object, so they must not outlast it.
    _subscriptions.clear();
}

// The test looks at the level's own Started handler, so that one must stay first in the list
// below; the wallet's events are static and do not end with a level.
void Statistics::SubscribeToEvents(SceneLoader& level) {
    // Handlers of levels that are gone go with them, wallet handlers included.
    std::erase_if(_subscriptions,
                  [](const LevelSubscriptions& s) { return !s.handlers[0].Active(); });
    _subscriptions.push_back(
        {&level,
         {level.Started.Subscribe([this](int n) { SendLevelStartEvent(n); }),
          level.Completed.Subscribe([this](int n, int s) { SendLevelCompleteEvent(n, s); }),
          level.Restarted.Subscribe([this](int n) { SendLevelRestartEvent(n); }),
          GameWallet::OnMoneyGained.Subscribe(
              [this](std::string c, int a) { SendCurrencyGainedEvent(std::move(c), a); }),
          GameWallet::OnMoneySpend.Subscribe([this](std::string c, int p, std::string i) {
              SendCurrencySpentEvent(std::move(c), p, std::move(i));
          })}});
}

void Statistics::UnSubscribeToEvents(SceneLoader& level) {
    // Searching from the back finds the newest set, and next(it).base() turns the reverse position
    // into the forward one of the same element. With sets A, B, A, removing A erases index 2 and
    // leaves A, B. A level with no set changes nothing.
    const auto it = std::find_if(_subscriptions.rbegin(), _subscriptions.rend(),
                                 [&](const LevelSubscriptions& s) { return s.level == &level; });
    if (it != _subscriptions.rend()) _subscriptions.erase(std::next(it).base());
}

void Statistics::SendLevelStartEvent(int) {
    SendLevelStartReport(GetRuntime());
}

void Statistics::SendLevelCompleteEvent(int, int) {
    SendLevelCompleteReport(GetRuntime());
}

void Statistics::SendLevelRestartEvent(int) {}

void Statistics::SendCurrencyGainedEvent(std::string, int) {}

void Statistics::SendCurrencySpentEvent(std::string, int, std::string) {}

}  // namespace Menu
