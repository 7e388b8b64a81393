// What `tidyrow check` says of a level whose pieces do not add up: rules that
// span objects, so no single component's fields can tell. Each problem is one
// a designer can fix in the scene, and each would leave a level that cannot be
// finished or a counter that cannot be read.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/static_registration.h"
#include "engine/scene/scene_checks.h"
#include "game/collectables/collectable_types.h"
#include "game/collectables/decor_props_list.h"
#include "game/collectables/dirt_place_holder.h"
#include "game/collectables/multiple_place_holder.h"
#include "game/collectables/place_holder.h"
#include "game/environment/level_environment.h"
#include "game/hero/hero_move.h"
#include "game/level_end/hero_anim_end.h"
#include "game/progress/collectables_observer.h"
#include "game/progress/level_progress.h"
#include "game/progress/level_supply.h"
#include "game/progress/observer_view_container.h"
#include "game/progress/props_icons_so.h"
#include "game/spawner/props_spawner.h"

namespace Tidyrow::Scripts::Observer {

namespace {

using Collectables::CollectableTypeName;
using Collectables::CollectableTypes;
using Environment::DecorPropsList;
using Environment::LevelEnvironment;
using Environment::PlaceHolder;
using Environment::PropsSpawner;

bool CountedInAZone(CollectableTypes type) {
    return type != CollectableTypes::Any && type != CollectableTypes::Trash;
}

// A placeholder for props that no zone lists: its deliveries count nowhere.
void PlaceholdersBelongToAZone(engine::SceneCheckContext& check) {
    const engine::Scene& scene = check.GetScene();
    std::unordered_set<const PlaceHolder*> listed;
    for (const CollectablesObserver* zone : scene.FindAll<CollectablesObserver>(true))
        for (const PlaceHolder* p : zone->zonePlaceHolders) listed.insert(p);
    for (const PlaceHolder* p : scene.FindAll<PlaceHolder>(true)) {
        if (!CountedInAZone(p->Type()) || listed.count(p)) continue;
        check.Report(*p, std::string("placeholder '") + p->Object().Name() + "' of kind " +
                             CollectableTypeName(p->Type()) +
                             " is in no zone: list it in a CollectablesObserver's "
                             "zonePlaceHolders, or its deliveries "
                             "count nowhere and the level's last stage never comes");
    }
}

// A zone counts a kind its panel has no icon for.
void ZoneIconsCoverTheirKinds(engine::SceneCheckContext& check) {
    for (const CollectablesObserver* zone : check.GetScene().FindAll<CollectablesObserver>(true)) {
        const ObserverViewContainer* panel = zone->observerViewContainer;
        if (!panel || !panel->propsIconsSo) continue;  // a missing reference is reported as such
        std::vector<CollectableTypes> reported;
        for (const PlaceHolder* p : zone->zonePlaceHolders) {
            if (!p || panel->propsIconsSo->HasType(p->Type())) continue;
            if (std::find(reported.begin(), reported.end(), p->Type()) != reported.end()) continue;
            reported.push_back(p->Type());
            check.Report(*zone,
                         std::string("the zone counts ") + CollectableTypeName(p->Type()) +
                             " items, but its panel's icon table " + panel->propsIconsSo.path +
                             " has no icon for " + CollectableTypeName(p->Type()),
                         "zonePlaceHolders");
        }
    }
}

// A level whose last stage has no spawner to switch off.
void LevelHasAStage3Spawner(engine::SceneCheckContext& check) {
    const engine::Scene& scene = check.GetScene();
    const std::vector<LevelProgress*> levels = scene.FindAll<LevelProgress>(true);
    const std::vector<LevelEnvironment*> environments = scene.FindAll<LevelEnvironment>(true);
    if (!levels.empty() && environments.empty())
        check.Report(*levels.front(),
                     "a level needs a LevelEnvironment with a stage3Spawner (the props spawner of "
                     "the last stage), "
                     "and this scene has none");
    for (const LevelEnvironment* env : environments) {
        if (!env->stage3Spawner) {
            check.Report(
                *env,
                "a level needs a stage3Spawner: the props spawner that the last stage switches off",
                "stage3Spawner");
        } else if (!env->stage3Spawner->GetComponent<PropsSpawner>()) {
            check.Report(*env,
                         "stage3Spawner '" + env->stage3Spawner->Name() + "' has no PropsSpawner",
                         "stage3Spawner");
        }
    }
}

// Fewer decorations than spots for them, or a spot whose decoration no list holds.
void DecorationListsFillTheirSpots(engine::SceneCheckContext& check) {
    const engine::Scene& scene = check.GetScene();
    std::vector<const PlaceHolder*> spots;
    for (const PlaceHolder* p : scene.FindAll<PlaceHolder>(true))
        if (p->Type() == CollectableTypes::PropsDecoration) spots.push_back(p);
    const std::vector<DecorPropsList*> lists = scene.FindAll<DecorPropsList>(true);
    std::vector<int> indices;  // one entry per decoration the lists hold
    for (const DecorPropsList* list : lists)
        for (const auto& entry : list->decorObjectsList) indices.push_back(entry.index);
    if (!lists.empty() && indices.size() < spots.size()) {
        check.Report(*lists.front(),
                     "the decoration lists hold " + std::to_string(indices.size()) +
                         " decoration(s) for " + std::to_string(spots.size()) +
                         " decoration spots: the spots left over are never filled",
                     "decorObjectsList");
    }
    for (const PlaceHolder* spot : spots) {
        if (std::find(indices.begin(), indices.end(), spot->Index1()) != indices.end()) continue;
        check.Report(*spot, "decoration spot '" + spot->Object().Name() + "' takes index " +
                                std::to_string(spot->Index1()) +
                                ", and no decoration list holds a decoration of it");
    }
}

// A level (a scene with a hero) without the pieces that let it end: the bin
// the trash is sold at, the progress that counts the stages, the level end.
void LevelHasItsEnds(engine::SceneCheckContext& check) {
    const engine::Scene& scene = check.GetScene();
    const auto* hero = scene.FindFirst<CodeBase::Hero::HeroMove>(true);
    if (!hero) return;
    bool bin = false;
    for (const PlaceHolder* p : scene.FindAll<PlaceHolder>(true))
        bin = bin || p->Type() == CollectableTypes::Any;
    if (!bin)
        check.Report(*hero,
                     "the level has no trash bin (a placeholder of kind Any, as "
                     "templates/trash_bin.json holds): its trash can never be sold");
    if (!scene.FindFirst<LevelProgress>(true))
        check.Report(*hero,
                     "the level has no progress (a LevelProgress, as "
                     "templates/level_progress_bar.json holds): no stage comes and it never ends");
    if (!scene.FindFirst<LevelFinisher::HeroAnimEnd>(true))
        check.Report(*hero,
                     "the level has no level end (a HeroAnimEnd, as templates/level_end.json "
                     "holds): finishing it shows no win screen and never goes on");
}

// A spawner with no spawn points makes nothing, whatever it is set to make.
void SpawnersHaveSpawnPoints(engine::SceneCheckContext& check) {
    for (const PropsSpawner* spawner : check.GetScene().FindAll<PropsSpawner>(true)) {
        if (std::any_of(spawner->spawnPoints.begin(), spawner->spawnPoints.end(),
                        [](const engine::Transform* point) { return point != nullptr; }))
            continue;
        check.Report(*spawner,
                     "props spawner '" + spawner->Object().Name() +
                         "' has no spawn points: it makes nothing (list empty children of it)",
                     "spawnPoints");
    }
}

// How many items a zone's placeholder takes, as its zone counts it.
long long CountOf(const PlaceHolder& p) {
    if (!p.IsMultiple()) return 1;
    if (const auto* pile = dynamic_cast<const Environment::MultiplePlaceHolder*>(&p))
        return pile->ResourcesNecessaryNumber();
    if (const auto* dirt = dynamic_cast<const Environment::DirtPlaceHolder*>(&p))
        return dirt->ResourcesNecessaryNumber();
    return 1;
}

// Piles and spots whose kind neither the placed props nor the spawners can
// bring in the numbers the zones need: reported once for each kind, at the
// placeholder whose count goes past what there is.
void PilesCanBeFilled(engine::SceneCheckContext& check) {
    const engine::Scene& scene = check.GetScene();
    std::vector<const PlaceHolder*> counted;  // in zone order
    for (const CollectablesObserver* zone : scene.FindAll<CollectablesObserver>(true))
        for (const PlaceHolder* p : zone->zonePlaceHolders)
            if (p) counted.push_back(p);
    if (counted.empty()) return;
    const LevelSupply supply = LevelSupply::Of(scene);
    std::vector<CollectableTypes> kinds;
    for (const PlaceHolder* p : counted)
        if (std::find(kinds.begin(), kinds.end(), p->Type()) == kinds.end())
            kinds.push_back(p->Type());
    for (CollectableTypes kind : kinds) {
        long long total = 0;
        for (const PlaceHolder* p : counted) total += p->Type() == kind ? CountOf(*p) : 0;
        const std::string why = supply.WhyNot(kind, total);
        if (why.empty()) continue;
        long long sofar = 0;
        for (const PlaceHolder* p : counted) {
            if (p->Type() != kind) continue;
            sofar += CountOf(*p);
            if (supply.WhyNot(kind, sofar).empty()) continue;
            check.Report(*p, std::string(p->IsMultiple() ? "pile '" : "spot '") +
                                 p->Object().Name() + "' cannot be filled: " + why);
            break;
        }
    }
}

}  // namespace

TIDYROW_SCENE_CHECK(LevelHasItsEnds);
TIDYROW_SCENE_CHECK(SpawnersHaveSpawnPoints);
TIDYROW_SCENE_CHECK(PilesCanBeFilled);
TIDYROW_SCENE_CHECK(PlaceholdersBelongToAZone);
TIDYROW_SCENE_CHECK(ZoneIconsCoverTheirKinds);
TIDYROW_SCENE_CHECK(LevelHasAStage3Spawner);
TIDYROW_SCENE_CHECK(DecorationListsFillTheirSpots);

}  // namespace Tidyrow::Scripts::Observer
