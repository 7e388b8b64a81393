#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"
#include "game/collectables/collectable_types.h"
#include "game/progress/level_supply.h"
#include "game/progress/observer_data.h"

namespace Tidyrow::Scripts::Observer {

// The level's progress: the total of required items (every trash item and
// every zone placeholder reports itself before the first frame), the bar and
// its percentage, and the level's three stages: all trash sold, every kind
// counted singly complete, every required item used.
class LevelProgress : public engine::Behaviour {
public:
    using CollectableTypes = Collectables::CollectableTypes;

    // Before the first frame: each trash item adds (1, its kind), each zone
    // placeholder (its required count, its kind) to the level's total.
    static inline engine::Event<int, CollectableTypes> OnIncreaseItemsAmount;
    // A piece of trash was picked up.
    static inline engine::Event<> OnItemCollect;
    // A piece of trash was sold, or a prop set down, with the item's kind.
    static inline engine::Event<CollectableTypes> OnIncreaseItemUseAmount;
    // Raised at the second stage: the stack's capacity changes.
    static inline engine::Event<int> OnChangeInventoryCapacity;
    // Raised once, at the level's last stage.
    static inline engine::Event<> OnLevelFinished;

    engine::ProgressBar* trashProgressSlider = nullptr;  // range 0 to 1
    engine::Text* progressText = nullptr;
    engine::Image* doneImage = nullptr;
    float progressAnimationTime = 0.0f;  // seconds of the bar's tween
    float imageAnimationTime = 0.0f;     // seconds of the done image's pop

    // The done image's scale once the bar is full.
    static constexpr float kDoneImageScale = 0.43f;
    // A stage reached swells the bar for a moment, so it shows with the sound off.
    static constexpr float kStagePunchSwell = 1.12f;
    static constexpr float kStagePunchSeconds = 0.18f;

    static void Describe(engine::Fields<LevelProgress>& f) {
        f.Add("trashProgressSlider", &LevelProgress::trashProgressSlider)
            .Required()
            .About("the level's progress bar, filled from 0 to 1");
        f.Add("progressText", &LevelProgress::progressText)
            .Required()
            .About("label showing the progress in per cent");
        f.Add("doneImage", &LevelProgress::doneImage)
            .Required()
            .About("shown, growing, when the progress is complete");
        game::AddNonNegative(f, "progressAnimationTime", &LevelProgress::progressAnimationTime);
        f.About("seconds the bar takes to move to new progress; 0 moves it at once");
        game::AddNonNegative(f, "imageAnimationTime", &LevelProgress::imageAnimationTime);
        f.About("seconds of the done image's growth");
    }

    // What tests and the dump read.
    int MaxItems() const { return _maxItems; }
    int CurrentItemsCount() const { return _currentItemsCount; }
    int UseItemsCount() const { return _useItemsCount; }
    bool Stage1Success() const { return _stage1Success; }
    bool Stage2Success() const { return _stage2Success; }
    bool Stage3Success() const { return _stage3Success; }
    const std::vector<ObserverData>& Counters() const { return _observerDatas; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // Once every zone and item has reported (the first frame's starts are
    // done), says in one line why the level can never be finished, if it can't.
    engine::Routine SayWhyItCannotEnd();
    void InitVisual();
    void IncreaseMaxItemsCount(int value, CollectableTypes type);
    void IncreaseCollectedTrashCount();
    void LevelTrashPartEnded(CollectableTypes type);
    void DisplayProgress();
    void CheckFullProgress(float currentProgress);
    void AddAmount(CollectableTypes type, int value);
    void FindObserverData(CollectableTypes type, int value);
    void AddNewObserverData(CollectableTypes type, int value);
    ObserverData* CounterOf(CollectableTypes type);
    void Stage(int stage, const char* message, const char* eventName);

    std::vector<ObserverData> _observerDatas;
    LevelSupply _supply;  // what the level's placed props and spawners bring, read at its load
    int _maxItems = 0;
    int _currentItemsCount = 0;
    int _useItemsCount = 0;
    bool _stage1Success = false;
    bool _stage2Success = false;
    bool _stage3Success = false;
    bool _noRequirementLogged = false;
    bool _unknownKindLogged = false;
    engine::TweenHandle _barPunch;

    engine::Subscription _onIncreaseItemsAmount;
    engine::Subscription _onItemCollect;
    engine::Subscription _onIncreaseItemUseAmount;
};

}  // namespace Tidyrow::Scripts::Observer
