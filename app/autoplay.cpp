#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <spdlog/fmt/fmt.h>

#include "engine/core/fields.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/widgets.h"
#include "game/collectables/collectable.h"
#include "game/collectables/place_holder.h"
#include "game/level_end/hero_anim_end.h"
#include "game/progress/level_progress.h"
#include "game/spawner/props_spawner.h"
#include "game/upgrades/upgrade_detection.h"
#include "game/upgrades/upgrade_main.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;

// How long a player looks at the win screen before the first tap, and at an offer.
constexpr double kLookSeconds = 1.0;
constexpr double kOfferSeconds = 0.8;
// Between two taps on the shop's buttons.
constexpr double kShopTapSeconds = 0.35;
// A scene that is no level (the loading scene) has this long to lead to one.
constexpr double kNoLevelSeconds = 60.0;
// From the last stage to the win screen or the next level: the hero's walk
// to the viewpoint gives up after 20 s of its own, then a second passes.
constexpr double kLevelEndSeconds = 40.0;
// A tap on the win screen's way on has this long to load the next level.
constexpr double kGoOnSeconds = 15.0;
// With nothing to do for this long the level is blocked; the pause lets the
// game's own delays land (the stage's clearing, a zone's half-second check).
constexpr double kIdleSeconds = 5.0;
// Nothing picked up, handed over, sold or bought for this long: blocked.
constexpr double kStallSeconds = 180.0;
// A walk that has not arrived after this long gives its target up.
constexpr double kWalkSeconds = 120.0;
// Standing at a target: how long before the hero steps out and in again.
constexpr double kPickUpPatienceSeconds = 0.3;
constexpr double kHandOverPatienceSeconds = 0.8;
constexpr double kShopPatienceSeconds = 0.6;
constexpr int kMostBackOffs = 4;
constexpr double kBackOffSeconds = 0.3;
constexpr double kLongestBackOffSeconds = 1.5;
// Moved less than this in that long while pushing the stick: stuck.
constexpr float kStuckMetres = 0.3f;
constexpr float kPi = 3.14159265f;
constexpr double kStuckSeconds = 1.5;
// Stuck, the hero feels his way around what stops him (a wall the navigation
// mesh does not know of): he turns aside, keeps turning away while he is held
// and back toward the way while he walks free, so he hugs the obstacle until
// the way itself is free again for a moment; at most this long a time, and
// this many times a goal.
constexpr double kAroundSeconds = 8.0;
constexpr double kAroundFreeSeconds = 0.3;
constexpr float kTurnAwayRadiansPerSecond = 6.0f;
constexpr float kTurnBackRadiansPerSecond = 3.0f;
// Held: he moved less than this part of a free step.
constexpr float kHeldPart = 0.4f;
constexpr int kMostArounds = 8;
// Standing at a spawn point: look around again this often.
constexpr double kWaitForPropsSeconds = 2.0;
// A spawn point counts as reached this near.
constexpr float kAtPointMetres = 0.3f;
// Carrying props, keep the sense this much clear of the bin: it takes the top item, whatever it is.
constexpr float kBinClearanceMetres = 0.5f;
// Walking to a target, keep the sense this much clear of props that would only take room,
// unless they lie this near the target itself (the same spawn point, say).
constexpr float kItemClearanceMetres = 1.2f;
constexpr float kNearTargetMetres = 1.5f;
// Speed pays off while at least this many items are still to carry.
constexpr int kSpeedPaysOffItems = 8;
// The nearest by way among this many nearest on the ground.
constexpr size_t kWaysCompared = 6;

constexpr CollectableTypes kPropKinds[] = {
    CollectableTypes::PropsDecoration, CollectableTypes::PropsGrass, CollectableTypes::PropsType2,
    CollectableTypes::PropsType3};

std::string NameOf(const engine::SceneObject& object) {
    return object.Id().empty() ? object.Name() : object.Id();
}

const char* GoalName(int kind) {
    static constexpr const char* kNames[] = {"none", "pick_up", "sell", "deliver", "shop", "wait"};
    return kNames[kind];
}

bool IsOperation(const engine::Button& button, std::string_view name) {
    return button.IsBound() && button.Operation()->name == name;
}

