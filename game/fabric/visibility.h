// Dungeon visibility: what each keeper sees of the map. Every subtile's map element holds
// one revealed bit per player 0..3 (bits 28..31); the hero and neutral players have none.
// At level start a keeper sees the open ground connected to its heart with the rock, walls
// and corners around it (but nothing behind an enemy door); later its creatures reveal
// what they see (game/creatures/sight.h) and the eye of POWER_SIGHT shows its area while
// the view is drawn, without the simulation ever seeing that reveal.
//
// The eye's mask: per dungeon, sight_reveal holds 26 x 26 cells; cell (row, column) covers
// subtile (eye x - 13 + column, eye y - 13 + row), non-zero covered. The eye object marks
// the cells its arms reach (power_sight_mark_point, which clips to the window), and once a
// turn the mask is made solid between its outermost cells.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

// The slab kind attribute bits the sight rules read.
enum : u8 {
    SLAB_SIGHT_SOLID = 0x29,       // any of them: the slab is solid ground (seam, earth, rock, wall)
    SLAB_SIGHT_BLOCKS = 0x69,      // any of them: the slab stops a creature's sight
    SLAB_SIGHT_SEE_THROUGH = 0x40, // a door: its neighbouring doors are seen from it
    SLAB_SIGHT_WALL_FACE = 0x20,   // rock or wall: its face shows at a corner
};

// The row of POWER_SIGHT in the power statistics.
constexpr int MAGIC_ROW_SIGHT = 5;
constexpr int SIGHT_MASK_SIZE = 26;
constexpr int SIGHT_MASK_HALF = 13;
// Power levels of POWER_SIGHT.
constexpr int SIGHT_LEVELS = 9;
// Closing steps of the eye by power level.
extern const u8 sight_close_steps[SIGHT_LEVELS];
// The eye's open time D (the strength of the MAGIC row of POWER_SIGHT) is held where the
// data tables are decoded within these bounds: at least 16 turns per closing step, so that
// the closing step (D / 16) / n is never 0, and at most this, so that the arms (radius up
// to 2 D map units) stay within 12 subtiles of the eye, inside the mask.
constexpr s32 SIGHT_OPEN_TIME_MAX = 1536;
s32 sight_open_time_min(s32 level);
// The closing step (D / 16) / n of an open time and level; at least 1 whatever D holds.
s32 power_sight_close_step(s32 open_time, s32 level);

// slab_attributes_at (game/core/map.h): the attribute bits of a slab the sight rules read.

// Level start: clears the player's revealed bits everywhere and reveals the slabs reachable
// over open ground from the subtile, with the blocking slabs around them and the corners
// between two blocking sides. Slabs of solid ground block, and doors of other owners.
void reveal_area_reachable_from(s32 player, s32 stl_x, s32 stl_y);
// Drops the player's dig tag on the slab when it is not worth digging: a wall of another
// owner, or open ground the player has not seen yet.
void untag_slab_unless_diggable(s32 slb_x, s32 slb_y, s32 player);
// 1 when one of the four slabs 3 subtiles north, east, south or west is open ground that
// the player has not seen.
int slab_has_unrevealed_open_neighbour(s32 stl_x, s32 stl_y, s32 player);

// The mask cell of the player's eye over the subtile: 0 without an eye or outside the
// 26 x 26 window.
u8 power_sight_covers_subtile(s32 stl_x, s32 stl_y, s32 player);
// Marks the mask cell of the point (map units) reached by the player's eye at eye_at;
// points outside the window are skipped. 1 when a cell was marked.
int power_sight_mark_point(s32 player, const MapPosition* eye_at, const MapPosition* point);
// Once a turn: fills the player's mask between its outermost cells, row by row, then
// column by column.
void power_sight_update_mask(s32 player);
// Around drawing the view for the local player: begin saves the player's revealed bits and
// dig-tag marks under the mask and reveals its area (without the marks); end puts back
// exactly what begin saved. An end without its begin changes nothing.
void power_sight_reveal_begin(s32 player);
void power_sight_reveal_end(s32 player);
