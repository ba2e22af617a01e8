// The tile drawer of the quarter-turn view, the clipped line and the sprite masks that
// shadows are drawn with.
#include "game/core/setup.h"
#include "game/render/poly.h"

#include <algorithm>
#include <cstdlib>

TileTarget tile_target = {nullptr, 0, 0, 0};

void tile_set_target(u8* screen, s32 width, s32 height, s32 pitch) {
    tile_target = {screen, width, height, pitch};
}

// Pixel (i, j) shows block texel (p, q) with p = i x 32 / W (31 - that when mirrored) and
// q = j x 32 / H ((32 - 32 / H) - that when mirrored), the axes swapped by transpose. The
// light is S00 + (i xg + j yg + i j cr) / 65536, carried along a row with 8 fraction bits
// from the row's exact start; rows and columns off the target are dropped as if drawn.
void tile_draw(const TileDrawRequest* request) {
    const TileDrawRequest& t = *request;
    const s32 w = t.width_selector ? 32 : 16;
    const s32 h = t.height_selector == 0 ? 8 : t.height_selector == 1 ? 16 : 32;
    const s32 sx = 32 / w, sy = 32 / h;
    const s32 s00 = t.shade_top_left, s10 = t.shade_top_right, s01 = t.shade_bottom_left,
              s11 = t.shade_bottom_right;
    const s32 xg = (s10 - s00) * (65536 / w);
    const s32 yg = (s01 - s00) * (65536 / h);
    const s32 cr = (s11 + s00 - s10 - s01) * (65536 / (w * h));

    const s32 i0 = std::max(0, -t.x), i1 = std::min(w, tile_target.width - t.x);
    const s32 j0 = std::max(0, -t.y), j1 = std::min(h, tile_target.height - t.y);
    if (i0 >= i1 || j0 >= j1) return;
    for (s32 j = j0; j < j1; ++j) {
        u8* out = tile_target.screen + s64(t.y + j) * tile_target.pitch + t.x;
        const s32 q = t.mirror_b ? (32 - sy) - j * sy : j * sy;
        const s32 start = s32(u32(s00) * 65536u + u32(i0) * u32(xg) + u32(j) * u32(yg + i0 * cr));
        const s32 step16 = xg + j * cr;
        u32 level = u32(start >> 8);
        const u32 step = u32((step16 >> 8) + (step16 < 0 ? 1 : 0));
        for (s32 i = i0; i < i1; ++i) {
            const s32 p = t.mirror_a ? 31 - i * sx : i * sx;
            const u8 texel = t.transpose ? t.texels[p * 256 + q] : t.texels[q * 256 + p];
            out[i] = fade_table[((level >> 8) & 0xff) << 8 | texel];
            level += step;
        }
    }
}

namespace {

// Clips the segment to 0..right, 0..bottom by moving each end point outside to the border
// it crosses; false when nothing of it is inside.
bool clip_line(s32& x1, s32& y1, s32& x2, s32& y2, s32 right, s32 bottom) {
    auto code = [&](s32 x, s32 y) {
        return (x < 0 ? 1 : 0) | (x > right ? 2 : 0) | (y < 0 ? 4 : 0) | (y > bottom ? 8 : 0);
    };
    for (int round = 0; round < 8; ++round) {
        const int c1 = code(x1, y1), c2 = code(x2, y2);
        if ((c1 | c2) == 0) return true;
        if (c1 & c2) return false;
        const int c = c1 ? c1 : c2;
        s32 x, y;
        if (c & 4) {
            x = x1 + (x2 - x1) * (0 - y1) / (y2 - y1);
            y = 0;
        } else if (c & 8) {
            x = x1 + (x2 - x1) * (bottom - y1) / (y2 - y1);
            y = bottom;
        } else if (c & 1) {
            y = y1 + (y2 - y1) * (0 - x1) / (x2 - x1);
            x = 0;
        } else {
            y = y1 + (y2 - y1) * (right - x1) / (x2 - x1);
            x = right;
        }
        if (c == c1) {
            x1 = x;
            y1 = y;
        } else {
            x2 = x;
            y2 = y;
        }
    }
    return false;
}

} // namespace

void poly_draw_line(const PolyPoint* from, const PolyPoint* to) {
    s32 x1 = s16(from->x), y1 = s16(from->y), x2 = s16(to->x), y2 = s16(to->y);
    const s32 right = poly_target.width - 1, bottom = poly_target.height - 1;
    if (right < 0 || bottom < 0 || !clip_line(x1, y1, x2, y2, right, bottom)) return;
    u8* const screen = poly_target.screen;
    const s32 pitch = poly_target.pitch;
    const u8 colour = poly_colour;
    if (y1 == y2) {
        std::fill(screen + s64(y1) * pitch + std::min(x1, x2),
                  screen + s64(y1) * pitch + std::max(x1, x2) + 1, colour);
        return;
    }
    if (x1 == x2) {
        for (s32 y = std::min(y1, y2); y <= std::max(y1, y2); ++y) screen[s64(y) * pitch + x1] = colour;
        return;
    }
    const s32 dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const s32 step_x = x2 > x1 ? 1 : -1, step_y = y2 > y1 ? 1 : -1;
    s32 x = x1, y = y1;
    if (dx >= dy) {
        s32 error = dx / 2;
        for (s32 n = 0; n <= dx; ++n, x += step_x) {
            screen[s64(y) * pitch + x] = colour;
            error -= dy;
            if (error < 0) {
                y += step_y;
                error += dx;
            }
        }
    } else {
        s32 error = dy / 2;
        for (s32 n = 0; n <= dy; ++n, y += step_y) {
            screen[s64(y) * pitch + x] = colour;
            error -= dx;
            if (error < 0) {
                x += step_x;
                error += dy;
            }
        }
    }
}

namespace {

template <int Direction> void make_mask(const u8* data, u8* mask, s32 rows, s32 pitch) {
    u8* row = mask;
    for (s32 r = 0; r < rows; ++r, row += pitch) {
        u8* at = row;
        for (;;) {
            const s8 code = s8(*data++);
            if (code == 0) break;
            if (code < 0) {
                at += Direction * -code;
                continue;
            }
            for (s32 i = 0; i < code; ++i) at[Direction * i] = 255;
            at += Direction * code;
            data += code;
        }
    }
}

} // namespace

void sprite_make_mask(const u8* data, u8* mask, s32 rows, s32 pitch) {
    make_mask<1>(data, mask, rows, pitch);
}

void sprite_make_mask_mirrored(const u8* data, u8* mask, s32 rows, s32 pitch) {
    make_mask<-1>(data, mask, rows, pitch);
}