bool Pressable(const engine::Button& button) {
    return button.IsActiveAndEnabled() && button.interactable && button.IsBound();
}

double Rounded(double seconds) {
    return std::round(seconds * 1000.0) / 1000.0;
}

}  // namespace

std::string DescribeLevelResult(const LevelResult& r) {
    std::string line = fmt::format(
        "{} (scene {}): {}, {:.1f} s of game time, {:.2f} s wall, {} trash sold, {} props "
        "placed, {} upgrade{} bought",
        r.scene, r.buildIndex, r.finished ? "finished" : "NOT FINISHED", r.gameSeconds,
        r.wallSeconds, r.trashSold, r.propsPlaced, r.upgradesBought,
        r.upgradesBought == 1 ? "" : "s");
    if (!r.finished) line += "; blocked: " + r.blocked;
    return line;
}

Autoplay::Autoplay(engine::Runtime& runtime, AutoplayOptions options)
    : _runtime(runtime), _options(options), _view(runtime), _steering(runtime) {
    _options.levels = std::max(1, _options.levels);
    _results.reserve(static_cast<size_t>(_options.levels));
    _gaveUp.reserve(64);
    _items.reserve(256);
    _lying.reserve(256);
    _candidates.reserve(256);
    _ranked.reserve(256);
    _buttons.reserve(32);
    _upgrades.reserve(4);
    _scratch.reserve(64);
}

bool Autoplay::AllFinished() const {
    if (!_done || !_stopReason.empty() || _results.size() < static_cast<size_t>(_options.levels))
        return false;
    for (const LevelResult& r : _results)
        if (!r.finished) return false;
    return true;
}

void Autoplay::Step() {
    if (_done) return;
    const double now = _runtime.GetTime().Elapsed();
    if (_inLevel && !_view.Current()) LeaveLevel(now);
    if (_done) return;
    if (!_inLevel) {
        engine::Scene* scene = &_runtime.ActiveScene();
        if (scene != _scene) {
            _scene = scene;
            _sceneSince = now;
            _sceneIsNoLevel = !_view.Gather(_whyNoLevel);
            if (!_sceneIsNoLevel) OpenLevel(now);
        }
        if (_sceneIsNoLevel) {
            _steering.Release();
            if (now - _sceneSince > kNoLevelSeconds)
                Block(fmt::format("{}, and it led to no level within {:.0f} s", _whyNoLevel,
                                  kNoLevelSeconds),
                      now);
            return;
        }
    }
    UpdateCounts();
    if (_view.Progress().Stage3Success()) return EndOfLevel(now);
    if (now - _levelStart > _options.levelTimeLimitSeconds)
        return Block(fmt::format("the level did not finish within {:.0f} s of game time; {}",
                                 _options.levelTimeLimitSeconds, _view.WhyBlocked(_gaveUp)),
                     now);
    if (now - _lastProgressAt > kStallSeconds)
        return Block(fmt::format("nothing moved on for {:.0f} s: {}", kStallSeconds,
                                 _view.WhyBlocked(_gaveUp)),
                     now);
    Play(now);
}

// [SECTION] Levels

void Autoplay::OpenLevel(double now) {
    _inLevel = true;
    _levelFinished = false;
    _levelStart = now;
    _levelWallStart = std::chrono::steady_clock::now();
    _lastProgressAt = now;
    _progressMark = -1;
    _idleSince = -1.0;
    _shopMoney = -1;
    _stage3At = -1.0;
    _winShownAt = -1.0;
    _goOnPressedAt = -1.0;
    _goal = {};
    _gaveUp.clear();
    LevelResult result;
    result.buildIndex = _scene->BuildIndex();
    result.scene = _scene->Name();
    _results.push_back(std::move(result));
    engine::Trace& trace = _runtime.GetTrace();
    if (trace.Active())
        trace.Record("autoplay", {{"level", _scene->BuildIndex()}, {"scene", _scene->Name()}});
    _runtime.GetLog().Info("autoplay: playing scene {} \"{}\"", _scene->BuildIndex(),
                           _scene->Name());
}

