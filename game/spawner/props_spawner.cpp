/*
 * Runs a timed loop that adds one item per pass to the first spawn point with room, taking copies
 * from a pool built at startup. Awake turns the saved upgrade levels into the stack limit and the
 * interval, then subscribes to the shop's events so that later purchases change both during play.
 * The loop starts on enable and reads the limit and the wait afresh on each pass. A point's child
 * count serves as its stock, so an item leaves the count when it is parented elsewhere.
 */
#include "game/spawner/props_spawner.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/template_pool.h"
#include "game/collectables/collectable.h"
#include "game/collectables/decor_props_list.h"
#include "game/foundation/prefs_constants.h"
#include "game/foundation/saved_progress.h"
#include "game/foundation/trace_names.h"
#include "game/upgrades/upgrade_main.h"

namespace Tidyrow::Scripts::Environment {

TIDYROW_COMPONENT(PropsSpawner);

using CodeBase::Infrastructure::PrefsConstants;
using CodeBase::Infrastructure::SavedProgress;
using Upgrades::UpgradeMain;

void PropsSpawner::Describe(engine::Fields<PropsSpawner>& f) {
    f.Add("upgradeMain", &PropsSpawner::upgradeMain)
        .About(
            "the upgrade shop, whose bought spawn-time levels shorten the interval; none keeps "
            "it")
        .Add("isDecor", &PropsSpawner::isDecor)
        .About("the spawner makes decoration boxes (each drawing from the decoration list)")
        .Add("_decorPropsList", &PropsSpawner::_decorPropsList)
        .About("decoration spawners: the list the boxes draw their decorations from")
        .Add("propsTemplate", &PropsSpawner::propsTemplate)
        .Required()
        .About("the prop or decoration box made at the spawn points")
        .Add("spawnPoints", &PropsSpawner::spawnPoints)
        .About("where props are made, in order; a point holds as many as the bought count allows");
    // A custom reader, because zero and negative numbers have to be refused at load. A refused
    // value returns before the assignment and leaves spawnTime as it was.
    f.AddCustom("spawnTime", "number > 0",
                [](PropsSpawner& s, const engine::Json& v, engine::LoadContext& ctx) {
                    if (!v.is_number()) return ctx.Error("expected a number of seconds above 0");
                    const float value = v.get<float>();
                    if (!(value > 0.0f))
                        return ctx.Error("must be above 0, not " + v.dump() +
                                         ": props would spawn every frame");
                    s.spawnTime = value;
                })
        .Writes(&PropsSpawner::spawnTime)
        .About("seconds between two spawns, above 0; bought upgrades shorten it");
}

// A decoration spawner answers before its template is looked at, so the kind of its box does not
// matter. A missing template and a template without a Collectable both give Any.
Collectables::CollectableTypes PropsSpawner::MadeKind() const {
    if (isDecor) return Collectables::CollectableTypes::PropsDecoration;
    if (!propsTemplate) return Collectables::CollectableTypes::Any;
    const engine::TemplateSample sample(GetRuntime(), *propsTemplate);
    const auto* item = sample.Root().GetComponent<Collectables::Collectable>();
    return item ? item->Type() : Collectables::CollectableTypes::Any;
}

void PropsSpawner::Awake() {
    const int topLevel = TopCountLevel();
    // The saved level counts purchases, while the limit counts items, hence the + 1: with nothing
    // bought a point still holds one, and with level 3 it holds four.
    _currentUpgradeCountLevel =
        SavedProgress::UpgradeLevel(GetRuntime(), PrefsConstants::PropsSpawnCountLevel, topLevel) +
        1;
    const float decrease = upgradeMain ? upgradeMain->PlayerSpawnPropsTimeDecrease() : 0.0f;
    if (!upgradeMain)
        GetRuntime().GetLog().Error(
            "props spawner '{}' has no upgradeMain: bought spawn-time levels do not apply",
            Object().Name());
    // All levels bought earlier are taken off in one go: 3 s with a step of 0.2 s and level 4
    // leaves 2.2 s. This changes the field itself, so it must run once; purchases made later take
    // off one step each through the event.
    spawnTime -= decrease * static_cast<float>(SavedProgress::UpgradeLevel(
                                GetRuntime(), PrefsConstants::PropsSpawnTimeLevel, topLevel));
    // Has to follow the subtraction, since the wait is a copy of spawnTime and does not track it.
    MakeWait();
    if (isDecor && !_decorPropsList)
        GetRuntime().GetLog().Error(
            "decoration spawner '{}' has no _decorPropsList: its boxes open into nothing",
            Object().Name());

    if (propsTemplate) {
        _pool = std::make_unique<engine::TemplatePool>(GetRuntime(), Object().GetScene(),
                                                       propsTemplate.asset);
        // Enough copies for every point filled twice over at the top count level,
        // so spawning during play builds nothing.
        const size_t perPoint =
            isDecor ? 1 : static_cast<size_t>(std::max(_currentUpgradeCountLevel, topLevel + 1));
        // With a top level of 6, three points and props, perPoint is 7 and this gives 2 * 7 * 3 =
        // 42 copies. A decoration spawner with three points starts from 6.
        size_t copies = 2 * perPoint * spawnPoints.size();
        if (isDecor && _decorPropsList) {
            // Each box draws one decoration from the list, so the level makes as
            // many boxes as the list holds, however fast the hero takes them;
            // each opens into its decoration, parented under the box.
            copies = std::max(copies, _decorPropsList->decorObjectsList.size());
            _pool->ReserveRootChildren(1);
        }
        _pool->Prewarm(copies);
        // A point's list of children takes its props without growing while the level plays.
        for (engine::Transform* point : spawnPoints)
            if (point) point->ReserveChildren(point->ChildCount() + perPoint);
    } else {
        GetRuntime().GetLog().Error("props spawner '{}' has no propsTemplate: it makes nothing",
                                    Object().Name());
    }

    // Both events belong to the shop class, not to one shop, so they are subscribed to even when
    // upgradeMain is null.
    _onPropsCountIncrease =
        UpgradeMain::OnPropsCountIncrease.Subscribe([this] { OnPropsCountIncrease(); });
    _onSpawnTimeDecrease = UpgradeMain::OnPlayerSpawnPropsTimeDecrease.Subscribe(
        [this](float v) { OnPlayerSpawnPropsTimeDecrease(v); });
}

// The handlers capture this, so they must be gone before the spawner is.
void PropsSpawner::OnDestroy() {
    _onPropsCountIncrease.Reset();
    _onSpawnTimeDecrease.Reset();
}

void PropsSpawner::OnEnable() {
    // Stopping the earlier loop first keeps a single one running; two would spawn at twice the
    // rate after the spawner is switched off and on.
    StopRoutine(_spawnRoutine);
    _spawnRoutine = StartRoutine(StartSpawn());
}

void PropsSpawner::MakeWait() {
    float seconds = spawnTime;
    // Written as a negated comparison so that NaN is caught too. Only the wait is held up, not
    // spawnTime: 0.3 s less 0.4 s leaves the field at -0.1 and the wait at 0.1 s.
    if (!(seconds > 0.0f)) {
        // The upgrades are meant to keep it above zero; a prop every frame would flood the plot.
        if (!_badTimeLogged)
            GetRuntime().GetLog().Error(
                "props spawner '{}': spawn time {} is not above 0; it spawns every {} s",
                Object().Name(), seconds, kShortestSpawnTime);
        // One report per spawner, however many further purchases push the time down.
        _badTimeLogged = true;
        seconds = kShortestSpawnTime;
    }
    _wait = engine::WaitSeconds{seconds};
}

engine::Routine PropsSpawner::StartSpawn() {
    for (;;) {
        // Repeated on each pass because a count purchase raises the limit of decoration spawners
        // as well; their points hold one box each.
        if (isDecor) _currentUpgradeCountLevel = 1;
        // With the list used up, or none set, the loop keeps waiting and asking again instead of
        // ending.
        if (isDecor && !DecorationsLeftForANewBox()) {
            co_await _wait;
            continue;
        }
        // Earlier points fill up first: with two points and a limit of 2, the spawns go to points
        // 0, 0, 1, 1. A gap made at point 0 is refilled before point 1 gets more.
        for (size_t i = 0; i < spawnPoints.size(); ++i) {
            engine::Transform* point = spawnPoints[i];
            if (!point) continue;
            const int c = static_cast<int>(point->ChildCount());
            if (c < _currentUpgradeCountLevel) {
                Spawn(*point, static_cast<int>(i), c);
                // Ends the pass after one item, so the interval is per spawner and not per point.
                // When all points are full, the pass makes nothing.
                break;
            }
        }
        co_await _wait;
    }
}

void PropsSpawner::Spawn(engine::Transform& point, int index, int c) {
    if (!_pool) return;
    const engine::Vec3 p = point.Position();
    // A small step in depth sets stacked items apart: the third item, with c = 2, lies 0.003
    // further along z than the point.
    const engine::Vec3 at(p.x, p.y, p.z + 0.001f * static_cast<float>(c) + 0.001f);
    engine::SceneObject& made = _pool->Take(&point, at);
    engine::Transform& t = made.GetTransform();
    const engine::Vec3 local = t.LocalPosition();
    // The height is set in the point's own space, 0.2 per item below, so c = 2 sits at 0.4. It
    // replaces the height that came from the world position, while x and z stay.
    t.SetLocalPosition({local.x, 0.2f * static_cast<float>(c), local.z});
    if (isDecor) {
        if (auto* item = made.GetComponent<Collectables::Collectable>())
            item->SetPropsList(_decorPropsList);
    }
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active())
        trace.Record("spawned", {{"spawner", game::TraceName(Object())},
                                 {"point", index},
                                 {"item", game::TraceName(made)},
                                 {"stacked", c}});
}

