/*
 * Reads the active scene's level into cached component pointers and answers questions about it.
 * Gather fills the cache, and queries such as HeroPosition dereference it unchecked, so ask them
 * only after Gather returned true and while Current holds. Item, placeholder and money states are
 * read afresh at each question; what is kept between questions is the component lists, the learned
 * spawner kinds and the verdicts on walks. The placeholder rules build on each other: Open feeds
 * Remaining, which feeds Demand and Accepts. WhyBlocked combines them with the walks that failed
 * to put the reason for a stalled level into words.
 */
#include "app/autoplay_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <spdlog/fmt/fmt.h>

#include "app/joystick_steering.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"
#include "game/collectables/collectable_props.h"
#include "game/collectables/collectable_trash.h"
#include "game/collectables/decor_props_list.h"
#include "game/collectables/dirt_place_holder.h"
#include "game/collectables/multiple_place_holder.h"
#include "game/collectables/place_holder.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/header_view.h"
#include "game/hero/hero_move.h"
#include "game/inventory/collectables_detection.h"
#include "game/inventory/inventory.h"
#include "game/level_end/hero_anim_end.h"
#include "game/progress/collectables_observer.h"
#include "game/progress/level_progress.h"
#include "game/spawner/props_spawner.h"
#include "game/upgrades/upgrade_detection.h"
#include "game/upgrades/upgrade_main.h"

namespace app {

namespace {

using engine::Vec3;
using Tidyrow::Scripts::Collectables::CollectableTypeName;
using Tidyrow::Scripts::Collectables::ICollectable;

// The hero stands where the walk ends; his sense reaches this much past its
// own radius before the contact counts (the mover gets a little closer to an
// edge than the mesh, which keeps an agent's radius clear).
constexpr float kReachSlackMetres = 0.15f;
// Walks never plan longer than this many corners.
constexpr int kWayCorners = engine::Navigation::kMaxPathCorners;

// Any marks the bin, which takes whatever is on the stack, and Trash a point for trash alone.
// Neither counts deliveries, so Remaining answers 0 for both and callers must treat them apart.
bool IsSellPoint(CollectableTypes kind) {
    return kind == CollectableTypes::Any || kind == CollectableTypes::Trash;
}

// The first whole number a label shows ("60", "$ 90"); -1 when it shows none ("MAX").
int FirstNumber(const std::string& text) {
    // The cast matters: isdigit is undefined for a negative char, which a currency sign in UTF-8
    // can produce.
    size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return -1;
    long value = 0;
    // Reading stops at the first character that is no digit. For "$ 90" the scan above skips two
    // characters, then value goes 9, 90.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 2'000'000'000) return -1;
    }
    return static_cast<int>(value);
}

// The sense's reach over the ground in world metres. The scale is made absolute because a mirrored
// object has a negative one, which would turn the radius negative.
float SenseRadiusOf(const engine::Collider& sense) {
    const Vec3 scale = glm::abs(sense.GetTransform().LossyScale());
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&sense))
        return sphere->Radius() * std::max({scale.x, scale.y, scale.z});
    // A capsule ignores the y scale, which stretches its height and not its reach over the ground.
    if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&sense))
        return capsule->Radius() * std::max(scale.x, scale.z);
    // A box counts by its shorter ground side, so the reach is not overstated from any direction:
    // a box 2 m by 1 m gives 0.5 m.
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&sense))
        return 0.5f * std::min(box->Size().x * scale.x, box->Size().z * scale.z);
    // Other collider shapes get a flat half metre, the same value _senseRadius starts with.
    return 0.5f;
}

// Words for a blocked report: the object's role first, then the id and name to find it by. An
// object with none of the known components gets only the latter.
std::string What(const engine::SceneObject& object) {
    if (const auto* p = object.GetComponent<PlaceHolder>()) {
        if (p->Type() == CollectableTypes::Any) return "the trash bin " + DescribeObject(object);
        return fmt::format("the {} placeholder {}", CollectableTypeName(p->Type()),
                           DescribeObject(object));
    }
    if (object.GetComponent<Trash>()) return "the trash " + DescribeObject(object);
    if (const auto* prop = object.GetComponent<Prop>())
        return fmt::format("the {} prop {}", CollectableTypeName(prop->Type()),
                           DescribeObject(object));
    if (object.GetComponent<Shop>()) return "the upgrade pad " + DescribeObject(object);
    return DescribeObject(object);
}

}  // namespace