void Autoplay::UpdateCounts() {
    if (_levelFinished) return;
    const auto& progress = _view.Progress();
    LevelResult& r = _results.back();
    int trashUses = 0;
    for (const auto& counter : progress.Counters())
        if (counter.Type == CollectableTypes::Trash) trashUses = counter.currentValue;
    r.trashSold = trashUses;
    r.propsPlaced = progress.UseItemsCount() - trashUses;
    const int mark =
        progress.UseItemsCount() + progress.CurrentItemsCount() + _view.Carried() + _view.Money();
    if (mark != _progressMark) {
        _progressMark = mark;
        _lastProgressAt = _runtime.GetTime().Elapsed();
    }
}

void Autoplay::FinishLevel(double now) {
    if (_levelFinished) return;
    LevelResult& r = _results.back();
    r.finished = r.blocked.empty();
    r.gameSeconds = now - _levelStart;
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - _levelWallStart).count();
    _levelFinished = true;
    engine::Trace& trace = _runtime.GetTrace();
    if (trace.Active()) {
        engine::Trace::Json line = {{"level", r.buildIndex},
                                    {"finished", r.finished},
                                    {"seconds", Rounded(r.gameSeconds)},
                                    {"trash_sold", r.trashSold},
                                    {"props_placed", r.propsPlaced},
                                    {"upgrades_bought", r.upgradesBought}};
        if (!r.finished) line["blocked"] = r.blocked;
        trace.Record("autoplay", std::move(line));
    }
    if (r.finished) {
        _runtime.GetLog().Info("autoplay: scene {} finished in {:.1f} s", r.buildIndex,
                               r.gameSeconds);
    } else {
        _runtime.GetLog().Warn("autoplay: scene {} not finished: {}", r.buildIndex, r.blocked);
    }
    if (!r.finished || _results.size() >= static_cast<size_t>(_options.levels)) {
        _done = true;
        _steering.Release();
    }
}

void Autoplay::LeaveLevel(double now) {
    // The scene is going: nothing of it may be touched any more.
    _view.Clear();
    _inLevel = false;
    _goal = {};
    if (!_levelFinished) {
        if (_stage3At >= 0.0) {
            FinishLevel(now);
        } else {
            _results.back().blocked =
                fmt::format("the level was left before it was finished (scene {} \"{}\" loaded)",
                            _runtime.ActiveScene().BuildIndex(), _runtime.ActiveScene().Name());
            FinishLevel(now);
        }
    }
}

void Autoplay::Block(const std::string& why, double now) {
    _steering.Release();
    if (_inLevel && !_levelFinished) {
        _results.back().blocked = why;
        FinishLevel(now);
        return;
    }
    _stopReason = why;
    _done = true;
    _runtime.GetLog().Warn("autoplay stopped: {}", why);
}

void Autoplay::Stop(const std::string& why) {
    if (_done) return;
    Block(why, _runtime.GetTime().Elapsed());
}

void Autoplay::EndOfLevel(double now) {
    _steering.Release();
    if (_stage3At < 0.0) {
        _stage3At = now;
        _goal = {};
    }
    auto* levelEnd = _view.LevelEnd();
    engine::SceneObject* screen = levelEnd ? levelEnd->levelWinCanvas : nullptr;
    if (screen && screen->ActiveInHierarchy()) {
        if (_winShownAt < 0.0) {
            _winShownAt = now;
            _nextPressAt = now + kLookSeconds;
            FinishLevel(now);
            return;
        }
        return WinScreen(now, *screen);
    }
    if (now - _stage3At > kLevelEndSeconds)
        Block(
            fmt::format("the level's end never went on: {} s after the last stage neither the win "
                        "screen opened nor the next level loaded{}",
                        kLevelEndSeconds,
                        levelEnd ? "" : " (the level has no HeroAnimEnd to run its end)"),
            now);
}

bool Autoplay::Press(engine::Button& button) {
    const bool ran = button.Press();
    engine::Trace& trace = _runtime.GetTrace();
    if (trace.Active())
        trace.Record("autoplay", {{"press", NameOf(button.Object())}, {"pressed", ran}});
    return ran;
}

