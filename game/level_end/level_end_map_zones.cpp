/*
 * Builds the zones the map's own list leaves out and lays them out in a centred row. Pitch,
 * ZoneScale and MostZones hold the arithmetic: Awake places and shrinks the copies with the first
 * two, while the scene check uses MostZones to report a build too long for the row. Awake appends
 * to the map's list in build order, which the map relies on to match zone i with build index i +
 * 1. This has to happen before the map's Start reads the list.
 */
#include "game/level_end/level_end_map_zones.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/level_end/level_end_map.h"
#include "game/level_end/map_zone_view.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(LevelEndMapZones);

namespace {

// A length of the row in design pixels, above 0.
void AddDesignPixels(engine::Fields<LevelEndMapZones>& f, std::string_view name,
                     float LevelEndMapZones::*member) {
    f.AddCustom(name, "number > 0",
                [member](LevelEndMapZones& z, const engine::Json& v, engine::LoadContext& ctx) {
                    // The type is tested before the value is read as a float. A refused value
                    // leaves the member at its default.
                    if (!v.is_number() || !(v.get<float>() > 0.0f))
                        return ctx.Error("expected design pixels above 0");
                    z.*member = v.get<float>();
                })
        .Writes(member);
}

}  // namespace

void LevelEndMapZones::Describe(engine::Fields<LevelEndMapZones>& f) {
    f.Add("map", &LevelEndMapZones::map).Required().About("the map the zones are made for");
    f.Add("zoneTemplate", &LevelEndMapZones::zoneTemplate)
        .Required()
        .About("one zone of the map, with a MapZoneView at its root (templates/map_zone.json)");
    f.Add("zoneParent", &LevelEndMapZones::zoneParent)
        .Required()
        .About("the map's panel: the zones stand in a row across its middle");
    AddDesignPixels(f, "zoneSpacing", &LevelEndMapZones::zoneSpacing);
    // About describes the field added last, so it has to follow its AddDesignPixels call directly.
    f.About("design pixels between neighbouring zones' centres while the row has room");
    AddDesignPixels(f, "rowWidth", &LevelEndMapZones::rowWidth);
    f.About("design pixels the row of zones may span; more levels shrink the zones to fit");
}

float LevelEndMapZones::Pitch(int count) const {
    // With the default 300 and 960, 3 zones stand 300 apart (320 would fit) and 4 stand 240 apart.
    // The early case also keeps a count of 0 out of the division.
    return count <= 0 ? zoneSpacing : std::min(zoneSpacing, rowWidth / static_cast<float>(count));
}

float LevelEndMapZones::ZoneScale(int count, float zoneWidth) const {
    if (zoneWidth <= 0.0f) return 1.0f;
    // A zone 240 wide needs 288 of room: 3 zones keep scale 1, 6 have a pitch of 160 and shrink to
    // about 0.56.
    return std::min(1.0f, Pitch(count) / (kRoomPerZone * zoneWidth));
}

int LevelEndMapZones::MostZones(float zoneWidth) const {
    // A template without a width never shrinks in ZoneScale, so the limit here is just a number
    // too large for a build to reach.
    if (zoneWidth <= 0.0f) return 1 << 20;
    // Zones 240 wide need 144 each at half size, so a row of 960 holds 6. The result is at least
    // 1, however wide the zone.
    return std::max(1, static_cast<int>(
                           std::floor(rowWidth / (kSmallestZoneScale * kRoomPerZone * zoneWidth))));
}

std::string LevelEndMapZones::ZoneId(int level) const {
    const std::string& own = Object().Id();
    // The level keeps the ids of one maker's copies apart, and the maker's own id, when it has
    // one, sets them apart from another maker's.
    return (own.empty() ? "" : own + "/") + "zone" + std::to_string(level);
}

void LevelEndMapZones::Awake() {
    engine::Runtime& runtime = GetRuntime();
    engine::SceneManager& scenes = runtime.Scenes();
    engine::Log& log = runtime.GetLog();
    // Levels the scene's own list of zones already shows are left to it.
    const int first = static_cast<int>(map->mapZones.size()) + 1;
    // Index 0 is no level, so the last level is the scene count less one. With 2 zones listed and
    // 6 scenes, levels 3 to 5 are made and count is 3.
    const int last = scenes.SceneCount() - 1;
    if (last < first) return;
    // Both names are looked up as text: they must match the component's registered name and the
    // operation named in LevelEndMap::Describe.
    const engine::TypeInfo* type = engine::ComponentRegistry::Global().Find("LevelEndMap");
    const engine::OperationInfo* load = type ? type->FindOperation("LoadLevelByIndex") : nullptr;

    const int count = last - first + 1;
    for (int level = first; level <= last; ++level) {
        engine::SceneObject& zone =
            engine::Instantiate(runtime, *zoneTemplate, zoneParent, {}, {}, ZoneId(level));
        zone.SetName("Zone " + std::to_string(level));
        auto* view = zone.GetComponent<MapZoneView>();
        auto* rect = zone.GetComponent<engine::UiRect>();
        // Every copy comes from the same template, so a missing part shows on the first one and
        // ends the work before the map's list is touched.
        if (!view || !rect) {
            log.Error(
                "LevelEndMapZones on '{}': {} has no {} at its root; the map shows no zones "
                "for levels {} to {}",
                Object().Name(), zoneTemplate.path, view ? "UiRect" : "MapZoneView", level, last);
            return;
        }
        view->ShowLevel(level, scenes.Look(level));
        const float scale = ZoneScale(count, rect->sizeDelta.x);
        // Centres lie evenly about 0: three zones at a pitch of 300 get -300, 0 and 300. Only the
        // copies made here are counted, not zones the scene lists itself.
        rect->anchoredPosition.x =
            (static_cast<float>(level - first) - 0.5f * static_cast<float>(count - 1)) *
            Pitch(count);
        if (scale < 1.0f) {
            engine::Transform& t = zone.GetTransform();
            // Multiplied, so a scale set in the template is kept.
            t.SetLocalScale(t.LocalScale() * engine::Vec3(scale, scale, 1.0f));
        }
        // A zone without a Button is still handed over; the map's Start logs it.
        if (auto* button = view->zone.unlockedMapZone->Object().GetComponent<engine::Button>())
            button->Bind(map, load, level);
        // The map gets a copy of the struct, so ShowLevel has to come first: a locked picture set
        // afterwards would stay in the view alone.
        map->mapZones.push_back(view->zone);
    }
}

}  // namespace Tidyrow::Scripts::LevelFinisher
