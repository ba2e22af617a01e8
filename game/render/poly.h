// The triangle drawers of the 3D view and the drawing state they share.
//
// The view is drawn in software as screen-space triangles into an 8-bit palette-indexed
// target, later triangles over earlier ones (no depth buffer). Vertices must run clockwise
// on the screen (rows grow downwards): triangles seen from behind and degenerate ones draw
// nothing. A triangle covers the rows from its top vertex's row up to, not including, its
// bottom vertex's row, and in each row the columns from the left edge rounded down up to,
// not including, the right edge rounded down; so triangles that share an edge draw its
// pixels once.
//
// Values along edges are 16.16 fixed point: x positions, texture u and v (a texture page is
// 256 x 256 texels, its coordinates wrap modulo 256) and the light level (a row of
// fade_table, the shade table: 64 levels, 32 shows a colour unchanged). Divisions
// truncate toward zero.
//
// poly_draw_triangle walks the edges into a scan-line table and hands it to the span
// filler of poly_render_mode (0..26, table below). poly_draw_triangle_gradient draws
// render mode 5 only, with per-triangle gradients taken from the triangle's plane.
//
// Nothing is reported: the caller keeps the mode in range, the target at most
// POLY_SCANLINES rows high and vertex coordinates within -32767..32767.
#pragma once

#include "base/types.h"

// Render modes of poly_draw_triangle. T the texel, S the light level, K poly_colour, D the
// pixel already on the screen; shade(s, k) = fade_table[s * 256 + k], ghost(a, b) =
// ghost_table[a * 256 + b] (a one third, b two thirds).
enum PolyRenderMode : u8 {
    PRM_FLAT = 0,                    // K
    PRM_SHADE_INDEX = 1,             // S as a colour
    PRM_TEXTURE = 2,                 // T
    PRM_TEXTURE_KEYED = 3,           // T, texel 0 not drawn
    PRM_FLAT_LIT = 4,                // shade(S, K)
    PRM_TEXTURE_LIT = 5,             // shade(S, T)
    PRM_TEXTURE_LIT_KEYED = 6,       // shade(S, T), texel 0 not drawn
    PRM_TEXTURE_LEVEL = 7,           // shade(K, T); T when K is 32
    PRM_TEXTURE_LEVEL_KEYED = 8,     // shade(K, T), texel 0 not drawn
    PRM_TEXEL_LIGHTS_SCREEN = 9,     // shade(T, D), texel 0 not drawn
    PRM_LEVEL_LIGHTS_SCREEN = 10,    // shade(K, D) where T is not 0 (shadows)
    PRM_TEXTURE_LEVEL_B = 11,        // as mode 7
    PRM_GHOST_TEXEL_COLOUR = 12,     // ghost(T, K)
    PRM_GHOST_COLOUR_TEXEL = 13,     // ghost(K, T)
    PRM_GHOST_COLOUR_SCREEN = 14,    // ghost(K, D)
    PRM_GHOST_SCREEN_COLOUR = 15,    // ghost(D, K)
    PRM_GHOST_LIT_SCREEN = 16,       // ghost(shade(S, K), D)
    PRM_GHOST_SCREEN_LIT = 17,       // ghost(D, shade(S, K))
    PRM_GHOST_TEXEL_SCREEN = 18,     // ghost(T, D)
    PRM_GHOST_SCREEN_TEXEL = 19,     // ghost(D, T)
    PRM_GHOST_LIT_TEXEL_SCREEN = 20, // ghost(shade(S, T), D)
    PRM_GHOST_SCREEN_LIT_TEXEL = 21, // ghost(D, shade(S, T))
    PRM_GHOST_TEXEL_SCREEN_KEYED = 22,
    PRM_GHOST_SCREEN_TEXEL_KEYED = 23,
    PRM_GHOST_LIT_TEXEL_SCREEN_KEYED = 24,
    PRM_GHOST_SCREEN_LIT_TEXEL_KEYED = 25,
    PRM_TEXTURE_LIT_EDGE_GHOST = 26, // shade(S, T); texels 0..12 ghost(D, shade(S, T))
    PRM_COUNT = 27,
};

// A vertex: x and y in pixels of the target (may lie outside it); u, v and shade 16.16.
struct PolyVertex {
    s32 x, y;
    s32 u, v;
    s32 shade;
};

// The drawing target: its first pixel (the view window's top-left), bytes per row, columns
// and rows (at most POLY_SCANLINES).
struct PolyTarget {
    u8* screen;
    s32 pitch;
    s32 width;
    s32 height;
};

