// Eye lenses of the possession view.
#include "game/render/eyelens.h"

#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/frontend.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Changes the picture seen through a lens by warping it, splitting it into facets, shading it with
// a moving pattern or swapping the palette. eyelens_set_lens builds the data for one kind in the
// shared lens_data buffer, and eyelens_apply later reads that buffer according to
// game.current_lens, so the buffers must be allocated first and the kind must match the contents.
// Palette kinds act on the local player alone and never go through eyelens_apply. Freeing the
// buffers also clears the kinds and the availability flag, which turns later lens requests into
// no-ops until an allocation succeeds.
u8* lens_data = nullptr;   // the lens data buffer
u32 lens_data_size = 0;    // its bytes
u8* lens_source = nullptr; // the 320 x 200 source buffer of screen mode 1
// Scroll offsets that carry over from one drawn picture to the next, plus a pointer into
// lens_data, so this state is usable only while that buffer lives.
LensPattern lens_pattern_state{};

bool lenses_available() {
    return game.state_flags & GSF_LENSES_AVAILABLE;
}
void set_lenses_available(bool on) {
    game.state_flags = on ? u8(game.state_flags | GSF_LENSES_AVAILABLE) : u8(game.state_flags & ~GSF_LENSES_AVAILABLE);
}
// prepared_lens says what was last set up, current_lens what is drawn. Setting both together keeps
// the drawing code from reading the buffer as the wrong layout.
void set_lens_kinds(u8 kind) {
    game.prepared_lens = kind;
    game.current_lens = kind;
}

// The lens picture in pixels: the game screen's 640 x 400 units.
s32 lens_pixels_wide() {
    // A pixel scale of 2 gives 320 here and 200 for the height, the dimensions of the mode 1
    // source buffer.
    return 640 / screen_pixel_scale();
}
s32 lens_pixels_high() {
    return 400 / screen_pixel_scale();
}

bool pattern_kind(s32 kind) {
    return kind >= EYE_LENS_PATTERN_FIRST && kind <= EYE_LENS_PATTERN_BRIGHT;
}

// Loads a shade pattern into the data buffer; a missing file leaves the buffer as it was.
void lens_pattern_load(s32 number, s32 shade_row) {
    char name[32];
    std::snprintf(name, sizeof name, "data\\frac%02d.dat", int(number));
    ZtFileLoadAt(name, lens_data, lens_data_size);
    // Starting at a later shade row shifts the whole range: with shade_row 4 the table begins 1024
    // bytes in, so shades 0 to 32 read rows 4 to 36.
    lens_pattern_init(&lens_pattern_state, lens_data, fade_table + shade_row * 256, ghost_table);
}

// Puts the tinted palette on screen and holds it there.
void lens_palette_hold(u32 palette) {
    Player* local = player_get(my_player_number);
    local->palette_hold = palette;
    if (local->palette != palette) player_set_palette(local, palette);
    local->palette = palette;
}

} // namespace

// ---- Buffers and lens choice --------------------------------------------------------------

void eyelens_free_buffers() {
    if (lens_data) ZtMemoryFree(lens_data);
    if (lens_source) ZtMemoryFree(lens_source);
    lens_data = lens_source = nullptr;
    lens_data_size = 0;
    // The prepared data is gone with the buffer. If the kind stayed set, choosing the same lens
    // after a new allocation would skip the build and draw from unfilled memory.
    set_lens_kinds(0);
    set_lenses_available(false);
}

void eyelens_alloc_buffers() {
    if (lens_data || lens_source) {
        report_error("eyelens", __LINE__, "EyeLens Memory already allocated");
        eyelens_free_buffers();
    }
    if (memory_class < 16) {
        set_lenses_available(false);
        return;
    }
    bool obtained = false;
    switch (ztDisplay.screen_mode) {
        case 1:
            lens_data = static_cast<u8*>(ZtMemoryAlloc(EYE_LENS_DATA_SIZE_LOW));
            if (lens_data) {
                lens_source = static_cast<u8*>(ZtMemoryAlloc(EYE_LENS_SOURCE_SIZE_LOW));
                // Mode 1 needs both buffers, so a failed second allocation gives the first one
                // back and leaves both pointers null.
                if (!lens_source) {
                    ZtMemoryFree(lens_data);
                    lens_data = nullptr;
                }
            }
            lens_data_size = lens_data ? EYE_LENS_DATA_SIZE_LOW : 0;
            obtained = lens_data && lens_source;
            break;
        // These modes allocate only the data buffer, because eyelens_source_buffer hands out
        // back_screen_block as their source picture.
        case 10:
        case 13:
            lens_data = static_cast<u8*>(ZtMemoryAlloc(EYE_LENS_DATA_SIZE_HIGH));
            lens_data_size = lens_data ? EYE_LENS_DATA_SIZE_HIGH : 0;
            obtained = lens_data != nullptr;
            break;
        default: report_error("eyelens", __LINE__, "Unsupported screen mode"); break;
    }
    set_lenses_available(obtained);
}