void Autoplay::WinScreen(double now, engine::SceneObject& screen) {
    if (_goOnPressedAt >= 0.0) {
        if (now - _goOnPressedAt > kGoOnSeconds)
            Block(fmt::format("the win screen {} was told to go on, and no level loaded within "
                              "{:.0f} s",
                              DescribeObject(screen), kGoOnSeconds),
                  now);
        return;
    }
    if (now < _nextPressAt) return;
    _buttons.clear();
    screen.GetComponentsInChildren<engine::Button>(_buttons);
    // Each offer is looked at before going on, as a player would.
    for (engine::Button* b : _buttons) {
        if (IsOperation(*b, "NextOffer") && Pressable(*b)) {
            Press(*b);
            _nextPressAt = now + kOfferSeconds;
            return;
        }
    }
    // The way on: the continue control, else the map's marked zone, else any scene choice.
    for (const char* operation : {"NextLevel", "LoadLevelByIndex", "LoadScene"}) {
        for (engine::Button* b : _buttons) {
            if (IsOperation(*b, operation) && Pressable(*b) && Press(*b)) {
                _goOnPressedAt = now;
                return;
            }
        }
    }
    Block(
        fmt::format("the win screen {} has no control a tap could go on with: no pressable button "
                    "bound to NextLevel, a map zone's LoadLevelByIndex or LoadScene",
                    DescribeObject(screen)),
        now);
}

// [SECTION] Choosing

void Autoplay::Play(double now) {
    if (!_view.HeroSteerable()) {
        // A camera flight holds him: nothing to steer, nothing stuck.
        _steering.Release();
        _stuckFrom = _view.HeroPosition();
        _stuckSince = now;
        return;
    }
    if (_goal.kind != GoalKind::None) {
        engine::SceneObject* target = _runtime.Objects().Resolve(_goal.target);
        if (!target || !GoalStillWorth(*target)) EndGoal();
    }
    if (_goal.kind == GoalKind::None) Decide(now);
    if (_goal.kind == GoalKind::None) {
        _steering.Release();
        if (_idleSince < 0.0) _idleSince = now;
        if (now - _idleSince > kIdleSeconds) Block(_view.WhyBlocked(_gaveUp), now);
        return;
    }
    _idleSince = -1.0;
    StepGoal(now);
}

bool Autoplay::GivenUp(const engine::SceneObject& object) const {
    for (const auto& g : _gaveUp)
        if (g.object == object.Handle()) return true;
    return false;
}

void Autoplay::GiveUp(const engine::SceneObject& object, const std::string& why) {
    if (GivenUp(object)) return;
    _gaveUp.push_back({object.Handle(), why});
    engine::Trace& trace = _runtime.GetTrace();
    if (trace.Active()) trace.Record("autoplay", {{"gave_up", NameOf(object)}, {"why", why}});
    _runtime.GetLog().Warn("autoplay: gives up {}: {}", DescribeObject(object), why);
}

engine::SceneObject* Autoplay::Nearest(std::vector<engine::SceneObject*>& candidates) {
    const Vec3 from = _view.HeroPosition();
    _ranked.clear();
    for (engine::SceneObject* o : candidates)
        if (!GivenUp(*o))
            _ranked.push_back({GroundDistance(from, o->GetTransform().Position()),
                               static_cast<uint32_t>(_ranked.size()), o});
    // Ties go to the first in scene order, so a run is the same every time.
    std::sort(_ranked.begin(), _ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.ground != b.ground ? a.ground < b.ground : a.order < b.order;
    });
    engine::SceneObject* best = nullptr;
    float bestWay = 0.0f;
    size_t compared = 0;
    for (const Ranked& ranked : _ranked) {
        engine::SceneObject* object = ranked.object;
        if (compared == kWaysCompared) break;
        std::string whyNot;
        const float way = _view.WayTo(*object, &whyNot);
        if (way < 0.0f) {
            GiveUp(*object, whyNot);
            continue;
        }
        ++compared;
        if (!best || way < bestWay) {
            best = object;
            bestWay = way;
        }
    }
    return best;
}

engine::SceneObject* Autoplay::NearestSellPoint(bool forProps) {
    _candidates.clear();
    for (PlaceHolder* p : _view.PlaceHolders()) {
        const bool bin = p->Type() == CollectableTypes::Any;
        const bool trashPoint = p->Type() == CollectableTypes::Trash && p->isPlaceHolderUsable;
        if (_view.Open(*p) && (bin || (trashPoint && !forProps)))
            _candidates.push_back(&p->Object());
    }
    return Nearest(_candidates);
}