// One row of the scan-line table: left and right x, and u, v and shade at the left edge,
// all 16.16. Only the attributes the mode uses are written.
struct PolyScanline {
    s32 left, right;
    s32 u, v;
    s32 shade;
};

constexpr int POLY_SCANLINES = 576;

extern PolyTarget poly_target;
// The texture page: 256 x 256 texels, row-major.
extern const u8* poly_texture;
extern PolyRenderMode poly_render_mode;
// The constant colour or light level of the modes that take one.
extern u8 poly_colour;
// 0, or 64 on processors of family 6 and above: selects the inner loop of the gradient
// drawer (both give the same pixels).
extern s32 poly_span_variant;
extern PolyScanline poly_scanlines[POLY_SCANLINES];

// Each argument that is not zero replaces the current value.
void poly_set_target(u8* screen, const u8* texture, s32 pitch, s32 width, s32 height);
// Sets the four target fields, zeros included.
void poly_set_screen(u8* screen, s32 width, s32 height, s32 pitch);
// Bit 0 of flag set: poly_span_variant = 64, else 0.
void poly_select_span_variant(s32 flag);

void poly_draw_triangle(const PolyVertex* p, const PolyVertex* q, const PolyVertex* r);

// ---- Span fillers ------------------------------------------------------------------------

// The steps per pixel of one triangle (16.16).
struct PolySteps {
    s32 du, dv, ds;
};
// Fills `rows` rows of the scan-line table, the first at `first_row`, in the given mode.
void poly_fill_spans(PolyRenderMode mode, const PolyScanline* lines, s32 rows, u8* first_row,
                     const PolySteps& steps);

// ---- Gradient triangles --------------------------------------------------------------------

// reciprocal_table[n] = (2^31 - 1) / n for n = 1..255, entry 0 = 0.
extern const s32* const reciprocal_table;
// edge_slope_table[dy][dx + 32] = (dx << 16) / dy for dy 0..31, dx -32..31 (row 0 zero).
extern const s32 (*const edge_slope_table)[64];
// (dx << 16) / dy from the table where it covers the edge, else by division; 0 for dy 0.
s32 poly_edge_slope(s32 dx, s32 dy);

// Draws in render mode 5 only (any other mode draws nothing). Uses the integer parts of
// u, v and shade; every vertex difference must lie within -16383..16383.
void poly_draw_triangle_gradient(const PolyVertex* p, const PolyVertex* q, const PolyVertex* r);

// ---- Tiles, lines and sprite masks -------------------------------------------------------

// The tile drawer's own target: first pixel, columns, rows, bytes per row.
struct TileTarget {
    u8* screen;
    s32 width;
    s32 height;
    s32 pitch;
};
extern TileTarget tile_target;

// One square tile of the quarter-turn view: a 32 x 32 texel block inside a page whose rows
// are 256 bytes apart, drawn 16 or 32 pixels wide and 8, 16 or 32 rows high, lit by
// bilinear interpolation of four corner levels (rows of the shade table).
struct TileDrawRequest {
    const u8* texels;
    s32 x, y;
    s32 shade_top_left, shade_top_right, shade_bottom_left, shade_bottom_right;
    s32 mirror_a;        // reverses the texel axis along the tile's columns
    s32 mirror_b;        // reverses the texel axis down the tile's rows
    s32 transpose;       // swaps the texel axes
    s32 width_selector;  // 0: 16 pixels, 1: 32
    s32 height_selector; // 0: 8 rows, 1: 16, 2: 32
};

void tile_set_target(u8* screen, s32 width, s32 height, s32 pitch);
void tile_draw(const TileDrawRequest* request);

// A point of poly_draw_line; the low 16 bits of each field are used.
struct PolyPoint {
    s32 x, y;
};
// A line in poly_colour into poly_target, clipped to it, both end points drawn.
void poly_draw_line(const PolyPoint* from, const PolyPoint* to);

// Writes 255 into the mask for every opaque pixel of a run-length sprite frame of `rows`
// rows, mask rows `pitch` apart; other mask bytes are left as they were. The mirrored form
// starts at the right end of each mask row and runs leftwards.
void sprite_make_mask(const u8* data, u8* mask, s32 rows, s32 pitch);
void sprite_make_mask_mirrored(const u8* data, u8* mask, s32 rows, s32 pitch);
