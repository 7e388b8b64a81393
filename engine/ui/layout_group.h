// Layout groups: a widget that places its children in a row, a column or a
// grid, with spacing, padding and an alignment of the whole block, so a panel
// of buttons or counters stays tidy whatever its size. Children keep their own
// sizes (their UiRect's sizeDelta, or the grid's cell size); their anchors and
// positions are ignored while a group places them. Sizes are design pixels.
// Data and pure layout, so the headless build and its tests have it too.
#pragma once

#include <span>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace engine {

enum class LayoutKind { Row, Column, Grid };
template <>
struct EnumNames<LayoutKind> {
    static constexpr std::pair<LayoutKind, const char*> kNames[] = {
        {LayoutKind::Row, "Row"}, {LayoutKind::Column, "Column"}, {LayoutKind::Grid, "Grid"}};
};

// Where the block of children sits inside the padded rectangle.
enum class ChildAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <>
struct EnumNames<ChildAlignment> {
    static constexpr std::pair<ChildAlignment, const char*> kNames[] = {
        {ChildAlignment::UpperLeft, "UpperLeft"},
        {ChildAlignment::UpperCenter, "UpperCenter"},
        {ChildAlignment::UpperRight, "UpperRight"},
        {ChildAlignment::MiddleLeft, "MiddleLeft"},
        {ChildAlignment::MiddleCenter, "MiddleCenter"},
        {ChildAlignment::MiddleRight, "MiddleRight"},
        {ChildAlignment::LowerLeft, "LowerLeft"},
        {ChildAlignment::LowerCenter, "LowerCenter"},
        {ChildAlignment::LowerRight, "LowerRight"}};
};

// A rectangle in layout space: y up, like window pixels.
struct LayoutRect {
    Vec2 min{0.0f};
    Vec2 max{0.0f};
    Vec2 Size() const { return max - min; }
};

class LayoutGroup : public Component {
public:
    LayoutKind kind = LayoutKind::Row;
    Vec2 spacing{0.0f, 0.0f};  // between neighbours: x across, y down (design pixels, 0 or more)
    Vec4 padding{0.0f, 0.0f, 0.0f, 0.0f};  // left, right, top, bottom (design pixels)
    ChildAlignment childAlignment = ChildAlignment::UpperLeft;
    Vec2 cellSize{100.0f, 100.0f};  // grids: every child's size
    int columns = 0;                // grids: children a row; 0 as many as fit (at least 1)

    static void Describe(Fields<LayoutGroup>& f);

    // Places children of `sizes` (design pixels times `scale`) inside `parent`
    // (pixels), in order: rows left to right, columns top to bottom, grids row
    // by row from the top left. Writes one rectangle per child into `out`
    // (same length as `sizes`). Spacing and padding are scaled by `scale`.
    void Place(LayoutRect parent, float scale, std::span<const Vec2> sizes,
               std::span<LayoutRect> out) const;
};

}  // namespace engine
