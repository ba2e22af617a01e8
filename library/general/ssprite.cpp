/*
 * Stretches run-length sprites by looking up each source column and line in a table of destination
 * spans. A table must be filled for the wanted position and size before its drawer runs, and it
 * stays in force until it is filled again, so one set can serve several sprites laid out on its
 * grid. The drawers choose a pixel rule from the draw flags or table pointers and pass it as a
 * template argument to one shared walk over the sprite's data. The calls that take a target size
 * do both steps through the first set, overwriting what a caller had prepared there.
 */
#include "library/general/ssprite.h"

#include "library/general/sprite.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

ZkScalingData ztSpriteScalingData;
ZkScalingData sprite_scaling_data2;
const u8* ztSpriteReMapPtr = nullptr;
const u8* ztSpriteTintTables = nullptr;

namespace {

// One axis of a set: `count` source pixels at `position` stretched over `target`
// destination pixels, clipped to 0 .. limit.
void build_axis(ZkScalingSpan* spans, s32 position, s32 count, s32 target, s32 limit) {
    // Clearing the whole table first leaves the entries past `count` empty, so columns set earlier
    // for a wider sprite draw nothing.
    for (int i = 0; i < 256; ++i) spans[i] = {0, 0};
    if (count <= 0) return;
    const s64 n = std::min(count, 256);
    // The step is 16.16 fixed point and comes from the full count even above 256, so the 256
    // pixels kept have the right scale. With position 10, count 4 and target 8 the step is 2.0,
    // the first edge is 10 + 1 = 11, and the spans start at 11, 13, 15 and 17, each 2 wide.
    const s64 step = static_cast<s64>(target) * 65536 / count;
    s64 p = static_cast<s64>(position) * 65536 + (step >> 1);
    const s64 lim = std::max(limit, 0);
    s64 start = std::clamp<s64>(p >> 16, 0, lim);
    for (s64 i = 0; i < n; ++i) {
        p += step;
        // Shrinking leaves some pixels an empty span: position 0, count 4 and target 2 give the
        // edges 0, 0, 1, 1, 2, so source pixels 1 and 3 are drawn and 0 and 2 drop out. Each span
        // starts where the one before ended, so neighbours neither overlap nor leave a gap.
        const s64 end = std::clamp<s64>(p >> 16, 0, lim);
        spans[i] = {static_cast<s32>(start), static_cast<s32>(std::max<s64>(end - start, 0))};
        start = end;
    }
}

void build_set(ZkScalingData& set, s32 x, s32 y, s32 sw, s32 sh, s32 tw, s32 th) {
    set.enlarge = (tw > sw || th > sh) ? 1 : 0;
    // Columns are clipped whether or not the sprite reaches an edge: with the half-step
    // rounding an enlarged sprite's last span can end past x + width.
    build_axis(set.columns, x, sw, tw, ztDisplay.window_width);
    build_axis(set.rows, y, sh, th, ztDisplay.window_height);
}

inline const u8* ssprite_skip_line(const u8* p) {
    for (;;) {
        const s8 c = static_cast<s8>(*p++);
        if (c == 0) return p;
        // The pixel bytes have to be jumped over, because a pixel of colour 0 would otherwise be
        // read as the end of the line.
        if (c > 0) p += c;
    }
}

// Copy and Remap depend on the sprite's pixel alone; the other rules also read the screen pixel,
// and draw_through fills its blocks differently for the two groups. Ghost and GhostReverse differ
// in which of the two pixels selects the 256-byte row of the table.
enum class Rule { Copy, Remap, Ghost, GhostReverse, Tint };

template <Rule R> inline void ssprite_put(u8* dst, u8 p, const u8* table) {
    if constexpr (R == Rule::Copy) {
        *dst = p;
    } else if constexpr (R == Rule::Remap) {
        *dst = table[p];
    } else if constexpr (R == Rule::Ghost) {
        *dst = table[p * 256u + *dst];
    } else if constexpr (R == Rule::GhostReverse) {
        *dst = table[*dst * 256u + p];
    } else {
        if (p < kZtTintTables) *dst = table[p * 256u + *dst];
    }
}

// Walks the sprite's lines through the set. Each source pixel is written as the block of its
// column span by its row span (both cut to the window as it is now). Copying rules write the
// block's first row and copy each literal run's columns to the other rows; the rules that
// read the screen go through every destination pixel against its own screen pixel.
template <Rule R>
void draw_through(const ZkScalingData& set, s32 c0, s32 r0, const ZkSprite* sprite, const u8* table) {
    const u8* p = ZtSpriteData(sprite);
    const DisplayRecord& d = ztDisplay;
    if (!p || !d.work_screen) return;
    const s32 w = sprite->width;
    const s32 h = sprite->height;
    const bool mirror = (d.draw_flags & ZT_DRAW_MIRROR) != 0;
    const bool flip = (d.draw_flags & ZT_DRAW_FLIP) != 0;
    const s32 ww = d.window_width;
    const s32 wh = d.window_height;
    const std::ptrdiff_t stride = d.work_width;
    u8* const window = d.work_screen + static_cast<std::ptrdiff_t>(d.window_y) * stride + d.window_x;

    // The clipped destination span of sprite column j, as [from, to).
    auto column_span = [&](s32 j, s32& from, s32& to) {
        // Mirroring exchanges table entries, not pixels: in a sprite 5 wide, column 0 takes entry
        // c0 + 4. An entry outside 0..255 gives an empty span instead of a read past the table.
        const s32 e = c0 + (mirror ? w - 1 - j : j);
        if (j < 0 || j >= w || e < 0 || e > 255) {
            from = to = 0;
            return;
        }
        const ZkScalingSpan& s = set.columns[e];
        from = std::max(s.start, 0);
        to = std::min(s.start + s.size, ww);
    };

    for (s32 i = 0; i < h; ++i) {
        const s32 e = r0 + (flip ? h - 1 - i : i);
        s32 top = 0, bottom = 0;
        if (e >= 0 && e <= 255) {
            const ZkScalingSpan& s = set.rows[e];
            top = std::max(s.start, 0);
            bottom = std::min(s.start + s.size, wh);
        }
        // A line with no visible rows must still be read to its end, since lines vary in length
        // and the next one can only be found that way.
        if (top >= bottom) {
            p = ssprite_skip_line(p);
            continue;
        }
        u8* first_row = window + static_cast<std::ptrdiff_t>(top) * stride;
        s32 j = 0;
        for (;;) {
            const s8 c = static_cast<s8>(*p++);
            if (c == 0) break;
            if (c < 0) {
                // c is negative here, so this moves j to the right. The cap stops a long chain of
                // skips from overflowing j; columns at or beyond the width draw nothing anyway.
                j = std::min(j - c, 0x10000);
                continue;
            }
            // Starts as an empty interval. Both ends are tracked because a mirrored run arrives
            // from right to left. Copying run by run, not line by line, keeps the background seen
            // through transparent pixels in the first row from being copied downwards.
            s32 run_from = ww, run_to = 0;
            for (s32 k = 0; k < c; ++k, ++j) {
                s32 from, to;
                column_span(j, from, to);
                if (from >= to) continue;
                const u8 pixel = p[k];
                if constexpr (R == Rule::Copy || R == Rule::Remap) {
                    for (s32 col = from; col < to; ++col) ssprite_put<R>(first_row + col, pixel, table);
                    run_from = std::min(run_from, from);
                    run_to = std::max(run_to, to);
                } else {
                    // Each row has its own background under the block, so the first row's result
                    // cannot be copied to the others.
                    for (s32 row = top; row < bottom; ++row) {
                        u8* line = window + static_cast<std::ptrdiff_t>(row) * stride;
                        for (s32 col = from; col < to; ++col) ssprite_put<R>(line + col, pixel, table);
                    }
                }
            }
            if constexpr (R == Rule::Copy || R == Rule::Remap) {
                if (run_from < run_to) {
                    for (s32 row = top + 1; row < bottom; ++row)
                        std::memcpy(window + static_cast<std::ptrdiff_t>(row) * stride + run_from,
                                    first_row + run_from, static_cast<size_t>(run_to - run_from));
                }
            }
            p += c;
        }
    }
}

} // namespace

