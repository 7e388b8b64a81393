#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/scene/template.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"
#include "game/feedback/canvas_point.h"

namespace Tidyrow::Scripts::Feedback {

// What a sale shows, in the money counter's canvas: a "+N" that pops up where
// the hero stands (the middle of the screen, which the camera keeps on him)
// and floats away, and a coin that flies from there to the counter. Both come
// from pools made when the level loads, so a sale makes nothing; a sale with
// every copy in flight takes the oldest.
class SaleEffects : public engine::Behaviour {
public:
    engine::TemplateRef popupTemplate;  // a Text with a UiRect: the "+N"
    engine::TemplateRef coinTemplate;   // an Image with a UiRect: the flying coin
    engine::UiRect* target = nullptr;   // where the coins land: the counter's coin
    int poolSize = 8;
    float popupSeconds = 0.9f;         // the "+N" rises and fades over this long
    float flySeconds = 0.55f;          // each coin's flight
    engine::Vec2 start{0.0f, 140.0f};  // design pixels from the screen's middle

    static constexpr int kMaxPool = 64;
    static constexpr float kRiseDesignPixels = 170.0f;
    static constexpr float kArcDesignPixels = 160.0f;     // the flight's bow, sideways
    static constexpr float kSpreadDesignPixels = 130.0f;  // sales in a row fan out this far

    static void Describe(engine::Fields<SaleEffects>& f);

    // Shows a sale of `price` (what the trash's sale raises).
    void Show(int price);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Slot {
        engine::UiRect* popup = nullptr;
        engine::Text* popupText = nullptr;
        engine::UiRect* coin = nullptr;
        engine::Vec2 popupFrom{0.0f};
        engine::Vec2 coinFrom{0.0f};
    };
    void Float(int slot, float t);
    void Fly(int slot, float t);

    std::vector<Slot> _slots;
    int _next = 0;
    CanvasPoint _landing;
    engine::Subscription _onSold;
};

}  // namespace Tidyrow::Scripts::Feedback
