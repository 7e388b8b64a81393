// The level as the autoplay sees it: what a player's eyes take in of the
// plot (where the hero, the trash, the props, the placeholders, the spawn
// points and the shop stand, what the stack on his back holds, what the HUD
// shows) and the navigation mesh to plan a walk with. Everything is found by
// component type and kind, never by the names of a shipped scene, and only
// read: the view changes nothing in the game.
#pragma once

#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "game/collectables/collectable_types.h"

namespace engine {
class Button;
class CharacterMover;
class Collider;
class Runtime;
class Scene;
class SceneObject;
class Text;
}  // namespace engine

namespace Tidyrow::Scripts::Wallet {
class HeaderView;
}  // namespace Tidyrow::Scripts::Wallet

namespace CodeBase::Hero {
class HeroMove;
}
namespace Tidyrow::Scripts::Collectables {
class Collectable;
class CollectableProps;
class CollectableTrash;
}  // namespace Tidyrow::Scripts::Collectables
namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
class PropsSpawner;
}  // namespace Tidyrow::Scripts::Environment
namespace Tidyrow::Scripts::Inventory {
class CollectablesDetection;
class Inventory;
}  // namespace Tidyrow::Scripts::Inventory
namespace Tidyrow::Scripts::LevelFinisher {
class HeroAnimEnd;
}
namespace Tidyrow::Scripts::Observer {
class CollectablesObserver;
class LevelProgress;
}  // namespace Tidyrow::Scripts::Observer
namespace Tidyrow::Scripts::Upgrades {
class UpgradeDetection;
class UpgradeMain;
}  // namespace Tidyrow::Scripts::Upgrades

namespace app {

using Tidyrow::Scripts::Collectables::CollectableTypes;
using Item = Tidyrow::Scripts::Collectables::Collectable;
using Prop = Tidyrow::Scripts::Collectables::CollectableProps;
using Trash = Tidyrow::Scripts::Collectables::CollectableTrash;
using PlaceHolder = Tidyrow::Scripts::Environment::PlaceHolder;
using Spawner = Tidyrow::Scripts::Environment::PropsSpawner;
using Shop = Tidyrow::Scripts::Upgrades::UpgradeDetection;

// `"id" (Name)`, or `"Name"` for an object without an id: how a designer finds it.
std::string DescribeObject(const engine::SceneObject& object);

// The four upgrades of a shop panel, in the order the autoplay weighs them.
enum class UpgradeKind { Capacity, SpawnCount, SpawnTime, Speed };
const char* UpgradeName(UpgradeKind kind);

class AutoplayView {
public:
    explicit AutoplayView(engine::Runtime& runtime);

    // Takes in the active scene's level. False, with `whyNot`, when the scene
    // is no level the autoplay can play (the loading scene, say).
    bool Gather(std::string& whyNot);
    // Forgets the level (its scene is going).
    void Clear();
    // The scene gathered is still the active one.
    bool Current() const;
    bool HasLevel() const { return _progress != nullptr; }
    engine::Scene* GatheredScene() const { return _scene; }

    // [SECTION] The hero and his stack
    engine::SceneObject& Hero() const { return *_hero; }
    engine::Vec3 HeroPosition() const;
    // The joystick moves him now (not in a camera flight, not led at the level's end).
    bool HeroSteerable() const;
    // The hero's sense (his detection's trigger volume) touches one of the target's colliders.
    bool Touches(const engine::SceneObject& target);
    float SenseRadius() const { return _senseRadius; }
    // Metres a second the hero walks at the joystick's full tilt.
    float WalkSpeed() const;
    Tidyrow::Scripts::Observer::LevelProgress& Progress() const { return *_progress; }
    Tidyrow::Scripts::LevelFinisher::HeroAnimEnd* LevelEnd() const { return _levelEnd; }
    Tidyrow::Scripts::Inventory::CollectablesDetection& Detection() const { return *_detection; }

    int Carried() const;
    int Capacity() const;
    int Free() const { return Capacity() - Carried(); }
    int CarriedOf(CollectableTypes kind) const;
    bool CarriesTrash() const { return CarriedOf(CollectableTypes::Trash) > 0; }
    // The items on the stack, bottom first.
    const std::vector<Item*>& CarriedItems();
    // The decoration on the stack (a decoration box picked up), or null.
    Item* CarriedDecoration() const;
    // The stack has room and the mixing rule lets the item on.
    bool CanTake(const Item& item) const;

