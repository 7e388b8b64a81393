/*
 * Shows each sale as a rising "+N" and a coin flying to the counter. Awake works out the landing
 * point and fills a fixed pool of popup and coin pairs, then subscribes to OnSold. Each sale takes
 * the next slot in turn, stops whatever that slot was still playing, and starts tweens that drive
 * Float and Fly with a progress from 0 to 1. When a tween completes, its object is switched off
 * and waits for reuse.
 */
#include "game/feedback/sale_effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tweens.h"
#include "game/collectables/collectable_trash.h"

namespace Tidyrow::Scripts::Feedback {

TIDYROW_COMPONENT(SaleEffects);

void SaleEffects::Describe(engine::Fields<SaleEffects>& f) {
    f.Add("popupTemplate", &SaleEffects::popupTemplate)
        .Required()
        .About("the \"+N\" of a sale: a template with a UiRect and a Text");
    f.Add("coinTemplate", &SaleEffects::coinTemplate)
        .Required()
        .About("the coin that flies to the counter: a template with a UiRect (and an Image)");
    f.Add("target", &SaleEffects::target)
        .Required()
        .About("the widget the coins land on (the counter's coin), in the same canvas");
    // The minimum of 1 matters: Show takes the slot number modulo the pool's size.
    game::AddIntInRange(f, "poolSize", &SaleEffects::poolSize, 1, kMaxPool);
    f.About("copies of each made at load: sales shown at once (the oldest gives way)");
    game::AddNonNegative(f, "popupSeconds", &SaleEffects::popupSeconds);
    f.About("seconds the \"+N\" rises and fades");
    game::AddNonNegative(f, "flySeconds", &SaleEffects::flySeconds);
    f.About("seconds of a coin's flight to the counter");
    f.Add("start", &SaleEffects::start)
        .About("where the \"+N\" and the coin start, design pixels from the screen's middle");
}

void SaleEffects::Awake() {
    // Worked out once, as an anchor plus an offset, so it holds for any canvas size but does not
    // follow a target moved later.
    _landing = PointInCanvas(*target);
    engine::Transform& layer = GetTransform();
    _slots.resize(static_cast<size_t>(poolSize));
    for (Slot& slot : _slots) {
        engine::SceneObject& popup = engine::Instantiate(GetRuntime(), *popupTemplate, &layer);
        engine::SceneObject& coin = engine::Instantiate(GetRuntime(), *coinTemplate, &layer);
        slot.popup = popup.GetComponent<engine::UiRect>();
        slot.popupText = popup.GetComponent<engine::Text>();
        slot.coin = coin.GetComponent<engine::UiRect>();
        popup.SetActive(false);
        coin.SetActive(false);
    }
    const bool complete = std::all_of(_slots.begin(), _slots.end(), [](const Slot& s) {
        return s.popup && s.popupText && s.coin;
    });
    if (!complete) {
        GetRuntime().GetLog().Error(
            "SaleEffects on '{}': its popup needs a UiRect and a Text, its coin a UiRect; sales "
            "show nothing here",
            Object().Name());
        // One incomplete copy empties the whole pool, and Show returns early on an empty pool, so
        // the later code can use the slot's pointers without testing them.
        _slots.clear();
    }
    _onSold = Collectables::CollectableTrash::OnSold.Subscribe([this](int price) { Show(price); });
}

void SaleEffects::OnDestroy() {
    // OnSold is reached through the class, not an instance, and its handler captures this, so the
    // subscription has to end with this component.
    _onSold.Reset();
}

void SaleEffects::Show(int price) {
    if (_slots.empty() || !Object().ActiveInHierarchy()) return;
    const int i = _next;
    // Slots are used in a ring: a pool of 3 gives 0, 1, 2, 0, so the slot taken is the one used
    // longest ago.
    _next = (_next + 1) % static_cast<int>(_slots.size());
    Slot& slot = _slots[static_cast<size_t>(i)];
    engine::Tweens& tweens = GetRuntime().GetTweens();
    // A copy still in flight gives way: its tweens end here, not on the new sale.
    tweens.KillAll(slot.popup->Object());
    tweens.KillAll(slot.coin->Object());

    // Sales in a row fan out a little, so their numbers do not sit on each other.
    const float spread = static_cast<float>(i % 3 - 1) * kSpreadDesignPixels;
    // The factor i % 3 - 1 runs -1, 0, 1 for slots 0, 1, 2, placing their numbers left, centred
    // and right; slot 3 is left again.
    slot.popupFrom = start + engine::Vec2(spread, 0.0f);
    // The coin leaves from under its number, so the number reads.
    slot.coinFrom = start + engine::Vec2(0.5f * spread, -110.0f);
    // A small price fits the text's own room: no allocation.
    slot.popupText->SetText("+" + std::to_string(price));
    slot.popup->Object().SetActive(true);
    slot.coin->Object().SetActive(true);
    // Both are put at their starting pose now, so a reused slot does not appear where its last
    // sale ended.
    Float(i, 0.0f);
    Fly(i, 0.0f);

    engine::SceneObject& popup = slot.popup->Object();
    popup.GetTransform().SetLocalScale(engine::Vec3(0.4f));
    tweens.Scale(popup.GetTransform(), engine::Vec3(1.0f), 0.18f).SetEase(engine::Ease::OutBack);
    // The callback captures the slot's index and Float looks the slot up again; _slots keeps its
    // size after Awake, so the index stays valid.
    tweens.Float(popup, 0.0f, 1.0f, popupSeconds, [this, i](float t) { Float(i, t); })
        .SetEase(engine::Ease::Linear)
        .OnComplete([&popup] { popup.SetActive(false); });
    engine::SceneObject& coin = slot.coin->Object();
    tweens.Float(coin, 0.0f, 1.0f, flySeconds, [this, i](float t) { Fly(i, t); })
        .SetEase(engine::Ease::InQuad)
        .OnComplete([&coin] { coin.SetActive(false); });
}

void SaleEffects::Float(int i, float t) {
    Slot& slot = _slots[static_cast<size_t>(i)];
    slot.popup->anchorMin = slot.popup->anchorMax = engine::Vec2(0.5f);
    slot.popup->anchoredPosition = slot.popupFrom + engine::Vec2(0.0f, kRiseDesignPixels * t);
    // Fully there for the first half, then fading out.
    engine::Color c = slot.popupText->color;
    // Opacity is 1 until t = 0.5, then falls in a straight line: 0.5 at t = 0.75 and 0 at t = 1.
    c.a = t < 0.5f ? 1.0f : std::max(0.0f, 1.0f - (t - 0.5f) * 2.0f);
    slot.popupText->color = c;
}

void SaleEffects::Fly(int i, float t) {
    Slot& slot = _slots[static_cast<size_t>(i)];
    // From the screen's middle to the counter: the anchor and the offset move
    // together, so the coin lands on the counter whatever the screen's shape.
    const engine::Vec2 anchor = glm::mix(engine::Vec2(0.5f), _landing.anchor, t);
    // At t = 0 this is the slot's own start and at t = 1 exactly the landing offset. The tween
    // eases with InQuad, so halfway through the flight time t is only 0.25.
    engine::Vec2 offset = glm::mix(slot.coinFrom, _landing.offset, t);
    // Bows the path to the left. The sine is 0 at both ends, leaving start and landing untouched,
    // and reaches the full kArcDesignPixels at t = 0.5.
    offset.x -= kArcDesignPixels * std::sin(t * 3.14159265f);
    slot.coin->anchorMin = slot.coin->anchorMax = anchor;
    slot.coin->anchoredPosition = offset;
    // The coin shrinks on its way, from full size to 0.825 at t = 0.5 and 0.65 on landing.
    const float s = 1.0f - 0.35f * t;
    slot.coin->Object().GetTransform().SetLocalScale(engine::Vec3(s, s, 1.0f));
}

}  // namespace Tidyrow::Scripts::Feedback
