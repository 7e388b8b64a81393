#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/scene/template.h"

namespace Tidyrow::Scripts::LevelFinisher {

class LevelEndMap;

// Makes the win screen map's zones when the level loads: one copy of
// `zoneTemplate` (a MapZoneView at its root) per level of the build, in a row
// across `zoneParent`, each with its level's look from build.json and its
// button bound to load that level, and hands them to the map. It sits on an
// object that is live at load (the win screen is not), so that showing the
// map makes nothing. A row too long for `rowWidth` shrinks its zones.
class LevelEndMapZones : public engine::Behaviour {
public:
    LevelEndMap* map = nullptr;
    engine::TemplateRef zoneTemplate;
    engine::Transform* zoneParent = nullptr;
    float zoneSpacing = 300.0f;  // design pixels between neighbouring zones' centres
    float rowWidth = 960.0f;     // design pixels the row may span

    // Neighbouring zones keep a fifth of a zone between them; a zone shrunk
    // below half its size is too small to read or press.
    static constexpr float kRoomPerZone = 1.2f;
    static constexpr float kSmallestZoneScale = 0.5f;

    static void Describe(engine::Fields<LevelEndMapZones>& f);

    // Design pixels between neighbouring zones' centres when `count` share the row.
    float Pitch(int count) const;
    // The scale of each zone, 1 while the row has room for zones `zoneWidth` wide.
    float ZoneScale(int count, float zoneWidth) const;
    // The most zones `zoneWidth` wide the row shows, none below the smallest scale.
    int MostZones(float zoneWidth) const;
    // The id of the zone copy of build index `level`: "<this object's id>/zone<level>".
    std::string ZoneId(int level) const;

protected:
    void Awake() override;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