bool Autoplay::UpgradePaysOff(UpgradeKind kind) {
    int demand = 0;
    for (CollectableTypes k : kPropKinds) demand += _view.Demand(k);
    const int trashLeft = _view.TrashLeft();
    switch (kind) {
        case UpgradeKind::Capacity:
            // The last stage pins the stack to one item, whatever is bought.
            return !_view.Progress().Stage2Success() && trashLeft + demand > _view.Capacity();
        case UpgradeKind::SpawnCount:
        case UpgradeKind::SpawnTime: {
            bool spawning = false;
            for (const Spawner* s : _view.Spawners())
                spawning = spawning || s->IsActiveAndEnabled();
            _view.LyingProps(_lying);
            return spawning && demand > static_cast<int>(_lying.size());
        }
        case UpgradeKind::Speed:
            return trashLeft + demand >= kSpeedPaysOffItems;
    }
    return false;
}

Shop* Autoplay::ShopWorthAVisit() {
    const int money = _view.Money();
    if (_options.buyNothing || money <= _shopMoney) return nullptr;
    for (Shop* shop : _view.Shops()) {
        if (!shop->IsActiveAndEnabled() ||
            !Tidyrow::Scripts::Environment::HasTriggerVolume(shop->Object()) ||
            GivenUp(shop->Object()))
            continue;
        _view.Upgrades(*shop, _upgrades);
        for (const auto& u : _upgrades) {
            const int price = AutoplayView::Price(u);
            if (price >= 0 && price <= money && UpgradePaysOff(u.kind)) {
                std::string whyNot;
                if (_view.WayTo(shop->Object(), &whyNot) >= 0.0f) return shop;
                GiveUp(shop->Object(), whyNot);
                break;
            }
        }
    }
    return nullptr;
}

void Autoplay::Decide(double now) {
    const int free = _view.Free();
    // Trash on the stack: more trash while there is room, then the bin.
    if (_view.CarriesTrash()) {
        if (free > 0) {
            _view.LyingTrash(_items);
            _candidates.clear();
            for (Item* t : _items) _candidates.push_back(&t->Object());
            if (engine::SceneObject* t = Nearest(_candidates))
                return Begin(GoalKind::PickUp, *t, now);
        }
        if (engine::SceneObject* bin = NearestSellPoint(false))
            return Begin(GoalKind::Sell, *bin, now);
        return;
    }
    // Props on the stack: to the placeholders that take them, or more of what is still needed.
    if (_view.Carried() > 0) {
        const Item* decoration = _view.CarriedDecoration();
        _candidates.clear();
        for (PlaceHolder* p : _view.PlaceHolders()) {
            if (p->Type() == CollectableTypes::Any || p->Type() == CollectableTypes::Trash)
                continue;
            bool takesOne = false;
            for (const Item* item : _view.CarriedItems())
                takesOne = takesOne || _view.Accepts(*p, *item);
            if (takesOne) _candidates.push_back(&p->Object());
        }
        if (free > 0 && !decoration) {
            _view.LyingProps(_items);
            for (Item* prop : _items)
                if (prop->Type() != CollectableTypes::PropsDecoration &&
                    _view.Demand(prop->Type()) > _view.CarriedOf(prop->Type()))
                    _candidates.push_back(&prop->Object());
        }
        if (engine::SceneObject* o = Nearest(_candidates))
            return Begin(o->GetComponent<PlaceHolder>() ? GoalKind::Deliver : GoalKind::PickUp, *o,
                         now);
        // Props nothing takes only take room; the bin takes them. A decoration stays:
        // without it its spot is never filled.
        if (!decoration)
            if (engine::SceneObject* bin = NearestSellPoint(true))
                return Begin(GoalKind::Sell, *bin, now);
        return;
    }
    // An empty stack: the shop when it pays, then trash, then props, then wait for props.
    if (Shop* shop = ShopWorthAVisit()) return Begin(GoalKind::Shop, shop->Object(), now);
    _view.LyingTrash(_items);
    _candidates.clear();
    for (Item* t : _items) _candidates.push_back(&t->Object());
    if (engine::SceneObject* t = Nearest(_candidates)) return Begin(GoalKind::PickUp, *t, now);
    _view.LyingProps(_items);
    _candidates.clear();
    for (Item* prop : _items)
        if (_view.Demand(prop->Type()) > 0 &&
            (prop->Type() != CollectableTypes::PropsDecoration || _view.EveryDecorationSpotOpen()))
            _candidates.push_back(&prop->Object());
    if (engine::SceneObject* p = Nearest(_candidates)) return Begin(GoalKind::PickUp, *p, now);
    _candidates.clear();
    for (const Spawner* s : _view.Spawners()) {
        if (!s->IsActiveAndEnabled()) continue;
        const CollectableTypes kind = _view.SpawnerKind(*s);
        bool wanted = _view.Demand(kind) > 0;
        if (kind == CollectableTypes::Any)
            for (CollectableTypes k : kPropKinds) wanted = wanted || _view.Demand(k) > 0;
        if (!wanted) continue;
        for (engine::Transform* point : s->spawnPoints)
            if (point) _candidates.push_back(&point->Object());
    }
    if (engine::SceneObject* point = Nearest(_candidates))
        return Begin(GoalKind::WaitForProps, *point, now);
}

