#include "game/level_end/map_zone_view.h"

#include "engine/scene/scene_manager.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(MapZoneView);

void MapZoneView::Describe(engine::Fields<MapZoneView>& f) {
    f.Add("buttonImage", &MapZoneView::buttonImage)
        .Required()
        .About("the zone button's face; a locked zone shows the map's lockedButtonSprite")
        .Add("placeIcon", &MapZoneView::placeIcon)
        .Required()
        .About(
            "the picture of the place: the level's own picture, else the one this image "
            "starts with")
        .Add("unlockedMapZone", &MapZoneView::unlockedMapZone)
        .Required()
        .About(
            "the unlocked overlay, shown on zones up to the saved level; its object carries the "
            "zone's Button, bound to load the level")
        .Add("newSign", &MapZoneView::newSign)
        .Required()
        .About("the marker of the level to play next, shaking; hidden on the other zones")
        .Add("nameText", &MapZoneView::nameText)
        .Required()
        .About("shows the level's name")
        .Add("placeIconLocked", &MapZoneView::placeIconLocked)
        .About(
            "the place's picture while the zone is locked, for a level whose build line gives "
            "no lockedPicture")
        .Add("defaultName", &MapZoneView::defaultName)
        .About(
            "the name of a level whose build line gives none; \"#\" stands for the level's "
            "number");
}

std::string MapZoneView::DefaultName(int level) const {
    std::string name = defaultName;
    if (const size_t at = name.find('#'); at != std::string::npos)
        name.replace(at, 1, std::to_string(level));
    return name;
}

void MapZoneView::ShowLevel(int level, const engine::SceneLook& look) {
    nameText->SetStartingText(look.name.empty() ? DefaultName(level) : look.name);
    if (!look.picture.empty()) placeIcon->sprite = look.picture;
    if (!look.lockedPicture.empty()) placeIconLocked.path = look.lockedPicture;
}

LevelEndMap::MapZone MapZoneView::Zone() const {
    LevelEndMap::MapZone zone;
    zone.buttonImage = buttonImage;
    zone.placeIcon = placeIcon;
    zone.unlockedMapZone = unlockedMapZone;
    zone.placeIconLocked = placeIconLocked;
    zone.newSign = newSign;
    return zone;
}

}  // namespace Tidyrow::Scripts::LevelFinisher