void eyelens_set_lens(s32 kind) {
    if (!lenses_available()) return;
    // Leaving a palette lens releases the hold and restores the main palette. prepared_lens is
    // cleared too, so that choosing the same palette lens again puts its palette back instead of
    // taking the shortcut below.
    if (game.current_lens == EYE_LENS_DOG_PALETTE || game.current_lens == EYE_LENS_VAMPIRE_PALETTE) {
        Player* local = player_get(my_player_number);
        local->palette_hold = 0;
        game.prepared_lens = 0;
        player_set_palette(local, PLAYER_PALETTE_MAIN);
    }
    if (kind == EYE_LENS_NONE) {
        set_lens_kinds(0);
        return;
    }
    // The data for this kind is already set up, so nothing is rebuilt, and a shade pattern keeps
    // its scroll offsets instead of jumping back to the start.
    if (kind == game.prepared_lens) {
        game.current_lens = u8(kind);
        return;
    }
    const s32 width = lens_pixels_wide(), height = lens_pixels_high();
    if (kind == EYE_LENS_RIPPLE || kind == EYE_LENS_FISH_EYE) {
        // The map takes four bytes per pixel: 640 x 400 needs 1,024,000 bytes and 320 x 200 needs
        // 256,000. A buffer that is too small ends with no lens rather than a write past its end.
        if (u64(width) * u64(height) * sizeof(s32) > lens_data_size) {
            set_lens_kinds(0);
            return;
        }
        lens_displacement_build(reinterpret_cast<s32*>(lens_data), width, height, width, kind);
    } else if (kind == EYE_LENS_COMPOUND) {
        // The facet data is one record per picture row, so its size depends on the height and not
        // on the width.
        if (u64(height) * sizeof(HexLensRow) > lens_data_size) {
            set_lens_kinds(0);
            return;
        }
        hex_lens_build(reinterpret_cast<HexLensRow*>(lens_data), width, height);
    } else if (kind >= EYE_LENS_PATTERN_FIRST && kind <= EYE_LENS_PATTERN_LAST) {
        // The first pattern kind loads file number 0 and the following kinds count up from there.
        lens_pattern_load(kind - EYE_LENS_PATTERN_FIRST, 0);
    } else if (kind == EYE_LENS_PATTERN_BRIGHT) {
        lens_pattern_load(8, 4);
    } else if (kind == EYE_LENS_DOG_PALETTE) {
        lens_palette_hold(PLAYER_PALETTE_DOG);
    } else if (kind == EYE_LENS_VAMPIRE_PALETTE) {
        lens_palette_hold(PLAYER_PALETTE_VAMPIRE);
    } else {
        report_error("eyelens", __LINE__, "Invalid lens effect");
        set_lens_kinds(0);
        return;
    }
    // Reached only after a successful setup; the failing branches above return with both kinds at
    // 0.
    set_lens_kinds(u8(kind));
}

void eyelens_reinit(s32 kind) {
    // A palette lens gives its palette back before the kinds are forgotten.
    if (lenses_available()) eyelens_set_lens(0);
    if (lens_data || lens_source) eyelens_free_buffers();
    eyelens_alloc_buffers();
    // The free call above is skipped when there were no buffers, so the kinds are cleared here as
    // well. Otherwise the requested kind could count as prepared and never be built in the new
    // buffer.
    set_lens_kinds(0);
    if (lenses_available() && kind != 0) eyelens_set_lens(kind);
}

// ---- Drawing ------------------------------------------------------------------------------

bool eyelens_distorts() {
    // True when the picture must pass through eyelens_apply. The two palette kinds are left out
    // because they change colours without touching pixels.
    const u8 kind = game.current_lens;
    return lenses_available() && kind != 0 && lens_data && kind != EYE_LENS_DOG_PALETTE &&
           kind != EYE_LENS_VAMPIRE_PALETTE;
}

