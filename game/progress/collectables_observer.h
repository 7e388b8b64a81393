#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "game/collectables/collectable_types.h"
#include "game/progress/observer_data.h"

namespace Tidyrow::Scripts::Environment {
class PlaceHolder;
}  // namespace Tidyrow::Scripts::Environment

namespace Tidyrow::Scripts::Observer {

class ObserverViewContainer;

// The counters of one zone of the plot: one per kind of item its placeholders
// take, each reported to the level's progress before the first frame and
// shown by the zone's panel.
class CollectablesObserver : public engine::Behaviour {
public:
    ObserverViewContainer* observerViewContainer = nullptr;   // the panel that shows the counters
    std::vector<Environment::PlaceHolder*> zonePlaceHolders;  // the zone's placeholders

    static void Describe(engine::Fields<CollectablesObserver>& f);

    // One item of `type` was delivered to one of this zone's placeholders.
    void AddCollectableByType(Collectables::CollectableTypes type);

    // The zone's counters, in the order each kind first occurs among its placeholders.
    const std::vector<std::shared_ptr<ObserverData>>& Counters() const { return _observerData; }

protected:
    void Start() override;

private:
    void InitializePlaceHolders();
    void ObserverDataInitialize();
    void FindObserverData(int i);
    void FindObserverDataMultiple(int i);
    void AddNewObserverData(int i);
    void AddNewObserverDataMultiple(int i);

    ObserverData* CounterOf(Collectables::CollectableTypes type) const;
    // Items a placeholder needs: 1 for a single one, its resource count for a multiple one.
    int RequiredCount(const Environment::PlaceHolder& placeHolder) const;

    std::vector<std::shared_ptr<ObserverData>> _observerData;
    bool _unknownKindLogged = false;
};

}  // namespace Tidyrow::Scripts::Observer