std::string DescribeObject(const engine::SceneObject& object) {
    if (object.Id().empty()) return "\"" + object.Name() + "\"";
    return fmt::format("\"{}\" ({})", object.Id(), object.Name());
}

const char* UpgradeName(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Capacity:
            return "capacity";
        case UpgradeKind::SpawnCount:
            return "spawn_count";
        case UpgradeKind::SpawnTime:
            return "spawn_time";
        case UpgradeKind::Speed:
            return "speed";
    }
    // Reached only by a value outside the enum. Leaving out a default case lets a compiler warn
    // when a new kind has no name here.
    return "?";
}

// The buffers are members so that questions asked frame after frame reuse their memory.
AutoplayView::AutoplayView(engine::Runtime& runtime) : _runtime(runtime) {
    _corners.reserve(kWayCorners);
    _carried.reserve(64);
    _scratch.reserve(64);
}

// [SECTION] Taking the level in

void AutoplayView::Clear() {
    // With _progress null HasLevel turns false. _senseRadius keeps its old value until the next
    // successful Gather measures the new sense.
    _scene = nullptr;
    _progressObject = {};
    _hero = nullptr;
    _heroMove = nullptr;
    _mover = nullptr;
    _detection = nullptr;
    _inventory = nullptr;
    _sense = nullptr;
    _progress = nullptr;
    _levelEnd = nullptr;
    _moneyText = nullptr;
    _header = nullptr;
    _trash.clear();
    _placedProps.clear();
    _placeHolders.clear();
    _spawners.clear();
    _spawnerKinds.clear();
    _shops.clear();
    _zones.clear();
    // The verdicts belong to the old level's mesh and objects, so they must not outlive it.
    _reach.clear();
}

bool AutoplayView::Gather(std::string& whyNot) {
    Clear();
    engine::Scene& scene = _runtime.ActiveScene();
    // Set before any check, so GatheredScene names the scene even when it turns out to be no
    // level.
    _scene = &scene;
    _progress = scene.FindFirst<Tidyrow::Scripts::Observer::LevelProgress>(true);
    if (!_progress) {
        whyNot = fmt::format("scene {} \"{}\" is no level: it has no LevelProgress",
                             scene.BuildIndex(), scene.Name());
        return false;
    }
    // Kept as a handle besides the raw pointer, because a handle can be asked later whether its
    // object still exists.
    _progressObject = _progress->Object().Handle();
    _heroMove = scene.FindFirst<CodeBase::Hero::HeroMove>(true);
    _detection = scene.FindFirst<Tidyrow::Scripts::Inventory::CollectablesDetection>(true);
    _inventory = _detection ? _detection->inventory : nullptr;
    if (!_heroMove || !_detection || !_inventory) {
        whyNot = fmt::format(
            "scene {} \"{}\" has no hero the joystick walks: it needs an object with HeroMove and "
            "a CollectablesDetection with its Inventory",
            scene.BuildIndex(), scene.Name());
        // HasLevel looks at _progress alone, so each failure after it was found has to take it
        // back. Other pointers may stay set, which is why they mean nothing without a level.
        _progress = nullptr;
        return false;
    }
    _hero = &_heroMove->Object();
    _mover = _heroMove->characterMover;
    // The sense must sit on the detection's own object, not on a child. There is no break, so with
    // several trigger colliders the last one is used.
    for (const auto& c : _detection->Object().Components())
        if (auto* collider = dynamic_cast<engine::Collider*>(c.get());
            collider && collider->IsTrigger())
            _sense = collider;
    if (!_sense) {
        whyNot = fmt::format(
            "the hero's CollectablesDetection on {} has no trigger volume to sense with",
            DescribeObject(_detection->Object()));
        _progress = nullptr;
        return false;
    }
    _senseRadius = SenseRadiusOf(*_sense);
    // The level end and the header are optional: LevelEnd may return null, and Money falls back to
    // the wallet.
    _levelEnd = scene.FindFirst<Tidyrow::Scripts::LevelFinisher::HeroAnimEnd>(true);
    _header = scene.FindFirst<Tidyrow::Scripts::Wallet::HeaderView>(true);
    if (_header) _moneyText = _header->moneyText;

    // The lists are taken once per level. Whether an entry is switched on is tested at each
    // question, so one that comes on later counts without another Gather.
    _trash = scene.FindAll<Trash>(true);
    _placedProps = scene.FindAll<Prop>(true);
    _placeHolders = scene.FindAll<PlaceHolder>(true);
    _spawners = scene.FindAll<Spawner>(true);
    _spawnerKinds.clear();
    // One entry per spawner at the same index, so the two vectors must change together. An entry
    // of Any is filled in later by LearnSpawnerKinds.
    for (const Spawner* spawner : _spawners) _spawnerKinds.push_back(spawner->MadeKind());
    _shops = scene.FindAll<Shop>(true);
    _zones = scene.FindAll<Tidyrow::Scripts::Observer::CollectablesObserver>(true);
    // Room for one verdict per known target, and 64 more for props that spawners make during play.
    _reach.reserve(_trash.size() + _placedProps.size() + _placeHolders.size() + _shops.size() + 64);
    return true;
}

