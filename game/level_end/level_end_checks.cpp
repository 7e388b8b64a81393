// What `tidyrow check` says of a level the win screen's map cannot show: a
// level outside the build list or in the loading screen's place, a build too
// long for the map's row, a map with no zones; and, as a warning, a level whose
// build line gives the map no look of its own.
#include <string>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_checks.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"
#include "game/hero/hero_move.h"
#include "game/level_end/level_end_map.h"
#include "game/level_end/level_end_map_zones.h"
#include "game/level_end/map_zone_view.h"

namespace Tidyrow::Scripts::LevelFinisher {

namespace {

// The zone maker that fills `map`, if any.
const LevelEndMapZones* MakerOf(const engine::Scene& scene, const LevelEndMap& map) {
    for (const LevelEndMapZones* maker : scene.FindAll<LevelEndMapZones>(true))
        if (maker->map == &map) return maker;
    return nullptr;
}

// The level's place in the build, and whether each map of it shows every level.
void TheMapShowsTheLevel(engine::SceneCheckContext& check) {
    engine::Scene& scene = check.GetScene();
    const auto* hero = scene.FindFirst<CodeBase::Hero::HeroMove>(true);
    if (!hero) return;  // not a level
    const engine::SceneManager& scenes = scene.GetRuntime().Scenes();
    const int index = check.BuildIndex();
    const int levels = scenes.SceneCount() - 1;
    if (index < 0) {
        check.Report(*hero,
                     "the level is not in build.json: the map shows the build's levels and "
                     "going on never reaches this one (add its line)");
    } else if (index == 0) {
        check.Report(*hero,
                     "the level is build index 0, which the map and going on keep for the loading "
                     "screen: put \"scenes/loading.json\" first in build.json");
    }

    std::string defaultName;
    for (const LevelEndMap* map : scene.FindAll<LevelEndMap>(true)) {
        const LevelEndMapZones* maker = MakerOf(scene, *map);
        const int listed = static_cast<int>(map->mapZones.size());
        if (!maker) {
            if (listed == 0)
                check.Report(*map,
                             "the map has no zones: make them with a LevelEndMapZones (as "
                             "templates/level_end.json does), or list them in mapZones");
            else if (index > listed)
                check.Report(*map,
                             "the map lists " + std::to_string(listed) +
                                 " zones and this level is build index " + std::to_string(index) +
                                 ": it cannot show it (a LevelEndMapZones makes one per level)",
                             "mapZones");
            continue;
        }
        if (!maker->zoneTemplate) continue;  // reported as a missing field
        const engine::TemplateSample sample(scene.GetRuntime(), *maker->zoneTemplate);
        const auto* view = sample.Root().GetComponent<MapZoneView>();
        const auto* rect = sample.Root().GetComponent<engine::UiRect>();
        if (!view || !rect) {
            check.Report(*maker,
                         maker->zoneTemplate.path + " has no " + (view ? "UiRect" : "MapZoneView") +
                             " at its root: the map can show no level with it",
                         "zoneTemplate");
            continue;
        }
        defaultName = view->DefaultName(index);
        const int most = listed + maker->MostZones(rect->sizeDelta.x);
        if (levels > most)
            check.Report(*maker, "the build has " + std::to_string(levels) +
                                     " levels and the map's row shows at most " +
                                     std::to_string(most) +
                                     ": its zones would shrink below half their size (widen "
                                     "rowWidth, or make the zone template smaller)");
    }

    if (index >= 1 && !scenes.Look(index).Given()) {
        engine::Problem look{
            "build.json", "/scenes/" + std::to_string(index),
            "level " + check.File() +
                " gives the map no look of its own (\"name\", \"picture\", "
                "\"lockedPicture\"): it shows " +
                (defaultName.empty() ? "a default look" : "as '" + defaultName + "'") +
                " with the default pictures"};
        look.warning = true;
        check.Report(std::move(look));
    }
}

}  // namespace

TIDYROW_SCENE_CHECK(TheMapShowsTheLevel);

}  // namespace Tidyrow::Scripts::LevelFinisher