void ZtSpriteSetScalingData(s32 x, s32 y, s32 sprite_width, s32 sprite_height, s32 width, s32 height) {
    build_set(ztSpriteScalingData, x, y, sprite_width, sprite_height, width, height);
}

void sprite_set_scaling_data2(s32 x, s32 y, s32 sprite_width, s32 sprite_height, s32 width, s32 height) {
    build_set(sprite_scaling_data2, x, y, sprite_width, sprite_height, width, height);
}

int ZtSpriteDrawUsingScalingData(s32 first_column, s32 first_row, const ZkSprite* sprite) {
    const u16 flags = ztDisplay.draw_flags;
    const u8* ghost = ztDisplay.ghost_table_ptr;
    const ZkScalingData& set = ztSpriteScalingData;
    // Remapping wins over both translucent flags, even when its table is null and the pixels are
    // drawn as they are.
    if (flags & ZT_DRAW_REMAP) {
        if (ztSpriteReMapPtr)
            draw_through<Rule::Remap>(set, first_column, first_row, sprite, ztSpriteReMapPtr);
        else
            draw_through<Rule::Copy>(set, first_column, first_row, sprite, nullptr);
    } else if (ghost && (flags & ZT_DRAW_GHOST)) {
        draw_through<Rule::Ghost>(set, first_column, first_row, sprite, ghost);
    } else if (ghost && (flags & ZT_DRAW_GHOST_REVERSE)) {
        draw_through<Rule::GhostReverse>(set, first_column, first_row, sprite, ghost);
    } else {
        draw_through<Rule::Copy>(set, first_column, first_row, sprite, nullptr);
    }
    return 1;
}