bool AutoplayView::Current() const {
    // The scene's address alone could match after a reload, so the progress object must still
    // resolve as well.
    return _scene == &_runtime.ActiveScene() && _runtime.Objects().Resolve(_progressObject);
}

// [SECTION] The hero and his stack

Vec3 AutoplayView::HeroPosition() const {
    return _hero->GetTransform().Position();
}

float AutoplayView::WalkSpeed() const {
    return _heroMove->MovementSpeed;
}

bool AutoplayView::HeroSteerable() const {
    // A hero without a mover is judged by HeroMove alone.
    return _heroMove->IsActiveAndEnabled() && (!_mover || _mover->IsActiveAndEnabled());
}

// Colliders on the target's children count too. Both sides must be in the physics world before the
// pair is tested.
bool AutoplayView::Touches(const engine::SceneObject& target) {
    if (!_sense->InWorld()) return false;
    _scratch.clear();
    target.GetComponentsInChildren<engine::Collider>(_scratch);
    engine::PhysicsWorld& physics = _runtime.Physics();
    for (engine::Collider* c : _scratch)
        if (c->InWorld() && physics.Touching(*_sense, *c)) return true;
    return false;
}

int AutoplayView::Carried() const {
    return static_cast<int>(_inventory->Carried().size());
}

int AutoplayView::Capacity() const {
    return _inventory->InventoryCapacity();
}

int AutoplayView::CarriedOf(CollectableTypes kind) const {
    int n = 0;
    for (const ICollectable* item : _inventory->Carried())
        if (item->Type() == kind) ++n;
    return n;
}

// The reference is to a shared buffer that the next call overwrites. Carried objects that are no
// Item are left out, so the list can be shorter than Carried().
const std::vector<Item*>& AutoplayView::CarriedItems() {
    _carried.clear();
    for (ICollectable* item : _inventory->Carried())
        if (auto* known = dynamic_cast<Item*>(item)) _carried.push_back(known);
    return _carried;
}

Item* AutoplayView::CarriedDecoration() const {
    for (ICollectable* item : _inventory->Carried())
        if (item->Type() == CollectableTypes::PropsDecoration) return dynamic_cast<Item*>(item);
    return nullptr;
}

// Trash and props never share the stack. An empty stack takes either; with two pieces of trash on
// it a prop compares false with true and is refused, while a third piece passes if there is room.
bool AutoplayView::CanTake(const Item& item) const {
    if (Free() <= 0) return false;
    if (Carried() == 0) return true;
    const bool trash = item.Type() == CollectableTypes::Trash;
    return trash == CarriesTrash();
}

