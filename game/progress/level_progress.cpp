/*
 * Adds up what the level requires, follows how much of it is done, and turns that into the bar,
 * the percentage and the three stages. Requirements, pickups and uses arrive as static events,
 * subscribed in Awake and released in OnDestroy. Two tallies run side by side against the same
 * total: _currentItemsCount feeds the bar, _useItemsCount decides the last stage. The counters per
 * kind decide the first two stages and supply the check that runs a frame after the start.
 */
#include "game/progress/level_progress.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/analytics/analytics_reports.h"
#include "game/environment/level_environment.h"
#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::Observer {

TIDYROW_COMPONENT(LevelProgress);

using Environment::LevelEnvironment;

void LevelProgress::Awake() {
    _supply = LevelSupply::Of(Object().GetScene());
    InitVisual();
    // Subscribed in Awake because the zones raise their requirements from Start; a later
    // subscription would miss them and leave the total too small.
    _onIncreaseItemsAmount = OnIncreaseItemsAmount.Subscribe(
        [this](int value, CollectableTypes type) { IncreaseMaxItemsCount(value, type); });
    _onItemCollect = OnItemCollect.Subscribe([this] { IncreaseCollectedTrashCount(); });
    _onIncreaseItemUseAmount = OnIncreaseItemUseAmount.Subscribe(
        [this](CollectableTypes type) { LevelTrashPartEnded(type); });
}

void LevelProgress::Start() {
    StartRoutine(SayWhyItCannotEnd());
}

engine::Routine LevelProgress::SayWhyItCannotEnd() {
    // The counters are still filling while other objects start, so the check waits a frame before
    // comparing them with the supply.
    co_await engine::WaitFrame{};
    std::string why;
    for (const ObserverData& counter : _observerDatas) {
        const std::string kind = _supply.WhyNot(counter.Type, counter.maxValue);
        if (!kind.empty()) why += (why.empty() ? "" : "; ") + kind;
    }
    if (!why.empty())
        GetRuntime().GetLog().Error("level progress: the level cannot be finished: {}", why);
}

void LevelProgress::OnDestroy() {
    // The events are static and outlive this object, while the handlers capture this; a handler
    // left subscribed would run on a destroyed object.
    _onIncreaseItemsAmount.Reset();
    _onItemCollect.Reset();
    _onIncreaseItemUseAmount.Reset();
}

void LevelProgress::InitVisual() {
    doneImage->SetEnabled(false);
    // Scale zero is where the growth to kDoneImageScale begins in CheckFullProgress.
    doneImage->Object().GetTransform().SetLocalScale(engine::Vec3(0.0f));
    progressText->SetText("0 %");
    trashProgressSlider->SetValue(0.0f);
}

// Each report goes into both the level's total and its kind's counter, as the last stage reads the
// first and the earlier stages the second.
void LevelProgress::IncreaseMaxItemsCount(int value, CollectableTypes type) {
    _maxItems = game::SaturatingAdd(_maxItems, value);
    AddAmount(type, value);
}

void LevelProgress::IncreaseCollectedTrashCount() {
    _currentItemsCount = game::SaturatingAdd(_currentItemsCount, 1);
    DisplayProgress();
}

// Trash already counted towards the bar when it was picked up, so its sale adds only to the uses;
// other kinds add to both here. With two pieces of trash and one prop, picking up both pieces
// shows 67 %, and setting the prop down fills the bar with one use of three. The last stage still
// waits for both sales.
void LevelProgress::LevelTrashPartEnded(CollectableTypes type) {
    _useItemsCount = game::SaturatingAdd(_useItemsCount, 1);
    if (type != CollectableTypes::Trash)
        _currentItemsCount = game::SaturatingAdd(_currentItemsCount, 1);

    ObserverData* counter = CounterOf(type);
    if (!counter) {
        // A kind nothing reported: no counter to raise and no stage it can decide,
        // but the level's last stage still counts the use.
        if (!_unknownKindLogged)
            GetRuntime().GetLog().Error(
                "level progress: a {} item was used, but no item or zone reported that kind",
                Collectables::CollectableTypeName(type));
        _unknownKindLogged = true;
    } else {
        counter->currentValue = game::SaturatingAdd(counter->currentValue, 1);
        if (counter->Type == CollectableTypes::Trash) {
            // Trash is sold one piece at a time, so the counter meets its total exactly on the
            // last required sale.
            if (counter->currentValue == counter->maxValue && !_stage1Success) {
                Stage(1, "1 STAGE SUCCESSFULLY ENDED", "ZONE_1_DONE");
                LevelEnvironment::OnEnvironmentActivate.Raise(true);
                _stage1Success = true;
            }
        } else if (!counter->IsMultiple && !_stage2Success) {
            // Summed in 64 bits, since several int counters held at the top of their range would
            // overflow an int.
            long long current = 0;
            long long required = 0;
            // The single kinds are judged by their sum: 2 of 2 and 0 of 1 give 2 against 3, so the
            // stage is not reached yet.
            for (const ObserverData& data : _observerDatas) {
                if (data.IsMultiple) continue;
                current += data.currentValue;
                required += data.maxValue;
            }
            if (current >= required) {
                Stage(2, "2 STAGE SUCCESSFULLY ENDED", "ZONE_2_DONE");
                LevelEnvironment::OnEnvironmentActivate.Raise(true);
                OnChangeInventoryCapacity.Raise(1);
                _stage2Success = true;
            }
        }
    }

    // Compares uses of whatever kind, unreported ones included, with the whole total, so the count
    // can step past it; hence >= and a flag to end the level only once.
    if (_useItemsCount >= _maxItems && !_stage3Success) {
        Stage(3, "3 STAGE SUCCESSFULLY ENDED", "ZONE_3_DONE");
        _stage3Success = true;
        game::PlayFeedback(GetRuntime(), game::FeedbackMoment::LevelEnd);
        OnLevelFinished.Raise();
        LevelEnvironment::OnEnvironmentActivate.Raise(true);
    }

    DisplayProgress();
}

