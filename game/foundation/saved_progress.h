#pragma once

#include <string_view>

namespace engine {
class Runtime;
}

namespace Tidyrow::CodeBase::Infrastructure {

// The saved progress as the game may use it. A value out of its range (a
// damaged or hand-edited file, or one a faulty build wrote) is logged once a
// run, key and value, and a sound value stands in for it; the file keeps what
// it holds until the game next saves that key.
class SavedProgress {
public:
    SavedProgress() = delete;

    // "MONEY"; below 0 reads as 0.
    static int Money(engine::Runtime& runtime);
    // "SPEED", metres per second; none, or not above 0 and up to kMostSpeed,
    // reads as `levelSpeed` (the level's own walking speed).
    static float PlayerSpeed(engine::Runtime& runtime, float levelSpeed);
    // "CAPACITY", items; none, or below 1, reads as `levelCapacity`.
    static int InventoryCapacity(engine::Runtime& runtime, int levelCapacity);
    // An upgrade's bought level ("SPEEDLVL", "PROPSPAWNSCOUNTLVL", ...): held to 0..maxLevel.
    static int UpgradeLevel(engine::Runtime& runtime, std::string_view key, int maxLevel);

    // Ten times a brisk upgraded walk: faster, the hero outruns the mover's
    // sweeps and the plot's fences.
    static constexpr float kMostSpeed = 50.0f;

    // Forgets which values were logged (each run starts afresh; tests).
    static void OnStartup(engine::Runtime& runtime);
};

}  // namespace Tidyrow::CodeBase::Infrastructure
