// The mouse pointer of the local screen and the hand shown at it. Once a frame, before the
// view is drawn, the pointer's sprite and hotspot are chosen from what the local player is
// doing (view mode, work state, what lies under the pointer, whether a power may be cast
// there); after the view, in the dungeon views, the hand thing and what it carries are drawn
// next to the pointer. Both read only the local player's state and draw only on this
// machine's screen: nothing here draws from game_seed or feeds a rule. The library places
// the chosen sprite at the mouse position when the work screen is shown.
//
// Sprites come from the pointer sheet by number. The full sheet (memory class 16 or more)
// animates the pick-up hand and the power pointers over eight frames; the small sheet has one
// frame of each. A number the loaded sheet does not hold leaves the pointer as it was.
#pragma once

#include "base/types.h"

struct Thing;

// Sprites of the pointer sheet.
enum : s32 {
    POINTER_EMPTY = 0,
    POINTER_ARROW = 1,
    POINTER_HAND = 2,
    POINTER_SELL = 3,
    POINTER_QUERY = 4,
    POINTER_FORBIDDEN = 15,
    POINTER_CHARGE = 16, // + the power level 0..8
    POINTER_DOOR_LOCK = 39,
    POINTER_POWER = 40,        // + 8 x group + frame (full sheet), + group (small sheet)
    POINTER_PICK_UP_FULL = 96, // + frame
    POINTER_PICK_UP_SMALL = 47,
};
constexpr s32 POINTER_POWER_GROUPS = 13;
constexpr s32 POINTER_FRAMES = 8;
constexpr s32 POINTER_FULL_SHEET_SPRITES = POINTER_POWER + POINTER_FRAMES * POINTER_POWER_GROUPS;
constexpr s32 POINTER_SMALL_SHEET_SPRITES = POINTER_POWER + POINTER_POWER_GROUPS;

// Is the loaded pointer sheet the full, animated one?
bool pointer_sheet_full();

// Chooses the pointer for this frame (ZtMouseChangeSpriteAndHotspot); may set
// power_cost_shown and the local player's PLFF_HAND_POINTER.
void pointer_sprite_update();
// The pointer for a power work state over a subtile, or over a thing when one is given.
void power_pointer_choose(u8 work_state, Thing* thing, s32 stl_x, s32 stl_y);
// Draws the hand thing and what it carries at the pointer (dungeon view mode only).
void hand_display_draw();
// The little grid of held things, four to a row, the last held first, around (x, y) in
// game-screen units.
void held_things_list_draw(s32 x, s32 y);