// [SECTION] What lies on the plot

void AutoplayView::LyingTrash(std::vector<Item*>& out) const {
    out.clear();
    for (Trash* t : _trash)
        if (t->IsActiveAndEnabled() && t->IsWalkTarget()) out.push_back(t);
}

void AutoplayView::LearnSpawnerKinds() {
    for (size_t i = 0; i < _spawners.size(); ++i) {
        // Decoration spawners are settled by their flag, whatever kind was recorded for them
        // before.
        if (_spawners[i]->isDecor) _spawnerKinds[i] = CollectableTypes::PropsDecoration;
        // Only spawners still at Any are searched. A kind once seen is kept, so it stays known
        // after the hero has emptied the spawn points.
        if (_spawnerKinds[i] != CollectableTypes::Any) continue;
        for (const engine::Transform* point : _spawners[i]->spawnPoints) {
            if (!point) continue;
            for (const engine::Transform* child : point->Children())
                if (const Prop* prop = child->Object().GetComponent<Prop>())
                    _spawnerKinds[i] = prop->Type();
        }
    }
}

void AutoplayView::LyingProps(std::vector<Item*>& out) {
    out.clear();
    // Learned here because the props are still children of their spawn points at this moment.
    LearnSpawnerKinds();
    for (Prop* p : _placedProps)
        if (p->IsActiveAndEnabled() && p->IsWalkTarget()) out.push_back(p);
    for (const Spawner* spawner : _spawners) {
        for (const engine::Transform* point : spawner->spawnPoints) {
            if (!point) continue;
            for (const engine::Transform* child : point->Children()) {
                Prop* p = child->Object().GetComponent<Prop>();
                if (!p || !p->IsActiveAndEnabled() || !p->IsWalkTarget()) continue;
                // A placed prop may also hang under a spawn point, and would otherwise be listed
                // twice.
                if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
            }
        }
    }
}

// Any has two meanings here: the spawner has shown nothing yet, or it is not one of this level's.
CollectableTypes AutoplayView::SpawnerKind(const Spawner& spawner) const {
    for (size_t i = 0; i < _spawners.size(); ++i)
        if (_spawners[i] == &spawner) return _spawnerKinds[i];
    return CollectableTypes::Any;
}

// Says nothing of whether the placeholder is used up: a filled one can still be open, so callers
// check isPlaceHolderUsable or Remaining as well.
bool AutoplayView::Open(const PlaceHolder& placeHolder) const {
    return placeHolder.IsActiveAndEnabled() &&
           Tidyrow::Scripts::Environment::HasTriggerVolume(placeHolder.Object());
}

int AutoplayView::Remaining(const PlaceHolder& p) const {
    if (IsSellPoint(p.Type()) || !Open(p) || !p.isPlaceHolderUsable) return 0;
    if (!p.IsMultiple()) return 1;
    // Stays 1 for a multiple placeholder that is neither a pile nor a dirt patch.
    int need = 1;
    if (const auto* pile =
            dynamic_cast<const Tidyrow::Scripts::Environment::MultiplePlaceHolder*>(&p))
        need = pile->ResourcesNecessaryNumber();
    else if (const auto* dirt =
                 dynamic_cast<const Tidyrow::Scripts::Environment::DirtPlaceHolder*>(&p))
        need = dirt->ResourcesNecessaryNumber();
    // A prop set down on a pile or a patch stays its child (switched off on a patch).
    int delivered = 0;
    for (const engine::Transform* child : p.GetTransform().Children())
        if (child->Object().GetComponent<Prop>()) ++delivered;
    // A pile that needs 5 and has 2 prop children still takes 3. A need of 0 counts as 1, and
    // surplus props give 0, not a negative number.
    return std::max(0, std::max(1, need) - delivered);
}

