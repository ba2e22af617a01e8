/*
 * Rasterises lines, boxes, pixels and circles straight into the work screen, one byte per pixel. A
 * shape is first cut to the window described by ztDisplay, then its remaining pixels are stepped
 * through and mostly written by draw_put, which looks up the ghost flags and table each time. A
 * ghost write depends on the byte already there, so outlines and circle spans are arranged to
 * touch each pixel once. Box edges and circle spans go through ZtDrawHVLine, which clips them. The
 * window, flags and table must be set up in ztDisplay before a call.
 */
#include "library/general/draw.h"

#include "library/dos/display.h"

#include <algorithm>

namespace {

// The pixel rule at a pixel known to lie in the work screen.
inline void draw_put(u8* p, u8 colour) {
    const u16 flags = ztDisplay.draw_flags;
    const u8* ghost = ztDisplay.ghost_table_ptr;
    // The first flag wins when both are set. Colour 3 over byte 10 reads entry 778 (3 * 256 + 10)
    // here, and entry 2563 (10 * 256 + 3) in the reverse case.
    if (ghost && (flags & ZT_DRAW_GHOST))
        *p = ghost[colour * 256 + *p];
    else if (ghost && (flags & ZT_DRAW_GHOST_REVERSE))
        *p = ghost[*p * 256 + colour];
    else
        *p = colour;
}

inline u8* at(s32 x, s32 y) {
    // The window is a part of the work screen, so a step down one row is work_width bytes, not
    // window_width. Nothing is checked here; callers clip first.
    return ztDisplay.window_ptr + static_cast<std::ptrdiff_t>(y) * ztDisplay.work_width + x;
}

inline bool in_window(s64 x, s64 y) {
    return x >= 0 && y >= 0 && x < ztDisplay.window_width && y < ztDisplay.window_height;
}

bool window_usable() {
    return ztDisplay.window_ptr && ztDisplay.window_width > 0 && ztDisplay.window_height > 0;
}

// A clipped pixel by the pixel rule.
inline void plot(s64 x, s64 y, u8 colour) {
    if (in_window(x, y)) draw_put(at(static_cast<s32>(x), static_cast<s32>(y)), colour);
}

// One axis of the line clipping: moves the end points of (a1, b1)-(a2, b2) onto 0 .. W of
// the a axis, along the line. False when the line lies wholly outside.
bool clip_axis(s64& a1, s64& b1, s64& a2, s64& b2, s64 W) {
    if (a1 < 0) {
        if (a2 < 0) return false;
        // b moves before a, because the slope needs the old a1. With W = 5, the line (-10, 0)-(10,
        // 20) first becomes (0, 10)-(10, 20), then (0, 10)-(5, 15). The ends lie on different
        // sides of the edge, so the divisor is not zero.
        b1 -= (b1 - b2) * a1 / (a1 - a2);
        a1 = 0;
        if (a2 > W) {
            b2 -= (a2 - W) * (b2 - b1) / a2;
            a2 = W;
        }
    } else if (a1 > W) {
        if (a2 > W) return false;
        b1 -= (b1 - b2) * (a1 - W) / (a1 - a2);
        a1 = W;
        if (a2 < 0) {
            b2 -= (b2 - b1) * a2 / (a2 - W);
            a2 = 0;
        }
    } else {
        if (a2 < 0) {
            b2 -= (b2 - b1) * a2 / (a2 - a1);
            a2 = 0;
        } else if (a2 > W) {
            b2 -= (b2 - b1) * (a2 - W) / (a2 - a1);
            a2 = W;
        }
    }
    return true;
}

// The eight points (cx +- x, cy +- y) and (cx +- y, cy +- x), each pixel once, so that a
// translucent outline changes every pixel of it once.
void plot_octants(s64 cx, s64 cy, s64 x, s64 y, u8 colour) {
    const s64 pts[8][2] = {{x, y}, {-x, y}, {x, -y}, {-x, -y}, {y, x}, {-y, x}, {y, -x}, {-y, -x}};
    for (int i = 0; i < 8; ++i) {
        bool seen = false;
        // Mirrored points coincide on the axes and the diagonal: for x = 0, y = 5 only four of the
        // eight differ.
        for (int j = 0; j < i && !seen; ++j) seen = pts[j][0] == pts[i][0] && pts[j][1] == pts[i][1];
        if (!seen) plot(cx + pts[i][0], cy + pts[i][1], colour);
    }
}

void hv_span(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
    ZtDrawHVLine(x1, y1, x2, y2, colour);
}

} // namespace

