/*
 * Dresses one copy of the zone template for its level, taking each part of the look on its own: a
 * build line with only a name still gets the template's pictures.
 */
#include "game/level_end/map_zone_view.h"

#include "engine/scene/scene_manager.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(MapZoneView);

void MapZoneView::Describe(engine::Fields<MapZoneView>& f) {
    f.Add("zone", &MapZoneView::zone)
        .Required()
        .About(
            "the zone's parts, as a map lists them; the place's picture and placeIconLocked are "
            "the look of a level whose build line gives none")
        .Add("nameText", &MapZoneView::nameText)
        .Required()
        .About("shows the level's name")
        .Add("defaultName", &MapZoneView::defaultName)
        .About(
            "the name of a level whose build line gives none; \"#\" stands for the level's "
            "number");
}

std::string MapZoneView::DefaultName(int level) const {
    std::string name = defaultName;
    // Only the first "#" is replaced: "PLOT #" gives "PLOT 3" for level 3, and a name without one
    // is the same for every level.
    if (const size_t at = name.find('#'); at != std::string::npos)
        name.replace(at, 1, std::to_string(level));
    return name;
}

void MapZoneView::ShowLevel(int level, const engine::SceneLook& look) {
    nameText->SetStartingText(look.name.empty() ? DefaultName(level) : look.name);
    if (!look.picture.empty()) zone.placeIcon->sprite = look.picture;
    // Only stored here; the map puts it on placeIcon if the zone turns out to be locked.
    if (!look.lockedPicture.empty()) zone.placeIconLocked.path = look.lockedPicture;
}

}  // namespace Tidyrow::Scripts::LevelFinisher