// [SECTION] Goals

void Autoplay::Begin(GoalKind kind, engine::SceneObject& target, double now) {
    _goal = {};
    _goal.kind = kind;
    _goal.target = target.Handle();
    _goal.since = now;
    SetPhase(Phase::Approach, now);
    engine::Trace& trace = _runtime.GetTrace();
    if (trace.Active())
        trace.Record("autoplay",
                     {{"goal", GoalName(static_cast<int>(kind))}, {"object", NameOf(target)}});
}

void Autoplay::EndGoal() {
    _goal = {};
    _steering.Release();
}

void Autoplay::SetPhase(Phase phase, double now) {
    _goal.phase = phase;
    _goal.phaseSince = now;
    _goal.lastEffectAt = now;
    _goal.carriedAtHold = _view.Carried();
    _stuckFrom = _view.HeroPosition();
    _stuckSince = now;
}

bool Autoplay::GoalStillWorth(engine::SceneObject& target) {
    if (!target.ActiveInHierarchy()) return false;
    switch (_goal.kind) {
        case GoalKind::PickUp: {
            const Item* item = target.GetComponent<Item>();
            return item && item->IsWalkTarget() && _view.CanTake(*item);
        }
        case GoalKind::Sell:
            return _view.Carried() > 0;
        case GoalKind::Deliver: {
            const PlaceHolder* p = target.GetComponent<PlaceHolder>();
            if (!p) return false;
            for (const Item* item : _view.CarriedItems())
                if (_view.Accepts(*p, *item)) return true;
            return false;
        }
        case GoalKind::Shop:
        case GoalKind::WaitForProps:
        case GoalKind::None:
            return _goal.kind != GoalKind::None;
    }
    return false;
}

void Autoplay::StepGoal(double now) {
    engine::SceneObject& target = *_runtime.Objects().Resolve(_goal.target);
    if (now - _goal.since > kWalkSeconds && _goal.phase != Phase::Hold) {
        GiveUp(target, fmt::format("the hero did not get there within {:.0f} s", kWalkSeconds));
        return EndGoal();
    }
    switch (_goal.phase) {
        case Phase::Approach:
            return Approach(target, now);
        case Phase::Hold:
            return Hold(target, now);
        case Phase::BackOff: {
            const double backing = now - _goal.phaseSince;
            if ((backing > kBackOffSeconds && !_view.Touches(target)) ||
                backing > kLongestBackOffSeconds)
                return SetPhase(Phase::Approach, now);
            Vec3 away = _view.HeroPosition() - _view.ApproachPoint(target);
            if (GroundDistance(Vec3(0.0f), away) < 1e-3f) away = Vec3(1, 0, 0);
            _steering.Push(away);
            return;
        }
        case Phase::Around:
            return Around(target, now);
    }
}

