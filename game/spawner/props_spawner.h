#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"
#include "engine/core/transform.h"
#include "engine/scene/template.h"
#include "game/collectables/collectable_types.h"

namespace engine {
class TemplatePool;
}  // namespace engine

namespace Tidyrow::Scripts::Upgrades {
class UpgradeMain;
}  // namespace Tidyrow::Scripts::Upgrades

namespace Tidyrow::Scripts::Environment {

class DecorPropsList;

// Makes props (or decoration boxes) over time at its spawn points, where they
// pile up until the hero takes them. The shop's two spawn upgrades shorten the
// interval and raise how many props one point holds.
class PropsSpawner : public engine::Behaviour {
public:
    Upgrades::UpgradeMain* upgradeMain = nullptr;
    bool isDecor = false;
    DecorPropsList* _decorPropsList = nullptr;
    engine::TemplateRef propsTemplate;
    std::vector<engine::Transform*> spawnPoints;
    float spawnTime = 1.0f;

    // What the interval is held at when the upgrades take it to zero or below.
    static constexpr float kShortestSpawnTime = 0.1f;
    // The count level copies are prepared for when no shop says its top level.
    static constexpr int kTopCountLevelWithoutShop = 6;

    static void Describe(engine::Fields<PropsSpawner>& f);

    void OnPropsCountIncrease();
    void OnPlayerSpawnPropsTimeDecrease(float value);

    // The kind of item it makes, from a sample of its template (nothing made in
    // play; not for a frame): PropsDecoration for a decoration spawner, Any
    // when the template makes no item.
    Collectables::CollectableTypes MadeKind() const;

    int CurrentUpgradeCountLevel() const { return _currentUpgradeCountLevel; }
    // The interval the next wait uses.
    float CurrentWait() const { return _wait.seconds; }
    const engine::TemplatePool* Pool() const { return _pool.get(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine StartSpawn();
    void Spawn(engine::Transform& point, int index, int children);
    // Makes the wait of the current spawnTime, held above zero.
    void MakeWait();
    // The highest count level one can buy: the shop's, or the default without one.
    int TopCountLevel() const;
    // A decoration spawner makes a box only while its list holds a decoration
    // for it beyond those of the boxes already waiting.
    bool DecorationsLeftForANewBox() const;

    engine::WaitSeconds _wait{1.0f};
    engine::RoutineHandle _spawnRoutine;
    int _currentUpgradeCountLevel = 1;

    std::unique_ptr<engine::TemplatePool> _pool;
    bool _badTimeLogged = false;
    engine::Subscription _onPropsCountIncrease;
    engine::Subscription _onSpawnTimeDecrease;
};

}  // namespace Tidyrow::Scripts::Environment
