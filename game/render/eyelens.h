// Eye lenses of the possession view.
//
// The possession view of a creature is seen through its kind's lens: the 3D view is drawn
// into a source buffer and one of the routines below maps it onto the work screen. The lens
// data buffer holds what the current lens needs, built once per lens: a displacement map (one
// i32 source index per pixel) for the ripple and the fish-eye, the compound eye's span records,
// or a 256 x 256 shade pattern (data\frac00.dat .. frac08.dat). The tinted-palette lenses hold
// the dogpal or vampal palette on screen instead.
//
// Lenses exist only with memory class 16 or more and when both buffers could be had; the lens
// kinds (prepared and current) and the lenses-available flag live in the game record. Without
// lenses the possession view is drawn plain.
#pragma once

#include "base/types.h"

#include <cstddef>

// Lens kinds.
enum EyeLensKind : u8 {
    EYE_LENS_NONE = 0,
    EYE_LENS_RIPPLE = 1,
    EYE_LENS_FISH_EYE = 2,
    EYE_LENS_COMPOUND = 3,
    EYE_LENS_PATTERN_FIRST = 4, // 4..11: data\frac00.dat .. frac07.dat
    EYE_LENS_PATTERN_LAST = 11,
    EYE_LENS_PATTERN_BRIGHT = 12, // data\frac08.dat, shaded from row 4 of the shade table
    EYE_LENS_DOG_PALETTE = 13,
    EYE_LENS_VAMPIRE_PALETTE = 14,
};

// Game::state_flags: lenses are available.
constexpr u8 GSF_LENSES_AVAILABLE = 0x02;

constexpr u32 EYE_LENS_DATA_SIZE_LOW = 256000;
constexpr u32 EYE_LENS_DATA_SIZE_HIGH = 1228800;
constexpr u32 EYE_LENS_SOURCE_SIZE_LOW = 64000;
constexpr u32 EYE_LENS_PATTERN_SIZE = 65536;

// The compound eye's record of one screen row: the facets' spans in order of their start
// columns, each running to the next one's start (the last to the row's end), with the shift
// of the source picture that the facet shows. A row holds at most 26 spans; a span that would
// be the 27th is not kept.
constexpr s32 HEX_LENS_ROW_SPANS = 26;
VORLAK_PACKED_BEGIN
struct HexLensRow {
    u32 span_count;                   // 0..26
    u16 start[HEX_LENS_ROW_SPANS];    // pixels, increasing
    s8 shift_x[HEX_LENS_ROW_SPANS];   // pixels of the source
    s8 shift_y[HEX_LENS_ROW_SPANS];   // rows of the source
};
VORLAK_PACKED_END
static_assert(sizeof(HexLensRow) == 108);
static_assert(offsetof(HexLensRow, start) == 4);
static_assert(offsetof(HexLensRow, shift_x) == 56);
static_assert(offsetof(HexLensRow, shift_y) == 82);

// The moving shade pattern of lenses 4 to 12 (this machine's own state, not saved).
struct LensPattern {
    const u8* pattern;      // 256 x 256, row by row
    const u8* shade_table;  // the shade table row the pattern's shade 0 uses
    const u8* ghost_table;  // translucency table
    u8 ua, va, ub, vb;      // the two pattern coordinates
    s32 fade_level;
    s32 fade_step;
    u8 step_ua, step_va, step_ub, step_vb; // added each frame
};

// Allocates the buffers for the current screen mode and sets the lenses-available flag when
// they were had (memory class 16 or more; modes 1, 10 and 13); clears it otherwise.
void eyelens_alloc_buffers();
// Frees both buffers, sets the prepared and current lens kinds to 0 and clears the flag.
void eyelens_free_buffers();
// Selects a lens (0 none) while lenses are available, building its data unless they are in
// place already. An unknown kind is reported and leaves no lens.
void eyelens_set_lens(s32 kind);
// Allocates the buffers again and selects `kind` anew in them (after a screen-mode switch or
// a loaded game).
void eyelens_reinit(s32 kind);

// The drawing side, for the possession view: whether the current lens distorts the view (a
// lens chosen, lenses on, its data present, not a palette lens); the source buffer the view
// is drawn into for the current screen mode (null when there is none); the lens picture's
// size in pixels; and the mapping of the source onto `destination`. 1 when drawn, 0 for a
// lens kind that draws nothing.
bool eyelens_distorts();
u8* eyelens_source_buffer();
s32 eyelens_width();
s32 eyelens_height();
s32 eyelens_apply(u8* destination, s32 destination_line_width, const u8* source);

// The building blocks (the lens data passed in).
void lens_displacement_build(s32* map, s32 width, s32 height, s32 line_width, s32 kind);
void lens_displacement_apply(u8* destination, const u8* source, const s32* map, s32 width, s32 height,
                             s32 destination_line_width);
void hex_lens_build(HexLensRow* rows, s32 width, s32 height);
// Puts one facet's span into a row record (start clamped to 0; ignored when it starts at
// `width` or beyond or not left of `end`, or when the row is full).
void hex_lens_insert_span(HexLensRow* row, s32 start, s32 end, s32 width, s8 shift_x, s8 shift_y);
void hex_lens_apply(const HexLensRow* rows, const u8* source, u8* destination, s32 width, s32 height,
                    s32 destination_line_width, s32 first_row);
void lens_pattern_init(LensPattern* record, const u8* pattern, const u8* shade_table, const u8* ghost_table);
void lens_pattern_set_fade(LensPattern* record, s32 level, s32 step);
void lens_pattern_advance(LensPattern* record);
void lens_pattern_apply(const LensPattern* record, u8* destination, s32 destination_line_width, const u8* source,
                        s32 source_line_width, s32 width, s32 height);