Vec3 Autoplay::GoalPoint(engine::SceneObject& target) {
    return _goal.kind == GoalKind::WaitForProps ? target.GetTransform().Position()
                                                : _view.ApproachPoint(target);
}

void Autoplay::Around(engine::SceneObject& target, double now) {
    const Vec3 hero = _view.HeroPosition();
    const float dt = _runtime.GetTime().DeltaTime();
    if (now > _goal.phaseSince) {
        const float moved = GroundDistance(hero, _aroundFrom);
        const bool held = moved < kHeldPart * _view.WalkSpeed() * dt;
        _aroundAngle = held ? std::min(kPi, _aroundAngle + kTurnAwayRadiansPerSecond * dt)
                            : std::max(0.0f, _aroundAngle - kTurnBackRadiansPerSecond * dt);
        if (held || _aroundAngle > 0.0f) {
            _aroundFreeSince = -1.0;
        } else if (_aroundFreeSince < 0.0) {
            _aroundFreeSince = now;
        }
    }
    _aroundFrom = hero;
    const bool wayFree = _aroundFreeSince >= 0.0 && now - _aroundFreeSince > kAroundFreeSeconds;
    if (wayFree || now - _goal.phaseSince > kAroundSeconds) return SetPhase(Phase::Approach, now);
    Vec3 way;
    _steering.WayDirection(hero, GoalPoint(target), way);
    const float turn = _aroundSide * _aroundAngle;
    const float c = std::cos(turn), s = std::sin(turn);
    _steering.Push(Vec3(way.x * c - way.z * s, 0.0f, way.x * s + way.z * c));
}

void Autoplay::Approach(engine::SceneObject& target, double now) {
    const Vec3 hero = _view.HeroPosition();
    const bool arrived =
        _goal.kind == GoalKind::WaitForProps
            ? GroundDistance(hero, target.GetTransform().Position()) < kAtPointMetres
            : _view.Touches(target);
    if (arrived) {
        _steering.Release();
        return SetPhase(Phase::Hold, now);
    }
    engine::PathStatus status;
    _steering.Steer(hero, GoalPoint(target), status, Avoid(target));

    // Pushing the stick and going nowhere: around what holds him, then on again.
    if (GroundDistance(hero, _stuckFrom) > kStuckMetres) {
        _stuckFrom = hero;
        _stuckSince = now;
    } else if (now - _stuckSince > kStuckSeconds) {
        if (++_goal.arounds > kMostArounds) {
            Vec3 nearest;
            const float away = GroundDistanceTo(target, hero, nearest, _scratch);
            GiveUp(target, fmt::format("the hero gets stuck at ({:.1f}, {:.1f}, {:.1f}), {:.1f} m "
                                       "from it",
                                       hero.x, hero.y, hero.z, away));
            return EndGoal();
        }
        // Each time the other way round, first to the left.
        _aroundSide = _goal.arounds % 2 == 1 ? 1.0f : -1.0f;
        _aroundAngle = kPi * 0.5f;
        _aroundFrom = hero;
        _aroundFreeSince = -1.0;
        const int arounds = _goal.arounds;
        SetPhase(Phase::Around, now);
        _goal.arounds = arounds;
        engine::Trace& trace = _runtime.GetTrace();
        if (trace.Active()) trace.Record("autoplay", {{"around", NameOf(target)}});
    }
}

void Autoplay::Hold(engine::SceneObject& target, double now) {
    _steering.Release();
    const double held = now - _goal.phaseSince;
    auto backOff = [&](const char* why) {
        if (++_goal.backOffs > kMostBackOffs) {
            GiveUp(target, why);
            return EndGoal();
        }
        const int backOffs = _goal.backOffs;
        SetPhase(Phase::BackOff, now);
        _goal.backOffs = backOffs;
        engine::Trace& trace = _runtime.GetTrace();
        if (trace.Active()) trace.Record("autoplay", {{"back_off", NameOf(target)}});
    };
    switch (_goal.kind) {
        case GoalKind::PickUp:
            // The pick-up comes with the contact; an item the hero already stood on when it
            // did not fit sees no new contact until he steps off it.
            if (held > kPickUpPatienceSeconds)
                backOff("the hero stands at it, and it never joins his stack");
            return;
        case GoalKind::Sell:
        case GoalKind::Deliver:
            if (_view.Carried() < _goal.carriedAtHold) {
                _goal.carriedAtHold = _view.Carried();
                _goal.lastEffectAt = now;
            } else if (now - _goal.lastEffectAt > kHandOverPatienceSeconds) {
                // Leaving another placeholder's volume ends the hand-overs here too.
                backOff("the hero stands in it, and it takes nothing from his stack");
            }
            return;
        case GoalKind::Shop:
            if (Shop* shop = target.GetComponent<Shop>()) return HoldAtShop(*shop, now);
            return EndGoal();
        case GoalKind::WaitForProps:
            if (_view.Carried() > _goal.carriedAtHold || held > kWaitForPropsSeconds) EndGoal();
            return;
        case GoalKind::None:
            return;
    }
}