u8* eyelens_source_buffer() {
    switch (ztDisplay.screen_mode) {
        case 1: return lens_source;
        case 10:
        case 13: return back_screen_block;
        default: return nullptr;
    }
}

s32 eyelens_width() {
    return lens_pixels_wide();
}
s32 eyelens_height() {
    return lens_pixels_high();
}

// Returns 1 when a lens was drawn and 0 when nothing was written, so the caller can tell whether
// the destination holds a picture.
s32 eyelens_apply(u8* destination, s32 destination_line_width, const u8* source) {
    if (!destination || !source || !lens_data) return 0;
    // Only the height is clipped to the work area. The prepared data is laid out by full width, so
    // dropping bottom rows leaves the indexing of the remaining ones correct.
    const s32 width = lens_pixels_wide(), height = std::min(lens_pixels_high(), ztDisplay.work_height);
    const u8 kind = game.current_lens;
    if (kind == EYE_LENS_RIPPLE || kind == EYE_LENS_FISH_EYE) {
        lens_displacement_apply(destination, source, reinterpret_cast<const s32*>(lens_data), width, height,
                                destination_line_width);
    } else if (kind == EYE_LENS_COMPOUND) {
        hex_lens_apply(reinterpret_cast<const HexLensRow*>(lens_data), source, destination, width, height,
                       destination_line_width, 1);
    } else if (pattern_kind(kind)) {
        lens_pattern_apply(&lens_pattern_state, destination, destination_line_width, source, width, width, height);
        // Advancing after each draw ties the pattern's speed to the number of pictures drawn, not
        // to elapsed time.
        lens_pattern_advance(&lens_pattern_state);
    } else {
        report_error("eyelens", __LINE__, "Invalid lens mode");
        return 0;
    }
    return 1;
}

// ---- Displacement maps --------------------------------------------------------------------

void lens_displacement_build(s32* map, s32 width, s32 height, s32 line_width, s32 kind) {
    if (!map || width <= 0 || height <= 0) return;
    const double w = width, h = height;
    // Distance from the centre to a corner, with a depth of 128 added (16384 is 128 squared). For
    // 640 x 400 it is about 398.5.
    const double l = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2) + 16384.0);
    for (s32 row = 0; row < height; ++row) {
        const double y = row - height / 2;
        for (s32 column = 0; column < width; ++column) {
            const double x = column - width / 2;
            double sx, sy;
            if (kind == EYE_LENS_RIPPLE) {
                // Each axis is shifted by up to 5 pixels on a sine of the other axis, so straight
                // lines come out wavy in both directions.
                sx = x + 5.0 * std::sin(10.0 * y / w) + width / 2;
                sy = y + 5.0 * std::sin(10.0 * x / h) + height / 2;
            } else {
                // The scale d / l grows outwards. At 640 x 400 it is 128 / 398.5, about 0.32, in
                // the centre, which enlarges the picture roughly three times there, and reaches 1
                // at the top left corner, which maps to itself.
                const double d = std::sqrt(16384.0 + x * x + y * y);
                sx = width / 2 + d * x / l;
                sy = height / 2 + d * y / l;
            }
            // Points that land outside are pulled to the nearest edge pixel, so every stored index
            // lies inside the source picture.
            const s32 ix = std::clamp(s32(std::trunc(sx)), 0, width - 1);
            const s32 iy = std::clamp(s32(std::trunc(sy)), 0, height - 1);
            map[row * line_width + column] = ix + width * iy;
        }
    }
}

// Source and destination must be separate pictures, since an entry may point at a pixel that an
// earlier step would already have overwritten.
void lens_displacement_apply(u8* destination, const u8* source, const s32* map, s32 width, s32 height,
                             s32 destination_line_width) {
    if (!destination || !source || !map) return;
    const s32 pixels = width * height;
    for (s32 row = 0; row < height; ++row) {
        u8* out = destination + s64(row) * destination_line_width;
        const s32* entries = map + row * width;
        for (s32 column = 0; column < width; ++column) {
            const s32 at = entries[column];
            // Entries may lie beyond the picture when the height was clipped after the map was
            // built. With 640 x 300 drawn, pixels is 192000, so an entry of 224000 (row 350) gives
            // colour 0.
            out[column] = at >= 0 && at < pixels ? source[at] : 0;
        }
    }
}

// ---- Compound eye -------------------------------------------------------------------------