// The order of the tests matters. The bin must pass before the kinds are compared, and a trash
// point before Remaining is asked, since that is 0 for it.
bool AutoplayView::Accepts(const PlaceHolder& p, const Item& item) const {
    if (!Open(p)) return false;
    if (p.Type() == CollectableTypes::Any) return true;
    if (p.Type() != item.Type()) return false;
    if (p.Type() == CollectableTypes::Trash) return p.isPlaceHolderUsable;
    if (Remaining(p) <= 0) return false;
    // A spot takes the decoration that fits it, and only the one opened last.
    return p.Type() != CollectableTypes::PropsDecoration ||
           (p.Index1() == item.Index() && _detection->TempDecorItemIndex() == item.Index());
}

// Filled spots are skipped, so a level without decoration spots, or with all of them filled,
// answers true.
bool AutoplayView::EveryDecorationSpotOpen() const {
    for (const PlaceHolder* p : _placeHolders)
        if (p->Type() == CollectableTypes::PropsDecoration && p->isPlaceHolderUsable && !Open(*p))
            return false;
    return true;
}

// Closed placeholders add 0 through Remaining. An open pile lacking 3 and one free spot of the
// same kind make 4.
int AutoplayView::Demand(CollectableTypes kind) const {
    int n = 0;
    for (const PlaceHolder* p : _placeHolders)
        if (p->Type() == kind) n += Remaining(*p);
    return n;
}

int AutoplayView::TrashLeft() const {
    int n = CarriedOf(CollectableTypes::Trash);
    for (const Trash* t : _trash)
        if (t->IsActiveAndEnabled() && t->IsWalkTarget()) ++n;
    return n;
}

// [SECTION] The HUD

int AutoplayView::Money() const {
    // A counter still counting a sale up is on its way to the wallet's sum: a
    // player waits the moment it takes, the autoplay reads where it is going.
    if (_moneyText && !(_header && _header->Counting())) {
        const int shown = FirstNumber(_moneyText->GetText());
        if (shown >= 0) return shown;
    }
    // Reached when there is no label, when the counter is still running, or when the label shows
    // no number.
    return Tidyrow::Scripts::Wallet::GameWallet::Money();
}

Tidyrow::Scripts::Upgrades::UpgradeMain* AutoplayView::Panel(const Shop& shop) const {
    using Tidyrow::Scripts::Upgrades::UpgradeMain;
    if (!shop.upgradeView) return nullptr;
    // The pad may show the panel's own object or a window inside it (the shop
    // then stays awake on the panel, keeping its prices current while hidden).
    if (auto* panel = shop.upgradeView->GetComponentInChildren<UpgradeMain>(true)) return panel;
    return shop.upgradeView->GetComponentInParent<UpgradeMain>();
}

void AutoplayView::Upgrades(const Shop& shop, std::vector<Upgrade>& out) const {
    // Cleared first, so a shop without a panel leaves an empty list and not the previous shop's
    // buttons.
    out.clear();
    const auto* panel = Panel(shop);
    if (!panel) return;
    out.push_back(
        {UpgradeKind::Capacity, panel->inventoryCapacityBtn, panel->inventoryCapacityText});
    out.push_back({UpgradeKind::SpawnCount, panel->propsCountBtn, panel->propsCountText});
    out.push_back({UpgradeKind::SpawnTime, panel->propsSpawnBtn, panel->propsSpawnText});
    out.push_back({UpgradeKind::Speed, panel->speedBtn, panel->speedText});
}

// Test for -1 before comparing with the money, or an upgrade that cannot be bought looks
// affordable.
int AutoplayView::Price(const Upgrade& upgrade) {
    if (!upgrade.button || !upgrade.price) return -1;
    return FirstNumber(upgrade.price->GetText());
}

// [SECTION] Ways

Vec3 AutoplayView::ApproachPoint(const engine::SceneObject& target) {
    // Only the target's own components are searched, and the first trigger volume in the world
    // wins. Touches looks at the children too.
    for (const auto& c : target.Components())
        if (const auto* collider = dynamic_cast<const engine::Collider*>(c.get());
            collider && collider->IsTrigger() && collider->InWorld())
            return collider->WorldCenter();
    return target.GetTransform().Position();
}