int ZtDrawLine(s32 x1_in, s32 y1_in, s32 x2_in, s32 y2_in, u8 colour) {
    if (!window_usable()) return 1;
    s64 x1 = x1_in, y1 = y1_in, x2 = x2_in, y2 = y2_in;
    const s64 W = ztDisplay.window_width - 1, H = ztDisplay.window_height - 1;
    if (!clip_axis(x1, y1, x2, y2, W)) return 1;
    // The same routine clips y with the axes swapped. It must work on the ends the x pass has
    // already moved.
    if (!clip_axis(y1, x1, y2, x2, H)) return 1;
    // Both ends now lie on the line inside the window; a line that only passed by a corner
    // can still be left outside, and draws nothing.
    if (!in_window(x1, y1) || !in_window(x2, y2)) return 1;
    const s64 dx = 2 * (x2 > x1 ? x2 - x1 : x1 - x2), dy = 2 * (y2 > y1 ? y2 - y1 : y1 - y2);
    const s64 sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    s64 x = x1, y = y1;
    if (dy < dx) {
        // The doubled lengths keep the half-step error in whole numbers. From (0, 0) to (4, 2), dx
        // is 8, dy is 4 and e starts at 0, giving (0,0), (1,1), (2,1), (3,2), (4,2). The end test
        // follows the write, so both ends are drawn.
        s64 e = dy - (dx >> 1);
        for (;;) {
            draw_put(at(static_cast<s32>(x), static_cast<s32>(y)), colour);
            if (x == x2) break;
            if (e >= 0) {
                y += sy;
                e -= dx;
            }
            x += sx;
            e += dy;
        }
    } else {
        // Steep and 45-degree lines step along y. A single point also comes here and is drawn
        // once, as y equals y2 at the start.
        s64 e = dx - (dy >> 1);
        for (;;) {
            draw_put(at(static_cast<s32>(x), static_cast<s32>(y)), colour);
            if (y == y2) break;
            if (e >= 0) {
                x += sx;
                e -= dy;
            }
            y += sy;
            e += dx;
        }
    }
    return 1;
}

int ZtDrawHVLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
    if (!window_usable()) return 1;
    const s32 W = ztDisplay.window_width - 1, H = ztDisplay.window_height - 1;
    s32 xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
    // This must come before the clamping: a horizontal line at y = -3 would otherwise have ya
    // raised to 0 and appear on the top row.
    if (xb < 0 || xa > W || yb < 0 || ya > H) return 1;
    xa = std::max(xa, 0);
    xb = std::min(xb, W);
    ya = std::max(ya, 0);
    yb = std::min(yb, H);
    if (xa == xb) {
        for (s32 y = ya; y <= yb; ++y) draw_put(at(xa, y), colour);
    } else {
        u8* p = at(xa, ya);
        for (s32 x = xa; x <= xb; ++x) draw_put(p++, colour);
    }
    return 1;
}

int ZtDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour) {
    if (!(ztDisplay.draw_flags & ZT_DRAW_OUTLINE)) return ZtDrawBoxClip(x, y, width, height, colour);
    // Only the outline path reports an empty box with -1; the filled path returns 1 for it.
    if (width <= 0 || height <= 0) return -1;
    const s32 right = x + width - 1, bottom = y + height - 1;
    hv_span(x, y, right, y, colour);
    if (height > 1) hv_span(x, bottom, right, bottom, colour);
    if (height > 2) {
        // The sides leave out the corner rows, which the top and bottom edges have drawn, so a
        // ghosted corner is not blended twice. A 4 by 3 box writes 4 + 4 + 1 + 1 = 10 pixels.
        hv_span(x, y + 1, x, bottom - 1, colour);
        if (width > 1) hv_span(right, y + 1, right, bottom - 1, colour);
    }
    return 1;
}

int ZtDrawBoxCoords(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour) {
    const s32 x = std::min(x1, x2), y = std::min(y1, y2);
    // Both corners belong to the box, hence the + 1: (5, 5) and (2, 3) give a box at (2, 3), 4
    // wide and 3 high.
    ZtDrawBox(x, y, std::max(x1, x2) - x + 1, std::max(y1, y2) - y + 1, colour);
    return 1;
}

int ZtDrawBoxClip(s32 x, s32 y, s32 width, s32 height, u8 colour) {
    if (!window_usable()) return 1;
    if (x >= ztDisplay.window_width || y >= ztDisplay.window_height) return 1;
    s64 w = width, h = height, x0 = x, y0 = y;
    if (x0 < 0) {
        // x0 is negative, so this shortens the box by the hidden part: x = -3 with width 10 leaves
        // 7 columns from 0.
        w += x0;
        x0 = 0;
    }
    if (y0 < 0) {
        h += y0;
        y0 = 0;
    }
    w = std::min<s64>(w, ztDisplay.window_width - x0);
    h = std::min<s64>(h, ztDisplay.window_height - y0);
    if (w <= 0 || h <= 0) return 1;
    for (s64 row = 0; row < h; ++row) {
        u8* p = at(static_cast<s32>(x0), static_cast<s32>(y0 + row));
        for (s64 col = 0; col < w; ++col) draw_put(p++, colour);
    }
    return 1;
}

