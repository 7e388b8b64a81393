/*
 * Turns a zone's list of placeholders into one counter per kind, once at start, and raises those
 * counters as deliveries come in. Start cleans the list, hands this observer to each placeholder,
 * builds the counters and last gives them to the panel. Each requirement counted here is also
 * raised as an event that LevelProgress listens to from its Awake, so the zone's and the level's
 * totals grow from the same pass. Deliveries then come through AddCollectableByType, which changes
 * this zone's counter and raises no event.
 */
#include "game/progress/collectables_observer.h"

#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "game/collectables/dirt_place_holder.h"
#include "game/collectables/multiple_place_holder.h"
#include "game/collectables/place_holder.h"
#include "game/progress/level_progress.h"
#include "game/progress/observer_view_container.h"

namespace Tidyrow::Scripts::Observer {

TIDYROW_COMPONENT(CollectablesObserver);

using Collectables::CollectableTypes;
using Environment::DirtPlaceHolder;
using Environment::MultiplePlaceHolder;
using Environment::PlaceHolder;

void CollectablesObserver::Describe(engine::Fields<CollectablesObserver>& f) {
    f.Add("observerViewContainer", &CollectablesObserver::observerViewContainer)
        .Required()
        .About("the panel that shows this zone's counters");
    f.Add("zonePlaceHolders", &CollectablesObserver::zonePlaceHolders)
        .About("the zone's placeholders, counted per kind in this order; empty counts nothing");
}

void CollectablesObserver::Start() {
    // Empty entries in the list are a scene fault; dropping them keeps every step below on real
    // placeholders.
    const auto dropped = std::erase(zonePlaceHolders, nullptr);
    if (dropped > 0)
        GetRuntime().GetLog().Error("zone '{}': {} empty entries in its placeholders are left out",
                                    Object().Name(), dropped);
    // The order matters: the panel gets the counters last, when their kinds and totals are
    // complete.
    InitializePlaceHolders();
    ObserverDataInitialize();
    observerViewContainer->Init(_observerData);
}

void CollectablesObserver::InitializePlaceHolders() {
    for (PlaceHolder* placeHolder : zonePlaceHolders) placeHolder->Initialize(this);
}

void CollectablesObserver::ObserverDataInitialize() {
    // The first placeholder of a kind creates its counter and later ones add to it. Two singles of
    // one kind followed by a multiple of another that needs 5 leave two counters, with maxima 2
    // and 5, and raise 1, 1 and 5 towards the level's total.
    for (int i = 0; i < static_cast<int>(zonePlaceHolders.size()); ++i) {
        const PlaceHolder& placeHolder = *zonePlaceHolders[i];
        if (CounterOf(placeHolder.Type())) {
            if (placeHolder.IsMultiple())
                FindObserverDataMultiple(i);
            else
                FindObserverData(i);
        } else {
            if (placeHolder.IsMultiple())
                AddNewObserverDataMultiple(i);
            else
                AddNewObserverData(i);
        }
    }
}

void CollectablesObserver::FindObserverData(int i) {
    const CollectableTypes type = zonePlaceHolders[i]->Type();
    CounterOf(type)->maxValue = game::SaturatingAdd(CounterOf(type)->maxValue, 1);
    LevelProgress::OnIncreaseItemsAmount.Raise(1, type);
}

void CollectablesObserver::FindObserverDataMultiple(int i) {
    const CollectableTypes type = zonePlaceHolders[i]->Type();
    const int required = RequiredCount(*zonePlaceHolders[i]);
    // Held at the top of the range: two piles of 2^31 - 1 would wrap round.
    CounterOf(type)->maxValue = game::SaturatingAdd(CounterOf(type)->maxValue, required);
    // Raises this placeholder's own count, not the counter's new sum, because LevelProgress adds
    // up the reports itself.
    LevelProgress::OnIncreaseItemsAmount.Raise(required, type);
}

void CollectablesObserver::AddNewObserverData(int i) {
    auto counter = std::make_shared<ObserverData>();
    counter->Type = zonePlaceHolders[i]->Type();
    counter->maxValue = 1;
    counter->currentValue = 0;
    // The first placeholder of a kind settles this flag; later ones of that kind raise maxValue
    // and leave it alone.
    counter->IsMultiple = false;
    LevelProgress::OnIncreaseItemsAmount.Raise(1, counter->Type);
    _observerData.push_back(std::move(counter));
}

void CollectablesObserver::AddNewObserverDataMultiple(int i) {
    auto counter = std::make_shared<ObserverData>();
    counter->Type = zonePlaceHolders[i]->Type();
    counter->maxValue = RequiredCount(*zonePlaceHolders[i]);
    counter->currentValue = 0;
    counter->IsMultiple = true;
    // Must come before the push: the move leaves the local pointer null, so the counter can't be
    // read through it afterwards.
    LevelProgress::OnIncreaseItemsAmount.Raise(counter->maxValue, counter->Type);
    _observerData.push_back(std::move(counter));
}

void CollectablesObserver::AddCollectableByType(CollectableTypes type) {
    ObserverData* counter = CounterOf(type);
    if (!counter) {
        // Only a kind none of this zone's placeholders takes gets here: a fault of the caller, not
        // worth a crash.
        if (!_unknownKindLogged)
            GetRuntime().GetLog().Error(
                "zone '{}' counts no item of kind {}: the delivery is not shown", Object().Name(),
                Collectables::CollectableTypeName(type));
        _unknownKindLogged = true;
        return;
    }
    counter->currentValue += 1;
    // The callback may be unset; the count has risen all the same.
    if (counter->OnUpdateText) counter->OnUpdateText();
}

// Each kind occurs once in the list, because a counter is added only after this has returned null.
// The pointer stays valid while the list grows, since each counter has its own allocation behind a
// shared_ptr.
ObserverData* CollectablesObserver::CounterOf(CollectableTypes type) const {
    for (const auto& counter : _observerData)
        if (counter->Type == type) return counter.get();
    return nullptr;
}

// The count is read from the concrete class, so a new form of multiple placeholder needs its own
// branch here or it counts as one.
int CollectablesObserver::RequiredCount(const PlaceHolder& placeHolder) const {
    if (!placeHolder.IsMultiple()) return 1;
    if (const auto* multiple = dynamic_cast<const MultiplePlaceHolder*>(&placeHolder))
        return multiple->ResourcesNecessaryNumber();
    if (const auto* dirt = dynamic_cast<const DirtPlaceHolder*>(&placeHolder))
        return dirt->ResourcesNecessaryNumber();
    // A multiple placeholder of another form has no count of its own: it takes one item, like a
    // single one.
    GetRuntime().GetLog().Error(
        "placeholder '{}' takes several items but says not how many: counted as one",
        placeHolder.Object().Name());
    return 1;
}

}  // namespace Tidyrow::Scripts::Observer
