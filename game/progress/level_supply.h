#pragma once

#include <array>
#include <string>

#include "game/collectables/collectable_types.h"

namespace engine {
class Scene;
}  // namespace engine

namespace Tidyrow::Scripts::Observer {

// What a level's placed props and its spawners can bring of each kind, and
// whether that fills what its zones need. `tidyrow check` asks it of a scene
// file, and a level asks it of itself once it starts, so that a level that can
// never be finished says why instead of waiting at a stage forever.
class LevelSupply {
public:
    using CollectableTypes = Collectables::CollectableTypes;

    // Seconds of spawning, at the fastest spawn time the upgrades reach, past
    // which a level's needs count as never met (a pile of 2^31 - 1 items).
    static constexpr double kLongestSpawnSeconds = 3600.0;

    // Every item placed in the scene and every props spawner with the kind it
    // makes (its template is sampled, never made in play). Reads the scene
    // once: at a load or a check, not in a frame.
    static LevelSupply Of(const engine::Scene& scene);

    // Why the zones' need of `required` items of `kind` cannot be met, in words
    // a designer acts on; "" when it can. Trash, the bin's Any and decorations
    // (filled from their lists) are never short here.
    std::string WhyNot(CollectableTypes kind, long long required) const;

private:
    struct Supply {
        long long placed = 0;
        double perSecond = 0.0;   // at the fastest spawn time
        std::string idleSpawner;  // a spawner of the kind that makes nothing, and why
    };
    static constexpr size_t kKinds = 6;
    std::array<Supply, kKinds> _kinds{};
};

}  // namespace Tidyrow::Scripts::Observer
