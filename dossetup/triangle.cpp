#include "dossetup/triangle.h"

#include "library/dos/display.h"
#include "library/general/draw.h"

#include <algorithm>

namespace {

constexpr s32 kSpanRows = 2048;
struct Span {
    s64 left, right; // 16.16
};
Span spans[kSpanRows];

struct Corner {
    s32 x, y;
};

s64 edge_step(const Corner& a, const Corner& b) {
    return (static_cast<s64>(b.x - a.x) * 65536) / (b.y - a.y);
}

// Writes one side's positions along the edge a -> b for the rows a.y .. b.y - 1 of the
// span table that lie in 0 .. rows - 1 (rows above are stepped over).
void walk_edge(const Corner& a, const Corner& b, s32 rows, bool left) {
    if (b.y <= a.y) return;
    const s64 step = edge_step(a, b);
    const s32 first = std::max(a.y, 0), last = std::min(b.y, rows);
    for (s32 y = first; y < last; ++y) {
        const s64 x = static_cast<s64>(a.x) * 65536 + step * (y - a.y);
        (left ? spans[y].left : spans[y].right) = x;
    }
}

} // namespace

void ZtDrawTriangleFilled(s16 x1, s16 y1, s16 x2, s16 y2, s16 x3, s16 y3, u8 colour) {
    const Corner c[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    const s64 turn = static_cast<s64>(x2 - x1) * (y3 - y1) - static_cast<s64>(y2 - y1) * (x3 - x1);
    if (turn <= 0) return; // anticlockwise, or all on one line
    // The top corner; of two on the top row, the one whose next corner is not on that row.
    s32 t = 0;
    for (s32 i = 1; i < 3; ++i)
        if (c[i].y < c[t].y) t = i;
    if (c[(t + 2) % 3].y == c[t].y) t = (t + 2) % 3;
    const Corner& top = c[t];
    const Corner& next = c[(t + 1) % 3]; // clockwise: the right side leaves the top towards it
    const Corner& prev = c[(t + 2) % 3]; // and the left side towards this one
    const s32 bottom_y = std::max(next.y, prev.y);
    const s32 rows = std::min(ztDisplay.window_height, kSpanRows);
    if (bottom_y <= 0 || top.y >= rows) return;
    // Two edges from a single top corner that step alike make a sliver that draws nothing.
    if (next.y > top.y && prev.y > top.y && edge_step(top, next) == edge_step(top, prev)) return;
    walk_edge(top, next, rows, false);
    walk_edge(next, prev, rows, false);
    walk_edge(top, prev, rows, true);
    walk_edge(prev, next, rows, true);
    const s32 first = std::max(top.y, 0), last = std::min(bottom_y, rows);
    for (s32 y = first; y < last; ++y) {
        const s64 from = std::max<s64>(spans[y].left >> 16, 0);
        const s64 to = std::min<s64>(spans[y].right >> 16, ztDisplay.window_width);
        if (from < to) ZtDrawHVLine(static_cast<s32>(from), y, static_cast<s32>(to - 1), y, colour);
    }
}
