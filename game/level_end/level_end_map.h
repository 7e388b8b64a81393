#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/scene/asset_fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"

namespace engine {
class AsyncLoad;
}

namespace Tidyrow::Scripts::LevelFinisher {

// The map of the game's plots on the win screen: one zone per level, those up
// to the saved level unlocked, the one at the saved level marked new (its
// button the only one that works), the rest locked; a bar up to the saved level.
class LevelEndMap : public engine::Behaviour {
public:
    struct MapZone {
        engine::Image* buttonImage = nullptr;
        engine::Image* placeIcon = nullptr;
        engine::Image* unlockedMapZone = nullptr;  // its object carries the zone's Button
        engine::PicturePath placeIconLocked;
        engine::SceneObject* newSign = nullptr;

        static void Describe(engine::Fields<MapZone>& f);
    };

    std::vector<MapZone> mapZones;  // in the order of the levels
    engine::ProgressBar* progressBar = nullptr;
    engine::PicturePath lockedButtonSprite;

    static constexpr float kBarSeconds = 1.0f;
    static constexpr float kShakeSeconds = 2.0f;
    static constexpr float kShakeStrengthDegrees = 15.0f;
    static constexpr int kShakeVibrato = 10;
    static constexpr float kShakeRandomness = 90.0f;

    // Bound to the zone buttons, each with its level's build index: raises the
    // saved level to it if it is higher, saves the wallet and loads the level.
    void LoadLevelByIndex(int index);

    static void Describe(engine::Fields<LevelEndMap>& f);

protected:
    void Start() override;

private:
    // The level asked for while it loads; a load that failed lets the player choose again.
    std::shared_ptr<engine::AsyncLoad> _load;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