void hex_lens_insert_span(HexLensRow* row, s32 start, s32 end, s32 width, s8 shift_x, s8 shift_y) {
    // A facet cut by the left edge begins at 0. One wholly to the left, such as -20 to -3, then
    // has its start past its end and is dropped.
    if (start < 0) start = 0;
    if (start >= width || start >= end) return;
    u32 count = std::min<u32>(row->span_count, HEX_LENS_ROW_SPANS);
    u32 at = 0;
    while (at < count && row->start[at] < start) ++at;
    // Two facets with the same start cannot both show, so the later one replaces the shifts. This
    // happens at start 0, where cut facets meet.
    if (at < count && row->start[at] == start) {
        row->shift_x[at] = shift_x;
        row->shift_y[at] = shift_y;
        return;
    }
    // The record holds 26 spans: a further facet on a full row is not kept.
    if (count >= u32(HEX_LENS_ROW_SPANS)) return;
    // Moving from the last entry down avoids overwriting entries not yet moved. Inserting 60 into
    // 0, 40, 90 moves 90 to slot 3 and puts 60 in slot 2.
    for (u32 i = count; i > at; --i) {
        row->start[i] = row->start[i - 1];
        row->shift_x[i] = row->shift_x[i - 1];
        row->shift_y[i] = row->shift_y[i - 1];
    }
    row->start[at] = u16(start);
    row->shift_x[at] = shift_x;
    row->shift_y[at] = shift_y;
    row->span_count = count + 1;
}