void Autoplay::HoldAtShop(Shop& shop, double now) {
    auto* panel = _view.Panel(shop);
    if (!panel || !shop.upgradeView->ActiveInHierarchy()) {
        if (now - _goal.phaseSince > kShopPatienceSeconds) {
            if (++_goal.backOffs > kMostBackOffs) {
                GiveUp(shop.Object(), "the hero stands on it, and its upgrade panel never shows");
                return EndGoal();
            }
            const int backOffs = _goal.backOffs;
            SetPhase(Phase::BackOff, now);
            _goal.backOffs = backOffs;
        }
        return;
    }
    if (now - _goal.lastEffectAt < kShopTapSeconds) return;
    _view.Upgrades(shop, _upgrades);
    for (const auto& u : _upgrades) {
        if (!u.button || !Pressable(*u.button) || !UpgradePaysOff(u.kind)) continue;
        if (Press(*u.button)) {
            ++_results.back().upgradesBought;
            _goal.lastEffectAt = now;
            return;
        }
    }
    // Nothing more worth buying: remember the money, so the shop waits for more.
    _shopMoney = _view.Money();
    EndGoal();
}

Vec2 Autoplay::Avoid(const engine::SceneObject& target) {
    Vec2 push(0.0f);
    if (_view.Carried() == 0 && _goal.kind != GoalKind::PickUp) return push;
    const Vec3 hero = _view.HeroPosition();
    // Pushes the walk off what lies too near, harder the nearer it is.
    auto keepClear = [&](const engine::SceneObject& object, float clearance) {
        Vec3 nearest;
        const float d = GroundDistanceTo(object, hero, nearest, _scratch);
        if (d >= clearance) return;
        Vec3 away = hero - (d > 1e-3f ? nearest : _view.ApproachPoint(object));
        const float length = GroundDistance(Vec3(0.0f), away);
        if (length < 1e-3f) return;
        push += Vec2(away.x, away.z) * (2.0f * (clearance - d) / clearance / length);
    };
    // Carrying props, the bin would take the top one, whatever it is.
    if (_view.Carried() > 0 && !_view.CarriesTrash()) {
        for (const PlaceHolder* p : _view.PlaceHolders())
            if (p->Type() == CollectableTypes::Any && &p->Object() != &target && _view.Open(*p))
                keepClear(p->Object(), _view.SenseRadius() + kBinClearanceMetres);
    }
    // A prop walked over joins the stack: one nobody needs (or any, when the
    // last free place is meant for the target) would only have to be thrown away.
    const Vec3 goal = target.GetTransform().Position();
    _view.LyingProps(_items);
    for (const Item* prop : _items) {
        const engine::SceneObject& object = prop->Object();
        if (&object == &target || !_view.CanTake(*prop) ||
            GroundDistance(object.GetTransform().Position(), goal) < kNearTargetMetres)
            continue;
        const bool box = prop->Type() == CollectableTypes::PropsDecoration;
        const bool unwanted =
            (box && _view.Carried() > 0) ||
            (!box && _view.Demand(prop->Type()) <= _view.CarriedOf(prop->Type())) ||
            (_goal.kind == GoalKind::PickUp && _view.Free() == 1);
        if (unwanted) keepClear(object, _view.SenseRadius() + kItemClearanceMetres);
    }
    return push;
}

}  // namespace app