bool PropsSpawner::DecorationsLeftForANewBox() const {
    if (!_decorPropsList) return false;
    // Every box still lying here will draw one; a box with nothing left to draw would open into
    // nothing.
    size_t waiting = 0;
    // Counts all children of the points. With 5 decorations listed and 4 boxes lying here one more
    // may be made; with 5 lying here none.
    for (const engine::Transform* point : spawnPoints) waiting += point ? point->ChildCount() : 0;
    return _decorPropsList->decorObjectsList.size() > waiting;
}

void PropsSpawner::OnPropsCountIncrease() {
    // Reads the level again instead of adding one, so the purchase must be saved before the event
    // is raised.
    _currentUpgradeCountLevel =
        SavedProgress::UpgradeLevel(GetRuntime(), PrefsConstants::PropsSpawnCountLevel,
                                    TopCountLevel()) +
        1;
}

int PropsSpawner::TopCountLevel() const {
    // A negative maximum from the shop counts as 0, which keeps the limit and the pool size at one
    // item per point or more.
    return std::max(0, upgradeMain ? upgradeMain->maxUpgradeLevel : kTopCountLevelWithoutShop);
}

void PropsSpawner::OnPlayerSpawnPropsTimeDecrease(float value) {
    // The event carries the seconds of a single level, so no saved level is read here and the
    // order of saving and raising does not matter to this handler.
    spawnTime -= value;
    MakeWait();
}

}  // namespace Tidyrow::Scripts::Environment
