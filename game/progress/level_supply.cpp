/*
 * Tallies a scene once into a table indexed by kind, then answers from that table alone. Of adds
 * up the placed items and the spawn rate of each kind. WhyNot sets a need first against the placed
 * items, then against the time the spawners take to make the rest. The table is a snapshot: items
 * placed or spawned after Of ran do not change its answers.
 */
#include "game/progress/level_supply.h"

#include <cmath>
#include <cstdio>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "game/collectables/collectable.h"
#include "game/spawner/props_spawner.h"

namespace Tidyrow::Scripts::Observer {

using Collectables::Collectable;
using Collectables::CollectableTypeName;
using Environment::PropsSpawner;

namespace {

size_t Slot(Collectables::CollectableTypes kind) {
    return static_cast<size_t>(kind);
}

// "41 minutes", "6.8 years": how long a wait reads to a designer.
std::string Duration(double seconds) {
    struct Unit {
        double seconds;
        const char* name;
    };
    // Largest unit first, since the loop takes the first that fits: 5400 seconds skips years and
    // days and reads "1.5 hours".
    constexpr Unit kUnits[] = {{365.25 * 86400.0, "years"}, {86400.0, "days"}, {3600.0, "hours"}};
    for (const Unit& unit : kUnits) {
        if (seconds < unit.seconds) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %s", seconds / unit.seconds, unit.name);
        return text;
    }
    // Rounded up, so 61 seconds reads "2 minutes".
    return std::to_string(static_cast<long long>(std::ceil(seconds / 60.0))) + " minutes";
}

}  // namespace

LevelSupply LevelSupply::Of(const engine::Scene& scene) {
    LevelSupply supply;
    for (const Collectable* item : scene.FindAll<Collectable>(true)) {
        const size_t slot = Slot(item->Type());
        // A kind beyond the table is skipped, which keeps the index in bounds.
        if (slot < kKinds) ++supply._kinds[slot].placed;
    }
    for (const PropsSpawner* spawner : scene.FindAll<PropsSpawner>(true)) {
        const size_t made = Slot(spawner->MadeKind());
        if (made >= kKinds) continue;
        Supply& kind = supply._kinds[made];
        size_t points = 0;
        for (const engine::Transform* point : spawner->spawnPoints) points += point ? 1 : 0;
        if (points == 0) {
            // The rate stays untouched, so another spawner of the kind can still supply it. With
            // several idle spawners, the last one found is named.
            kind.idleSpawner = "props spawner '" + spawner->Object().Name() +
                               "', which would make them, has no spawn points";
            continue;
        }
        // One prop a wait, whatever the number of points.
        kind.perSecond += 1.0 / PropsSpawner::kShortestSpawnTime;
    }
    return supply;
}

std::string LevelSupply::WhyNot(CollectableTypes kind, long long required) const {
    if (kind == CollectableTypes::Any || kind == CollectableTypes::Trash ||
        kind == CollectableTypes::PropsDecoration || Slot(kind) >= kKinds)
        return {};
    const Supply& supply = _kinds[Slot(kind)];
    if (required <= supply.placed) return {};
    // Only a level that cannot end pays for the words.
    auto need = [&] {
        return "the zones need " + std::to_string(required) + " " + CollectableTypeName(kind) +
               " items";
    };
    // Also keeps the division below from dividing by zero.
    if (supply.perSecond <= 0.0) {
        std::string why = need() + ", and ";
        why += supply.placed == 0 ? std::string("none are placed")
                                  : "only " + std::to_string(supply.placed) + " are placed";
        why += " and no spawner makes them";
        if (!supply.idleSpawner.empty()) why += " (" + supply.idleSpawner + ")";
        return why;
    }
    // Only the shortfall is timed: 10 required, 4 placed and 0.5 made per second give 12 seconds.
    const double seconds = static_cast<double>(required - supply.placed) / supply.perSecond;
    if (seconds <= kLongestSpawnSeconds) return {};
    return need() + ": even at the fastest spawn time its spawners take " + Duration(seconds) +
           " to make them";
}

}  // namespace Tidyrow::Scripts::Observer
