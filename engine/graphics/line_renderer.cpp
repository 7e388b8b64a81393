/*
 * Holds the editable corner list of a line and keeps the component in the registry's line list
 * while it is enabled. The setters only change the data. Reading or writing a single point checks
 * the index first, and a bad one stops a build with asserts on but is survived in others.
 */
#include "engine/graphics/line_renderer.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/graphics/graphics_registry.h"

namespace engine {

TIDYROW_COMPONENT(LineRenderer);

LineRenderer::~LineRenderer() {
    // Leaves the registry if still listed, so that no pointer to a destroyed line stays there.
    if (_registrySlot >= 0) OnDisable();
}

void LineRenderer::Describe(Fields<LineRenderer>& f) {
    f.Add("points", &LineRenderer::points)
        .About(
            "the corners of the line, in metres: world positions, or local to the object with "
            "useWorldSpace off")
        .Add("width", &LineRenderer::width)
        .About("the ribbon's width in metres")
        .Add("color", &LineRenderer::color)
        .About("colour of the line")
        .Add("loop", &LineRenderer::loop)
        .About("join the last point back to the first")
        .Add("useWorldSpace", &LineRenderer::useWorldSpace)
        .About("points are world positions; off, they move and turn with the object");
}

void LineRenderer::SetPositionCount(int count) {
    // A negative count empties the list; cast directly to size_t, -1 would ask for an enormous
    // one.
    points.resize(count < 0 ? 0 : static_cast<size_t>(count));
}

void LineRenderer::SetPosition(int index, Vec3 point) {
    if (index < 0 || index >= PositionCount()) {
        assert(!"LineRenderer::SetPosition: index out of range");
        GetServices().GetLog().Error("LineRenderer on '{}': SetPosition({}) with {} points",
                                     Object().Name(), index, PositionCount());
        // With asserts compiled out, the bad call is logged and the points stay as they were.
        return;
    }
    points[static_cast<size_t>(index)] = point;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= PositionCount()) {
        assert(!"LineRenderer::GetPosition: index out of range");
        // Without asserts a bad index reads as the origin, and unlike SetPosition nothing is
        // logged.
        return Vec3(0.0f);
    }
    return points[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vec3>& newPoints) {
    points.assign(newPoints.begin(), newPoints.end());
}

void LineRenderer::OnEnable() {
    GetServices().Get<GraphicsRegistry>()._lineRenderers.Add(*this, _registrySlot);
}

void LineRenderer::OnDisable() {
    // Line order does not matter, so Remove moves the last line into the gap and updates that
    // line's slot.
    GetServices().Get<GraphicsRegistry>()._lineRenderers.Remove(*this, _registrySlot);
}

}  // namespace engine