void hex_lens_build(HexLensRow* rows, s32 width, s32 height) {
    if (!rows || width <= 0 || height <= 0) return;
    // The buffer may still hold another lens's data, and inserting trusts span_count, so the
    // counts are cleared before any facet is added.
    for (s32 r = 0; r < height; ++r) rows[r].span_count = 0;
    const double big = std::max(width, height);
    const double m = big * 250.0 * 0.00001;
    static const s32 kCorners[6][2] = {{-35, 30}, {-15, 0}, {15, 0}, {35, 30}, {15, 60}, {-15, 60}};
    for (s32 j = -12; j <= 12; ++j)
        for (s32 k = -12; k <= 12; ++k) {
            // Cells lie 50 apart across and 60 down, with odd columns lowered by 30 to form a
            // honeycomb. Neighbours share corners: (35, 30) of cell 0 is also the top left corner
            // of cell 1.
            const s32 cx = 50 * k, cy = 60 * j + ((k % 2 != 0) ? 30 : 0);
            s32 px[6], py[6];
            for (s32 c = 0; c < 6; ++c) {
                const double x = cx + kCorners[c][0], y = cy + kCorners[c][1];
                // Shrinks the cells towards the rim. At distance 400 the factor is 0.5, so with
                // big at 640 and m at 1.6 the point (400, 0) lands 320 pixels right of the centre.
                const double t = 1.0 / (0.0025 * std::sqrt(x * x + y * y) + 1.0);
                px[c] = width / 2 + s32(std::trunc(x * t * m));
                py[c] = height / 2 + s32(std::trunc(y * t * m));
            }
            // Facets read from nearer the centre, further back the further out they are. With big
            // at 640 a step is 11.2 pixels, so k = 3 gives -33 and j = 2 gives -22, both cut
            // towards zero.
            const s8 shift_x = s8(s32(std::trunc(big * 1750.0 * 0.00001 * -k)));
            const s8 shift_y = s8(s32(std::trunc(big * 1750.0 * 0.00001 * -j)));
            // The convex hexagon row by row: each edge gives its x on the rows it crosses
            // (16.16 steps from its upper end); the row's span runs from the least to the most.
            s32 top = py[0], bottom = py[0];
            for (s32 c = 1; c < 6; ++c) top = std::min(top, py[c]), bottom = std::max(bottom, py[c]);
            for (s32 y = std::max(top, 0); y < std::min(bottom, height); ++y) {
                s32 left = 1 << 30, right = -(1 << 30);
                for (s32 c = 0; c < 6; ++c) {
                    s32 x0 = px[c], y0 = py[c], x1 = px[(c + 1) % 6], y1 = py[(c + 1) % 6];
                    // A level edge would divide by zero below, and the edges that meet its ends
                    // already supply its x values.
                    if (y0 == y1) continue;
                    if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
                    // The upper end counts and the lower does not, so a corner joining two edges
                    // on one side is taken once.
                    if (y < y0 || y >= y1) continue;
                    // For an edge from (10, 0) to (20, 4) the slope is 163840, or 2.5 in 16.16, so
                    // row 1 gives x = 12 and row 2 gives 15. The 64-bit step keeps the shift from
                    // overflowing.
                    const s32 slope = s32((s64(x1 - x0) << 16) / (y1 - y0));
                    const s32 x = s32(((s64(x0) << 16) + s64(slope) * (y - y0)) >> 16);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                if (left <= right) hex_lens_insert_span(&rows[y], left, right, width, shift_x, shift_y);
            }
        }
}

void hex_lens_apply(const HexLensRow* rows, const u8* source, u8* destination, s32 width, s32 height,
                    s32 destination_line_width, s32 first_row) {
    if (!rows || !source || !destination) return;
    // Rows above first_row, and rows without spans, keep whatever the destination held.
    for (s32 row = std::max(first_row, 0); row < height; ++row) {
        const HexLensRow& record = rows[row];
        const u32 count = std::min<u32>(record.span_count, HEX_LENS_ROW_SPANS);
        u8* out = destination + s64(row) * destination_line_width;
        for (u32 i = 0; i < count; ++i) {
            const s32 start = record.start[i];
            // The next span's start ends this one, and the last span runs to the right edge, so
            // gaps between facets are filled by the facet on their left.
            const s32 end = i + 1 < count ? record.start[i + 1] : width;
            // The source picture is read only inside itself.
            const s32 from_row = std::clamp(row + record.shift_y[i], 0, height - 1);
            s32 from = start + record.shift_x[i], at = start, length = std::min(end, width) - start;
            // Pixels that would come from left of the source are skipped, not filled. Start 10,
            // shift -33 and next start 60 give from = -23, so 27 pixels are copied to column 33
            // onwards and columns 10 to 32 stay as they were.
            if (from < 0) at -= from, length += from, from = 0;
            length = std::min(length, width - from);
            if (length > 0) std::memmove(out + at, source + s64(from_row) * width + from, size_t(length));
        }
    }
}

// ---- Shade patterns -----------------------------------------------------------------------

void lens_pattern_init(LensPattern* record, const u8* pattern, const u8* shade_table, const u8* ghost) {
    record->pattern = pattern;
    record->shade_table = shade_table;
    record->ghost_table = ghost;
    record->ua = 0;
    record->va = 0;
    record->ub = 50;
    record->vb = 128;
    record->fade_level = 0;
    record->fade_step = 1024;
    record->step_ua = 2;
    record->step_va = 1;
    record->step_ub = 253;
    record->step_vb = 3;
}

void lens_pattern_set_fade(LensPattern* record, s32 level, s32 step) {
    record->fade_level = level;
    record->fade_step = step;
}

// The offsets wrap at 256, matching the pattern's 256 x 256 layout, so scrolling has no seam at
// the wrap. Subtracting 253 from ub therefore moves it forward by 3: 50 becomes 53.
void lens_pattern_advance(LensPattern* record) {
    record->ua = u8(record->ua + record->step_ua);
    record->va = u8(record->va + record->step_va);
    record->ub = u8(record->ub - record->step_ub);
    record->vb = u8(record->vb + record->step_vb);
    record->fade_level += record->fade_step;
}

void lens_pattern_apply(const LensPattern* record, u8* destination, s32 destination_line_width, const u8* source,
                        s32 source_line_width, s32 width, s32 height) {
    if (!record || !record->pattern || !record->shade_table || !destination || !source) return;
    const u8* pattern = record->pattern;
    for (s32 r = 0; r < height; ++r) {
        u8* out = destination + s64(r) * destination_line_width;
        const u8* in = source + s64(r) * source_line_width;
        const u8* row1 = pattern + u8(record->va + r) * 256;
        for (s32 x = 0; x < width; ++x) {
            const s32 p1 = row1[u8(record->ua + x)];
            // The second layer is read with rows and columns exchanged and both running backwards,
            // so the same pattern crosses itself and the two layers drift apart as the offsets
            // advance.
            const s32 p2 = pattern[u8(record->vb - x) * 256 + u8(record->ub - r)];
            // Two bytes sum to at most 510, which would give 63, so the result is capped at 32 and
            // the shade table needs 33 rows of 256. Values 100 and 60 give row 20, in which the
            // source pixel picks the colour.
            const s32 s = std::min((p1 + p2) / 8, 32);
            out[x] = record->shade_table[s * 256 + in[x]];
        }
    }
}
