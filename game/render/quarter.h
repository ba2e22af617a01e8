// The quarter-turn view (camera kind 5): the map seen straight down, turned by whole quarter
// turns chosen from the camera's heading, the ground drawn square and heights rising up the
// screen at half scale. It builds its own render list of square tiles, things and lines in
// the shared depth lists and draws them from list 703 down to list 0.
//
// Everything here is one machine's own: nothing feeds a rule, nothing draws from the game's
// generator.
#pragma once

#include "base/types.h"

struct Camera;
struct MapPosition;

// The quarter turn of a heading (0..2047): 0 north up, 1 east up, 2 south up, 3 west up.
s32 quad_quarter_turn(s32 heading);

// The map steps of one tile down the screen and one tile to the right, the subtile offset of
// a tile's top-left corner, and the tile drawer's three orientation flags, by quarter turn.
struct QuadrantTables {
    s8 down_dx[4], down_dy[4];
    s8 right_dx[4], right_dy[4];
    s8 pick_dx[4], pick_dy[4];
    u8 mirror_a[4], mirror_b[4], transpose[4];
};
extern const QuadrantTables quadrant_tables;

// The map tile element (kind 15), 46 bytes.
struct MapTileElement {
    u32 next;
    u8 kind;
    u8 orientation; // 0..3
    s32 texture;
    s32 x, y;          // top-left corner, 1/256 game-screen unit
    s32 width, height; // 1/256 game-screen unit
    s32 shade[4];      // 16.16 levels: top-left, top-right, bottom-right, bottom-left
    s32 type;          // QTT_*
} __attribute__((packed));
static_assert(sizeof(MapTileElement) == 46);
static_assert(__builtin_offsetof(MapTileElement, texture) == 6);
static_assert(__builtin_offsetof(MapTileElement, x) == 10);
static_assert(__builtin_offsetof(MapTileElement, width) == 18);
static_assert(__builtin_offsetof(MapTileElement, shade) == 26);
static_assert(__builtin_offsetof(MapTileElement, type) == 42);

enum : s32 {
    QTT_DIG_TAG = 0,  // texture 578
    QTT_GOLD_TAG = 1, // texture 579
    QTT_TEXTURED = 3, // the element's own texture
};

// Where a map position lands in the view window of the camera: screen x and y in
// game-screen units relative to the window and the depth list it belongs to. True when the
// point lies inside the window.
struct QuadProjection {
    s32 x, y;
    s32 list;
};
bool quad_project(const MapPosition& position, const Camera* camera, QuadProjection* out);

// Renders and draws the whole view into the local player's view window. The camera's zoom
// is capped at 65536 (written back); at exactly 65536 the tiles go through the square-tile
// drawer, otherwise through the triangle drawer.
void quad_view_render(Camera* camera);
// Draws the render list from list 703 down to list 0 (list 0 included).
void quad_draw_list(const Camera* camera);