void LevelProgress::Stage(int stage, const char* message, const char* eventName) {
    engine::Trace& trace = GetRuntime().GetTrace();
    if (trace.Active()) trace.Record("stage", {{"stage", stage}, {"event", eventName}});
    Menu::SendCustomLevelEvent(GetRuntime(), message, eventName);
    // The last stage is the level's end, which has its own cheer.
    if (stage < 3) {
        game::PlayFeedback(GetRuntime(), game::FeedbackMoment::StageReached);
        // The handle of the previous swell is passed in and replaced by the new one, ready for the
        // next stage.
        _barPunch = game::Punch(GetRuntime(), trashProgressSlider->Object().GetTransform(),
                                _barPunch, kStagePunchSwell, kStagePunchSeconds);
    }
}

// The share done is _currentItemsCount over _maxItems. With 3 of 8 it is 0.375, and the label
// rounds 37.5 up to "38 %". The label changes at once, while the bar moves over
// progressAnimationTime.
void LevelProgress::DisplayProgress() {
    float p = 0.0f;
    if (_maxItems > 0) {
        p = static_cast<float>(_currentItemsCount) / static_cast<float>(_maxItems);
    } else {
        // Nothing required: the level has nothing left to do, so the bar reads full
        // rather than showing a division by zero.
        if (!_noRequirementLogged)
            GetRuntime().GetLog().Error(
                "level progress: nothing in the level reported a requirement");
        _noRequirementLogged = true;
        p = 1.0f;
    }
    GetRuntime().GetTweens().ProgressValue(*trashProgressSlider, p, progressAnimationTime);
    progressText->SetText(std::to_string(std::lround(p * 100.0f)) + " %");
    CheckFullProgress(p);
}

// Runs on each progress update; below 1 it changes nothing. Once full, the done image takes the
// place of the bar, whose object is switched off.
void LevelProgress::CheckFullProgress(float currentProgress) {
    if (currentProgress < 1.0f) return;
    doneImage->SetEnabled(true);
    GetRuntime().GetTweens().Scale(doneImage->Object().GetTransform(),
                                   engine::Vec3(kDoneImageScale), imageAnimationTime);
    trashProgressSlider->Object().SetActive(false);
}

void LevelProgress::AddAmount(CollectableTypes type, int value) {
    if (CounterOf(type))
        FindObserverData(type, value);
    else
        AddNewObserverData(type, value);
}

// Needs an existing counter, as the pointer is used unchecked; AddAmount makes sure of it.
void LevelProgress::FindObserverData(CollectableTypes type, int value) {
    ObserverData* counter = CounterOf(type);
    counter->maxValue = game::SaturatingAdd(counter->maxValue, value);
}

void LevelProgress::AddNewObserverData(CollectableTypes type, int value) {
    ObserverData counter;
    counter.Type = type;
    counter.maxValue = value;
    counter.currentValue = 0;
    // Decided by the first report of the kind and not changed by later ones. It keeps the kind out
    // of the second stage's sum: a first report of 5 is multiple, one of 1 is single unless the
    // kind is PropsDecoration.
    counter.IsMultiple = value > 1 || type == CollectableTypes::PropsDecoration;
    _observerDatas.push_back(std::move(counter));
}

// Points into a vector that holds its counters by value, so AddNewObserverData may invalidate the
// result; look it up again after adding a kind.
ObserverData* LevelProgress::CounterOf(CollectableTypes type) {
    for (ObserverData& data : _observerDatas)
        if (data.Type == type) return &data;
    return nullptr;
}

}  // namespace Tidyrow::Scripts::Observer
