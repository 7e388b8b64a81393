/*
 * Registers the layout group's editable fields and computes where its children go. Place works in
 * two passes: the first measures the whole block of children, the second walks them again and
 * writes their rectangles from the block's aligned top left corner. Both passes must use the same
 * sizes and gaps, or the block no longer matches its alignment. Y points up, so moving down
 * through rows or a column subtracts from y.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

namespace engine {

TIDYROW_COMPONENT(LayoutGroup);

// The custom readers check a value before storing it, so a rejected one leaves the member as it
// was.
void LayoutGroup::Describe(Fields<LayoutGroup>& f) {
    f.Add("kind", &LayoutGroup::kind)
        .About("how children are placed: in a Row, a Column, or a Grid of cells");
    f.AddCustom("spacing", "[x, y], 0 or more",
                [](LayoutGroup& g, const Json& v, LoadContext& ctx) {
                    Vec2 s;
                    if (!detail::ReadFloats<2>(&s.x, v, ctx)) return;
                    // Written as a negated test so that NaN, which fails every comparison, is
                    // rejected too.
                    if (!(s.x >= 0.0f && s.y >= 0.0f))
                        return ctx.Error("spacing must be 0 or more");
                    g.spacing = s;
                })
        .Writes(&LayoutGroup::spacing)
        .About("design pixels between neighbours (x across, y down); 0 puts them edge to edge");
    f.AddCustom("padding", "[left, right, top, bottom]",
                [](LayoutGroup& g, const Json& v, LoadContext& ctx) {
                    Vec4 p;
                    if (!detail::ReadFloats<4>(&p.x, v, ctx)) return;
                    g.padding = p;
                })
        .Writes(&LayoutGroup::padding)
        .About("design pixels kept free inside the edges: left, right, top, bottom");
    f.Add("childAlignment", &LayoutGroup::childAlignment)
        .About("where the block of children sits inside the padded rectangle");
    f.AddCustom("cellSize", "[width, height] above 0",
                [](LayoutGroup& g, const Json& v, LoadContext& ctx) {
                    Vec2 s;
                    if (!detail::ReadFloats<2>(&s.x, v, ctx)) return;
                    if (!(s.x > 0.0f && s.y > 0.0f))
                        return ctx.Error("width and height must be above 0");
                    g.cellSize = s;
                })
        .Writes(&LayoutGroup::cellSize)
        .About("grids: the size of every child, in design pixels");
    f.AddCustom(
         "columns", "integer, 0 (as many as fit) or more",
         [](LayoutGroup& g, const Json& v, LoadContext& ctx) {
             // The range is checked as long long before the value is narrowed to int.
             if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1000)
                 return ctx.Error("expected an integer from 0 to 1000");
             g.columns = v.get<int>();
         })
        .Writes(&LayoutGroup::columns)
        .About("grids: children per row; 0 fits as many as the width allows");
}

void LayoutGroup::Place(LayoutRect parent, float scale, std::span<const Vec2> sizes,
                        std::span<LayoutRect> out) const {
    // The shorter span sets the count, so neither is read or written past its end.
    const size_t n = std::min(sizes.size(), out.size());
    if (n == 0) return;
    const float left = padding.x * scale, right = padding.y * scale, top = padding.z * scale,
                bottom = padding.w * scale;
    const LayoutRect inner{{parent.min.x + left, parent.min.y + bottom},
                           {parent.max.x - right, parent.max.y - top}};
    const Vec2 gap = spacing * scale;
    const Vec2 cell = cellSize * scale;

    // Lay out from the top left in a block, then move the block into place.
    Vec2 block(0.0f);
    int perRow = 1;
    if (kind == LayoutKind::Grid) {
        // N cells need only N - 1 gaps, so one gap is added to the width before dividing: 320 wide
        // with cells of 100 and gaps of 10 gives 330 / 110 = 3. A width too narrow for one cell
        // still gets one.
        perRow = columns > 0 ? columns
                             : std::max(1, static_cast<int>(std::floor((inner.Size().x + gap.x) /
                                                                       (cell.x + gap.x))));
        // Capped at the child count so that empty columns do not widen the block and shift its
        // alignment.
        perRow = std::min(perRow, static_cast<int>(n));
        // Division rounded up: 7 children at 3 per row give (7 + 2) / 3 = 3 rows.
        const int rows =
            static_cast<int>((n + static_cast<size_t>(perRow) - 1) / static_cast<size_t>(perRow));
        block = {perRow * cell.x + (perRow - 1) * gap.x, rows * cell.y + (rows - 1) * gap.y};
    } else {
        for (size_t i = 0; i < n; ++i) {
            const Vec2 s = sizes[i] * scale;
            if (kind == LayoutKind::Row) {
                block.x += s.x + (i > 0 ? gap.x : 0.0f);
                block.y = std::max(block.y, s.y);
            } else {
                block.y += s.y + (i > 0 ? gap.y : 0.0f);
                block.x = std::max(block.x, s.x);
            }
        }
    }
    // Relies on the enum listing three columns for each of three rows: MiddleRight is 5, so 5 % 3
    // = 2 gives alignX 1 and 5 / 3 = 1 gives alignY 0.5. Reordering the enum would break this.
    const int a = static_cast<int>(childAlignment);
    const float alignX = (a % 3) * 0.5f;         // 0 left, 0.5 centre, 1 right
    const float alignY = 1.0f - (a / 3) * 0.5f;  // 1 upper, 0.5 middle, 0 lower
    // The free space may be negative when the children need more room than there is; the block
    // then overflows on the sides away from its alignment.
    const Vec2 origin(
        inner.min.x + (inner.Size().x - block.x) * alignX,
        inner.min.y + (inner.Size().y - block.y) * alignY + block.y);  // the block's top left

    float pen = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        Vec2 topLeft, size;
        if (kind == LayoutKind::Grid) {
            const int column = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
            size = cell;
            topLeft = {origin.x + column * (cell.x + gap.x), origin.y - row * (cell.y + gap.y)};
        } else if (kind == LayoutKind::Row) {
            size = sizes[i] * scale;
            // Each child centred across the row's height by the same alignment.
            topLeft = {origin.x + pen, origin.y - (block.y - size.y) * (1.0f - alignY)};
            pen += size.x + gap.x;
        } else {
            size = sizes[i] * scale;
            // A narrower child is aligned inside the widest one's width, so right-aligned columns
            // line up on their right edge.
            topLeft = {origin.x + (block.x - size.x) * alignX, origin.y - pen};
            pen += size.y + gap.y;
        }
        out[i] = {{topLeft.x, topLeft.y - size.y}, {topLeft.x + size.x, topLeft.y}};
    }
}

}  // namespace engine
