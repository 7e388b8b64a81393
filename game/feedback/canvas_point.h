#pragma once

#include "engine/core/math.h"

namespace engine {
class UiRect;
}  // namespace engine

namespace Tidyrow::Scripts::Feedback {

// Where a point of a widget stands in its canvas, whatever the screen's shape:
// an anchor (a fraction of the canvas) and an offset from it in design pixels.
// A widget anchored to the top right corner is there on every screen, so a
// widget of the same canvas anchored at `anchor` and placed at `offset` sits on
// that point too. Layout groups place their children apart from their anchors;
// a widget inside one is taken at its anchors, as if no group placed it.
struct CanvasPoint {
    engine::Vec2 anchor{0.5f, 0.5f};
    engine::Vec2 offset{0.0f, 0.0f};
};

// The point at `pivot` (0..1 across the widget) of `widget`, in its canvas.
CanvasPoint PointInCanvas(const engine::UiRect& widget, engine::Vec2 pivot = {0.5f, 0.5f});

}  // namespace Tidyrow::Scripts::Feedback