int ZtDrawBoxNoClip(s32 x, s32 y, s32 width, s32 height, u8 colour) {
    if (!ztDisplay.window_ptr || !ztDisplay.work_screen) return 1;
    // Cut to the work screen only: the window is the caller's business here.
    const s64 left = static_cast<s64>(ztDisplay.window_x) + x, top = static_cast<s64>(ztDisplay.window_y) + y;
    // Negative offsets may reach outside the window: window_x 100 and x = -20 start at column 80.
    // A width or height of zero or less leaves the loops empty.
    const s64 x0 = std::max<s64>(left, 0), y0 = std::max<s64>(top, 0);
    const s64 x1 = std::min<s64>(left + width, ztDisplay.work_width);
    const s64 y1 = std::min<s64>(top + height, ztDisplay.work_height);
    for (s64 row = y0; row < y1; ++row) {
        u8* p = ztDisplay.work_screen + row * ztDisplay.work_width + x0;
        for (s64 col = x0; col < x1; ++col) draw_put(p++, colour);
    }
    return 1;
}

void plot_pixel(s32 x, s32 y, u8 colour) {
    if (!ztDisplay.window_ptr || !ztDisplay.work_screen) return;
    const s64 sx = static_cast<s64>(ztDisplay.window_x) + x, sy = static_cast<s64>(ztDisplay.window_y) + y;
    if (sx < 0 || sy < 0 || sx >= ztDisplay.work_width || sy >= ztDisplay.work_height) return;
    *at(x, y) = colour;
}

void plot_pixel_clipped(s32 x, s32 y, u8 colour) {
    if (window_usable()) plot(x, y, colour);
}

int draw_circle(s32 cx, s32 cy, u32 radius, u8 colour) {
    if (!(ztDisplay.draw_flags & ZT_DRAW_OUTLINE)) return draw_filled_circle(cx, cy, radius, colour);
    if (!window_usable()) return 1;
    // Larger radii are drawn as 1,048,576, which bounds the loop and the error term.
    const s64 r = std::min<u32>(radius, 1u << 20);
    if (r <= 1) {
        plot(cx, cy, colour);
        return 1;
    }
    // Walks one eighth of the circle, with d deciding when y drops. Radius 3 gives (0, 3) and (1,
    // 3), then stops at (2, 2), which is plotted after the loop. If x passes y instead, the last
    // pair was already covered by its mirror image.
    s64 x = 0, y = r, d = 3 - 2 * r;
    while (x < y) {
        plot_octants(cx, cy, x, y, colour);
        if (d >= 0) {
            d += 4 * (x - y) + 10;
            --y;
        } else {
            d += 4 * x + 6;
        }
        ++x;
    }
    if (x == y) plot_octants(cx, cy, x, x, colour);
    return 1;
}

int draw_filled_circle(s32 cx, s32 cy, u32 radius, u8 colour) {
    if (!window_usable()) return 1;
    s32 r = static_cast<s32>(std::min<u32>(radius, 1u << 20));
    if (r == 0) {
        plot_pixel_clipped(cx, cy, colour);
        return 1;
    }
    if (r == 1) {
        plot_pixel_clipped(cx, cy, colour);
        plot_pixel_clipped(cx - 1, cy, colour);
        plot_pixel_clipped(cx + 1, cy, colour);
        plot_pixel_clipped(cx, cy - 1, colour);
        plot_pixel_clipped(cx, cy + 1, colour);
        return 1;
    }
    // Spans through ZtDrawHVLine; coordinates far off the window are clipped there.
    hv_span(cx - r, cy, cx + r, cy, colour);
    // This is the outline's 3 - 2 * r after its first step, since the centre row is already drawn
    // and i starts at 1.
    s32 d = 9 - 2 * r;
    s32 i = 1;
    for (; i < r; ++i) {
        hv_span(cx - r, cy - i, cx + r, cy - i, colour);
        hv_span(cx - r, cy + i, cx + r, cy + i, colour);
        if (d < 0) {
            d += 4 * i + 6;
        } else {
            // The rows at distance r are drawn only when r is about to shrink, when their span is
            // widest, so no row is blended twice. For radius 3, rows 1 and 3 get half-widths 3 and
            // 1.
            hv_span(cx - i, cy - r, cx + i, cy - r, colour);
            hv_span(cx - i, cy + r, cx + i, cy + r, colour);
            d += 4 * (i - r) + 10;
            --r;
        }
    }
    // The diagonal rows remain when i meets r; for radius 3 these are the rows at distance 2, with
    // half-width 2.
    if (r == i) {
        hv_span(cx - r, cy - i, cx + r, cy - i, colour);
        hv_span(cx - r, cy + i, cx + r, cy + i, colour);
    }
    return 1;
}