// Sums the ground lengths between the path's corners, then adds the gap from the last corner to
// the target. With a sense radius of 0.5 m a gap up to 0.65 m counts as reached: 6 m of corners
// ending 0.4 m short give 6.4, ending 0.8 m short gives -1.
float AutoplayView::WayTo(const engine::SceneObject& target, std::string* whyNot) {
    // A pointer into _reach is fine to hold here, because the vector grows below only when nothing
    // was found.
    Reach* known = nullptr;
    for (Reach& r : _reach)
        if (r.object == target.Handle()) known = &r;
    // Only a failure is final. A reachable target is planned again at each call, since the length
    // depends on where the hero now stands.
    if (known && !known->reachable) {
        if (whyNot) *whyNot = known->why;
        return -1.0f;
    }
    const Vec3 from = HeroPosition();
    const Vec3 goal = ApproachPoint(target);
    const engine::Navigation& navigation = _runtime.GetNavigation();
    const engine::PathStatus status = navigation.FindPath(from, goal, _corners, kWayCorners);
    std::string why;
    float length = 0.0f;
    // An invalid path does not tell which end is off the mesh, so the hero's end is tested alone.
    // If it is his, the function returns before a verdict is stored, as a stored failure would
    // rule the target out until Clear.
    if (status == engine::PathStatus::Invalid) {
        Vec3 onMesh;
        // Off the mesh himself (pushed off it, say), the hero cannot tell: he heads straight on.
        if (!navigation.FindNearestPoint(from, onMesh)) return GroundDistance(from, goal);
        why = "it stands off the walkable ground (no navigation mesh near it)";
    } else {
        Vec3 previous = from;
        for (const Vec3& corner : _corners) {
            length += GroundDistance(previous, corner);
            previous = corner;
        }
        Vec3 nearest;
        // Without any corners, previous is still the hero's own place and the gap is measured from
        // there.
        const float shortBy = GroundDistanceTo(target, previous, nearest, _scratch);
        if (shortBy > _senseRadius + kReachSlackMetres)
            why = fmt::format(
                "the walk over the navigation mesh ends {:.1f} m short of it, at ({:.1f}, {:.1f}, "
                "{:.1f})",
                shortBy, previous.x, previous.y, previous.z);
        length += shortBy;
    }
    if (!known) {
        _reach.push_back({target.Handle(), why.empty(), why});
    } else if (!why.empty()) {
        // A target once reachable can still be ruled out by a later walk, and then stays so for
        // the level.
        known->reachable = false;
        known->why = why;
    }
    if (why.empty()) return length;
    if (whyNot) *whyNot = why;
    return -1.0f;
}

// [SECTION] Why the level is blocked

bool AutoplayView::Matters(const engine::SceneObject& object) {
    // Filters what was given up: a placeholder filled since, or a prop no open placeholder wants,
    // no longer explains a blocked level. A sell point matters while trash is left or anything is
    // carried.
    if (const auto* p = object.GetComponent<PlaceHolder>()) {
        if (IsSellPoint(p->Type())) return TrashLeft() > 0 || Carried() > 0;
        return Remaining(*p) > 0;
    }
    if (const auto* item = object.GetComponent<Item>()) {
        if (!item->IsActiveAndEnabled() || !item->IsWalkTarget()) return false;
        return item->Type() == CollectableTypes::Trash || Demand(item->Type()) > 0;
    }
    return false;
}