int sprite_draw_using_scaling_data2(s32 first_column, s32 first_row, const ZkSprite* sprite) {
    if (ztSpriteTintTables)
        draw_through<Rule::Tint>(sprite_scaling_data2, first_column, first_row, sprite, ztSpriteTintTables);
    return 1;
}

int ZtSpriteDrawScaled(s32 x, s32 y, const ZkSprite* sprite, s32 width, s32 height) {
    if (!sprite || width <= 0 || height <= 0) return 1;
    // The table is chosen before the draw because the drawer reads the global pointer. A fade_step
    // of 70 gives 70 & 63 = 6, hence offset 1536. Without the flag the pointer keeps its earlier
    // value.
    if (ztDisplay.draw_flags & ZT_DRAW_REMAP)
        ztSpriteReMapPtr =
            ztDisplay.fade_table ? ztDisplay.fade_table + (ztDisplay.fade_step & 63) * 256 : nullptr;
    ZtSpriteSetScalingData(x, y, sprite->width, sprite->height, width, height);
    return ZtSpriteDrawUsingScalingData(0, 0, sprite);
}

int ZtSpriteDrawFadedScaled(s32 x, s32 y, const ZkSprite* sprite, const u8* table, s32 width, s32 height) {
    if (!sprite || width <= 0 || height <= 0) return 1;
    const u16 flags = ztDisplay.draw_flags;
    // The pointer still refers to the caller's table after the return, whereas the draw flags are
    // put back. Forcing the remap flag also switches translucency off for this sprite.
    ztSpriteReMapPtr = table;
    ztDisplay.draw_flags = static_cast<u16>(flags | ZT_DRAW_REMAP);
    ZtSpriteSetScalingData(x, y, sprite->width, sprite->height, width, height);
    ZtSpriteDrawUsingScalingData(0, 0, sprite);
    ztDisplay.draw_flags = flags;
    return 1;
}
