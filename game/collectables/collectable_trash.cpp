/*
 * Runs a piece of trash from lying on the ground to being paid for. Start announces the piece to
 * the level's count, Collect shrinks the ground look and grows the carried one in its place, and
 * Use starts the flight to the placeholder. The money, the sale feedback and OnSold wait for the
 * landing, while the use is counted at hand-over.
 */
#include "game/collectables/collectable_trash.h"

#include <algorithm>

#include "engine/core/trace.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/collectables/place_holder.h"
#include "game/foundation/feedback.h"
#include "game/foundation/game_wallet.h"
#include "game/foundation/trace_names.h"
#include "game/progress/level_progress.h"

namespace Tidyrow::Scripts::Collectables {

TIDYROW_COMPONENT(CollectableTrash);

using Observer::LevelProgress;
using Wallet::GameWallet;

void CollectableTrash::Awake() {
    // Has to come before ActivateVisual, which sets this scale to zero; PickUpAnimation grows the
    // carried look back to the saved value.
    _pickUpViewScale = pickUpView->GetTransform().LocalScale();
    ActivateVisual(true);
}

void CollectableTrash::Start() {
    LevelProgress::OnIncreaseItemsAmount.Raise(1, collectableType);
}

void CollectableTrash::Collect() {
    Collectable::Collect();
    LevelProgress::OnItemCollect.Raise();
    PickUpAnimation();
}

void CollectableTrash::Use(Environment::PlaceHolder& placeHolder) {
    // Keeps a repeated hand-over from starting a second flight and paying twice.
    if (IsUsable()) {
        Sell(placeHolder.GetTransform().Position());
        LevelProgress::OnIncreaseItemUseAmount.Raise(collectableType);
    }
    placeHolder.Place(*this);
    Collectable::Use(placeHolder);
}

void CollectableTrash::ActivateVisual(bool isDefault) {
    defaultView->SetActive(isDefault);
    pickUpView->SetActive(!isDefault);
    // Zeroed in both cases, so that the carried look starts its growth from nothing.
    pickUpView->GetTransform().SetLocalScale(engine::Vec3(0.0f));
}

void CollectableTrash::PickUpAnimation() {
    engine::Tweens& tweens = GetRuntime().GetTweens();
    tweens.Scale(defaultView->GetTransform(), engine::Vec3(0.0f), scaleAnimationTime)
        .OnComplete([this] {
            ActivateVisual(false);
            GetRuntime().GetTweens().Scale(pickUpView->GetTransform(), _pickUpViewScale,
                                           scaleAnimationTime);
        });
}

// The target is taken by value, so the flight ends where the placeholder stood at hand-over.
void CollectableTrash::Sell(engine::Vec3 finalPos) {
    GetRuntime().GetTweens().Move(GetTransform(), finalPos, sellAnimationTime).OnComplete([this] {
        Object().SetActive(false);
        // Held at the top of the range, and never below what the wallet holds.
        const int price = std::max(0, sellPrice);
        engine::Trace& trace = GetRuntime().GetTrace();
        if (trace.Active())
            trace.Record("sold", {{"item", game::TraceName(Object())}, {"price", price}});
        GameWallet::SetMoney(game::SaturatingAdd(GameWallet::Money(), price));
        game::PlayFeedback(GetRuntime(), game::FeedbackMoment::Sale);
        OnSold.Raise(price);
    });
}

}  // namespace Tidyrow::Scripts::Collectables