std::string AutoplayView::WhyBlocked(const std::vector<GaveUp>& gaveUp) {
    // The causes go from the most concrete to the most general, and the first that holds is the
    // answer, so the order decides what the designer reads. Objects that no longer exist are
    // passed over.
    for (const GaveUp& g : gaveUp) {
        const engine::SceneObject* object = _runtime.Objects().Resolve(g.object);
        if (object && Matters(*object))
            return fmt::format("could not reach {}: {}", What(*object), g.why);
    }
    // A placeholder still waiting for props that nothing brings.
    std::vector<Item*> lying;
    // Besides filling the list, this call refreshes _spawnerKinds, which the search for a source
    // below relies on.
    LyingProps(lying);
    for (const PlaceHolder* p : _placeHolders) {
        const int remaining = Remaining(*p);
        if (remaining <= 0) continue;
        // What could still bring one: the stack, props lying (or waiting in the
        // scenery of a later stage), and spawners, on now or in a later stage.
        const CollectableTypes kind = p->Type();
        bool source = CarriedOf(kind) > 0;
        for (const Item* item : lying) source = source || item->Type() == kind;
        // Whether the prop is switched on is left out on purpose of this test, unlike in
        // LyingProps, so that scenery still hidden counts as a source.
        for (const Prop* prop : _placedProps)
            source = source || (prop->Type() == kind && prop->IsWalkTarget());
        // A spawner that has made nothing yet might make this kind, so it counts as a source.
        for (const CollectableTypes made : _spawnerKinds)
            source = source || made == kind || made == CollectableTypes::Any;
        // For decorations the kind is not enough: the index must match too. This goes before the
        // general test, so the report can name the index that is lacking.
        if (kind == CollectableTypes::PropsDecoration) {
            const Item* carried = CarriedDecoration();
            bool listed = carried && carried->Index() == p->Index1();
            for (const auto* list :
                 _scene->FindAll<Tidyrow::Scripts::Environment::DecorPropsList>(true))
                for (const auto& entry : list->decorObjectsList)
                    listed = listed || entry.index == p->Index1();
            if (!listed)
                return fmt::format(
                    "no item fits the PropsDecoration placeholder {}: it takes the decoration of "
                    "index {}, and no decoration list holds one",
                    DescribeObject(p->Object()), p->Index1());
        }
        if (!source)
            return fmt::format(
                "no item fits the {} placeholder {}: it still takes {} and no {} prop lies on "
                "the plot or comes from a spawner",
                CollectableTypeName(kind), DescribeObject(p->Object()), remaining,
                CollectableTypeName(kind));
    }

    if (const Item* decoration = CarriedDecoration())
        return fmt::format(
            "the decoration of index {} on the hero's stack fits no open placeholder (a "
            "PropsDecoration placeholder with that index)",
            decoration->Index());

    const auto& progress = *_progress;
    for (const auto& counter : progress.Counters()) {
        if (counter.Type != CollectableTypes::Trash || counter.currentValue >= counter.maxValue)
            continue;
        std::string hidden;
        for (const Trash* t : _trash)
            if (!t->IsActiveAndEnabled() && t->IsUsable()) {
                // One switched-off piece is enough as a lead; the first one found is named.
                hidden = fmt::format("; {} is switched off and never shows",
                                     DescribeObject(t->Object()));
                break;
            }
        return fmt::format("stage 1 never comes: {} of {} pieces of trash sold{}",
                           counter.currentValue, counter.maxValue, hidden);
    }
    for (const auto* zone : _zones) {
        for (const auto& counter : zone->Counters()) {
            // Counter entries can be null, and completed ones explain nothing.
            if (!counter || counter->currentValue >= counter->maxValue) continue;
            std::string off;
            // Looks for a placeholder of the lacking kind that is unfilled but closed, and names
            // the first as the likely place to look.
            for (const PlaceHolder* p : zone->zonePlaceHolders)
                if (p && p->Type() == counter->Type && !Open(*p) && p->isPlaceHolderUsable) {
                    off = fmt::format("; its placeholder {} is switched off",
                                      DescribeObject(p->Object()));
                    break;
                }
            return fmt::format("the zone {} never completes: {} of {} {} delivered{}",
                               DescribeObject(zone->Object()), counter->currentValue,
                               counter->maxValue, CollectableTypeName(counter->Type), off);
        }
    }
    // Stage 2 is named only when stage 1 has succeeded and stage 2 has not; the other combinations
    // read as stage 3.
    const int stage = progress.Stage2Success() || !progress.Stage1Success() ? 3 : 2;
    return fmt::format(
        "stage {} never comes: {} of the {} items the level requires are used, and nothing is "
        "left that the hero can do",
        stage, progress.UseItemsCount(), progress.MaxItems());
}

}  // namespace app
