#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/ui/widgets.h"
#include "game/level_end/level_end_map.h"

namespace engine {
struct SceneLook;
}  // namespace engine

namespace Tidyrow::Scripts::LevelFinisher {

// One zone of the win screen's map, on the root of the map's zone template:
// its parts as the map reads them, its name label, and the look a level shows
// when its build line gives none (the zone's own pictures, and `defaultName`
// with "#" for the level's number).
class MapZoneView : public engine::Behaviour {
public:
    LevelEndMap::MapZone zone;  // its placeIcon's picture is the default look's
    engine::Text* nameText = nullptr;
    std::string defaultName = "PLOT #";

    static void Describe(engine::Fields<MapZoneView>& f);

    // Shows the level of build index `level` with its look, the defaults
    // standing for what the look leaves out. Called while the scene loads.
    void ShowLevel(int level, const engine::SceneLook& look);
    // The name the default look gives the level of build index `level`.
    std::string DefaultName(int level) const;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
