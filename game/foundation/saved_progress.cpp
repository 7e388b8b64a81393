/*
 * Reads saved numbers from the prefs store and hands back values the game can use. Each getter
 * fetches its key, tests the range and, when the test fails, logs through SayOnce and returns a
 * substitute; nothing here writes to the store. The getters share one set of logged key and value
 * pairs, which OnStartup empties.
 */
#include "game/foundation/saved_progress.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs.h"
#include "engine/runtime/runtime.h"
#include "game/foundation/prefs_constants.h"

namespace Tidyrow::CodeBase::Infrastructure {

TIDYROW_STARTUP_HOOK(SavedProgress::OnStartup);

namespace {

// "KEY=value" of every out-of-range value logged this run: the panel asks for
// a level at every refresh, and one line says it.
std::set<std::string>& Said() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static std::set<std::string> said;
    return said;
}

template <class T>
void SayOnce(engine::Runtime& runtime, std::string_view key, T value, const std::string& what) {
    // The value is part of the entry: money of -3 is logged once, and a later -5 gets a line of
    // its own.
    if (!Said().insert(std::string(key) + "=" + fmt::format("{}", value)).second) return;
    runtime.GetLog().Error("saved progress: \"{}\" is {}, {}", key, value, what);
}

}  // namespace

void SavedProgress::OnStartup(engine::Runtime&) {
    Said().clear();
}

int SavedProgress::Money(engine::Runtime& runtime) {
    const int money = runtime.GetPrefs().GetInt(PrefsConstants::Money, 0);
    if (money >= 0) return money;
    SayOnce(runtime, PrefsConstants::Money, money,
            "below 0; the wallet holds 0 (and saves 0 when the level is left)");
    return 0;
}

float SavedProgress::PlayerSpeed(engine::Runtime& runtime, float levelSpeed) {
    const engine::Prefs& prefs = runtime.GetPrefs();
    // A missing key is the normal state before any upgrade is saved, so it returns without a log
    // line.
    if (!prefs.HasKey(PrefsConstants::PlayerSpeed)) return levelSpeed;
    const float speed = prefs.GetFloat(PrefsConstants::PlayerSpeed, levelSpeed);
    // NaN fails the first comparison, so it is logged and replaced just like 0 or 50.1.
    if (speed > 0.0f && speed <= kMostSpeed) return speed;
    SayOnce(runtime, PrefsConstants::PlayerSpeed, speed,
            fmt::format("not a walking speed (above 0, up to {} m/s); the hero walks at the "
                        "level's own {} m/s",
                        kMostSpeed, levelSpeed));
    return levelSpeed;
}

int SavedProgress::InventoryCapacity(engine::Runtime& runtime, int levelCapacity) {
    const engine::Prefs& prefs = runtime.GetPrefs();
    if (!prefs.HasKey(PrefsConstants::InventoryCapacity)) return levelCapacity;
    const int capacity = prefs.GetInt(PrefsConstants::InventoryCapacity, levelCapacity);
    if (capacity >= 1) return capacity;
    SayOnce(runtime, PrefsConstants::InventoryCapacity, capacity,
            fmt::format("below 1, a stack that holds nothing; it holds the level's own {}",
                        levelCapacity));
    return levelCapacity;
}

int SavedProgress::UpgradeLevel(engine::Runtime& runtime, std::string_view key, int maxLevel) {
    const int level = runtime.GetPrefs().GetInt(key, 0);
    // The inner max keeps the bounds in order, which std::clamp requires. With maxLevel 5, a saved
    // 9 reads as 5 and -2 as 0; a negative maxLevel makes the result 0.
    const int sound = std::clamp(level, 0, std::max(0, maxLevel));
    if (level != sound)
        SayOnce(
            runtime, key, level,
            fmt::format("outside the levels one can buy (0 to {}); read as {}", maxLevel, sound));
    return sound;
}

}  // namespace Tidyrow::CodeBase::Infrastructure
