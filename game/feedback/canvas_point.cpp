#include "game/feedback/canvas_point.h"

#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

namespace Tidyrow::Scripts::Feedback {

namespace {

// One coordinate of a rectangle's edge as a function of the canvas's size C
// (design pixels, one axis): a * C + b. Every edge of a widget is such a
// function, since anchors take fractions of the parent and the rest adds.
struct Linear {
    engine::Vec2 a{0.0f};
    engine::Vec2 b{0.0f};
    Linear operator+(const Linear& o) const { return {a + o.a, b + o.b}; }
    Linear operator-(const Linear& o) const { return {a - o.a, b - o.b}; }
    Linear operator*(engine::Vec2 k) const { return {a * k, b * k}; }
};

}  // namespace

CanvasPoint PointInCanvas(const engine::UiRect& widget, engine::Vec2 pivot) {
    // The widgets from the canvas down to this one.
    std::vector<const engine::UiRect*> chain;
    for (const engine::Transform* t = &widget.Object().GetTransform(); t; t = t->Parent()) {
        const engine::SceneObject& o = t->Object();
        if (o.GetComponent<engine::Canvas>()) break;
        if (const auto* rect = o.GetComponent<engine::UiRect>()) chain.push_back(rect);
    }
    Linear min{{0.0f, 0.0f}, {0.0f, 0.0f}};
    Linear max{{1.0f, 1.0f}, {0.0f, 0.0f}};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const engine::UiRect& ui = **it;
        const Linear size = max - min;
        const Linear anchorMin = min + size * ui.anchorMin;
        const Linear anchorMax = min + size * ui.anchorMax;
        const Linear span = anchorMax - anchorMin;
        const Linear rectSize = span + Linear{{0.0f, 0.0f}, ui.sizeDelta};
        const Linear pivotAt =
            anchorMin + span * ui.pivot + Linear{{0.0f, 0.0f}, ui.anchoredPosition};
        min = pivotAt - rectSize * ui.pivot;
        max = min + rectSize;
    }
    const Linear point = min + (max - min) * pivot;
    return {point.a, point.b};
}

}  // namespace Tidyrow::Scripts::Feedback
