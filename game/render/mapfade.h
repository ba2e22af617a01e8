// The map fades and three drawing routines that take game-screen units.
//
// Opening and leaving the parchment map runs view kinds 6 and 7: the last dungeon frame
// zooms in and darkens while the parchment map zooms out of its middle and brightens. Both
// pictures are captured at 320 x 200 into the render-element pool (which the 3D view does not
// use while a fade runs): the additive colour table (MAP_FADE_TABLE_SIZE bytes) at the pool's
// start, the dungeon capture after it, the map capture after that. In the hi-res modes the
// captures take every second pixel of every second row and the blended frame is shown with
// each pixel doubled.
//
// The additive table DATA\MAPFADEG.DAT is 256 x 256 bytes without a header: entry [a][b] is
// the palette colour nearest to the sum of the 6-bit components of colours a and b. A file
// that is missing or of another length is built from the game palette and saved again.
#pragma once

#include "base/types.h"

constexpr u32 MAP_FADE_TABLE_SIZE = 65536;
constexpr s32 MAP_FADE_WIDTH = 320;
constexpr s32 MAP_FADE_HEIGHT = 200;
constexpr u32 MAP_FADE_CAPTURE_SIZE = MAP_FADE_WIDTH * MAP_FADE_HEIGHT;
constexpr s32 MAP_FADE_LAST_STEP = 32;

// One frame of view kind 6 (the map fading in) and 7 (fading out); each returns the next
// step. Fading in captures at step 0 and returns 4, 8, ... 28 and then 4 again for as long
// as the view kind lasts; fading out captures at step 32 and counts down by 4 to 0.
s32 map_fade_in_draw(s32 step);
s32 map_fade_out_draw(s32 step);
// The step that follows `step` in each direction (the drawing left out).
s32 map_fade_in_next(s32 step);
s32 map_fade_out_next(s32 step);

// Reads the additive table from `file` into `buffer` (MAP_FADE_TABLE_SIZE bytes); when the
// file cannot be read whole, builds it from `palette` (768 bytes of 6-bit colours) and saves
// it to the file. 1 when the table was read, 0 when it was built.
s32 map_fade_table_get(const char* file, const u8* palette, u8* buffer);
// Fills `buffer` with the additive table of `palette`.
void map_fade_table_build(const u8* palette, u8* buffer);

// One blended frame of step 0..32 into `destination`: the dungeon capture shrinks toward
// its middle and darkens while the map capture grows from its middle and brightens.
void map_fade_blend(u8* destination, const u8* map_capture, const u8* dungeon_capture, const u8* shade_table,
                    const u8* additive_table, s32 step, s32 width, s32 height, s32 destination_line_width);
// The source column (or row) that destination column `x` of `width` shows for an inset of
// `inset` pixels on each side, clamped to 0..width.
s32 map_fade_column(s32 x, s32 width, s32 inset);
// The dungeon picture's and the map picture's insets at step `step` along a side of `length`
// pixels, for a frame of `width` pixels across (rows are inset by (height x 8) / width / 8).
s32 map_fade_dungeon_inset(s32 step, s32 length, s32 width);
s32 map_fade_map_inset(s32 step, s32 length, s32 width);

// A 32 x 32 texture of the texture page on a rectangle in pixels, clipped to the graphics
// window. Orientation 0 as it is, 16 mirrored in x, 32 mirrored in y, 48 both, 64 transposed,
// 80, 96 and 112 transposed and mirrored likewise; any other orientation, and an empty
// rectangle, draws nothing. A shade of 0 or more passes every texel through that row of the
// shade table; a negative shade copies the texels.
void texture_rect_draw(s32 texture, s32 orientation, s32 shade, s32 x, s32 y, s32 width, s32 height);
// The same with the rectangle in game-screen units.
void cell_texture_draw(s32 x, s32 y, s32 width, s32 height, s32 texture, s32 orientation, s32 shade);

// A grid of sprites from a layout table (u8 columns, u8 rows, then per row ten u16 sprite
// numbers; 0 an empty cell that advances by the width of the nearest sprite above it, else
// of sprite 0), at (x, y) in game-screen units. The sheet is a table of ZkSprite records.
void sprite_layout_draw(s32 x, s32 y, const u8* layout, const u8* sheet, const u8* sheet_end);

// A texture with four corner shades (16.16) on a rectangle in game-screen units, drawn as two
// lit triangles through the triangle drawer's current target.
void textured_quad_draw(s32 x, s32 y, s32 width, s32 height, s32 texture, const s32 shades[4]);