    // [SECTION] What lies on the plot
    // Usable trash lying on the plot now.
    void LyingTrash(std::vector<Item*>& out) const;
    // Props lying on the plot now (placed in the level or waiting at a spawn point).
    void LyingProps(std::vector<Item*>& out);
    const std::vector<PlaceHolder*>& PlaceHolders() const { return _placeHolders; }
    const std::vector<Spawner*>& Spawners() const { return _spawners; }
    const std::vector<Shop*>& Shops() const { return _shops; }
    // A live placeholder the hero can hand items to: on, with its trigger volume on.
    bool Open(const PlaceHolder& placeHolder) const;
    // Deliveries a placeholder of a prop kind still takes (0 for the bin and
    // trash points): 1 for a free spot, what a pile or a dirt patch still
    // lacks, by the props the hero has set down on it.
    int Remaining(const PlaceHolder& placeHolder) const;
    // The placeholder takes this carried item at its next hand-over.
    bool Accepts(const PlaceHolder& placeHolder, const Item& item) const;
    // Every decoration spot still to fill is open now: a box opened now fits
    // one, whichever decoration it draws (a spot of a later stage's scenery
    // would leave it on the stack).
    bool EveryDecorationSpotOpen() const;
    // Deliveries still taken by the open placeholders of a kind.
    int Demand(CollectableTypes kind) const;
    // The kind a spawner makes, as seen at its spawn points (Any while it made nothing yet).
    CollectableTypes SpawnerKind(const Spawner& spawner) const;
    // Trash still to sell: lying, and on the stack.
    int TrashLeft() const;

    // [SECTION] The HUD
    // The money the header shows.
    int Money() const;
    struct Upgrade {
        UpgradeKind kind;
        engine::Button* button = nullptr;
        engine::Text* price = nullptr;
    };
    // The shop's panel and its buy buttons (null when the pad shows none).
    Tidyrow::Scripts::Upgrades::UpgradeMain* Panel(const Shop& shop) const;
    void Upgrades(const Shop& shop, std::vector<Upgrade>& out) const;
    // The price an upgrade's label shows; -1 when it shows none (the top level).
    static int Price(const Upgrade& upgrade);

    // [SECTION] Ways
    // Where the hero heads for to reach a target: the middle of its trigger volume, or its place.
    engine::Vec3 ApproachPoint(const engine::SceneObject& target);
    // Metres of the walk from the hero to where he touches the target; -1
    // when no walk gets there, with `whyNot` saying how far short it ends.
    // The verdict is kept for the level (the mesh does not change).
    float WayTo(const engine::SceneObject& target, std::string* whyNot = nullptr);

    // Why nothing is left that the hero can do although the level is not
    // finished, in words a designer acts on. `unreachable` lists the objects
    // the walks could not reach, with why.
    struct GaveUp {
        engine::ObjectHandle object;
        std::string why;
    };
    std::string WhyBlocked(const std::vector<GaveUp>& gaveUp);

private:
    struct Reach {
        engine::ObjectHandle object;
        bool reachable = false;
        std::string why;
    };
    void LearnSpawnerKinds();
    bool Matters(const engine::SceneObject& object);

    engine::Runtime& _runtime;
    engine::Scene* _scene = nullptr;
    engine::ObjectHandle _progressObject;
    engine::SceneObject* _hero = nullptr;
    CodeBase::Hero::HeroMove* _heroMove = nullptr;
    engine::CharacterMover* _mover = nullptr;
    Tidyrow::Scripts::Inventory::CollectablesDetection* _detection = nullptr;
    Tidyrow::Scripts::Inventory::Inventory* _inventory = nullptr;
    engine::Collider* _sense = nullptr;
    float _senseRadius = 0.5f;
    Tidyrow::Scripts::Observer::LevelProgress* _progress = nullptr;
    Tidyrow::Scripts::LevelFinisher::HeroAnimEnd* _levelEnd = nullptr;
    engine::Text* _moneyText = nullptr;
    const Tidyrow::Scripts::Wallet::HeaderView* _header = nullptr;

    std::vector<Trash*> _trash;
    std::vector<Prop*> _placedProps;  // props the level places itself
    std::vector<PlaceHolder*> _placeHolders;
    std::vector<Spawner*> _spawners;
    std::vector<CollectableTypes> _spawnerKinds;  // beside _spawners
    std::vector<Shop*> _shops;
    std::vector<Tidyrow::Scripts::Observer::CollectablesObserver*> _zones;

    std::vector<Item*> _carried;
    std::vector<Reach> _reach;
    std::vector<engine::Vec3> _corners;
    std::vector<engine::Collider*> _scratch;
};

}  // namespace app
