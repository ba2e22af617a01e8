// The queries behind the creature panel's buttons: the next creature of the local player of
// a kind or in a column (idle, working, fighting) to zoom to or to pick up, the next angry
// one, the highest- and lowest-level ones, and the level's knight.
//
// The local player's dungeon remembers per kind and per column the creature the panel showed
// last (Dungeon::last_shown_of_kind, last_shown_of_group); each search goes on from there
// along the owner's list (the worker list for IMPs), wrapping to its start.
#pragma once

#include "base/types.h"

struct Thing;

// The panel's columns, by state category (state_category_groups).
constexpr s32 CREATURE_PANEL_COLUMNS = 3;

// How the panel chooses when no column is given: the next one along the list, or the one of
// the highest or the lowest level (the panel's two switches).
enum CreaturePanelPick : u8 {
    CrPP_NEXT = 0,
    CrPP_HIGHEST_LEVEL = 1,
    CrPP_LOWEST_LEVEL = 2,
};
// The panel's switch; the GUI sets it.
extern CreaturePanelPick creature_panel_pick;

// The next creature of the local player to show, of the kind (-1 any) and in the column
// (-1 any) that passes the pick-up test (for_pick_up 1) or the panel's own test (0, for
// zooming). The one found is remembered for its kind and for its column. Null when none.
Thing* find_creature_for_panel(s32 kind, s32 column, s32 for_pick_up);
// Sends the local player's action 'W' (zoom to) with the found creature's map x and y.
void gui_zoom_to_next_creature(s32 kind, s32 column);
// Sends the local player's action 'Z' (take into the hand) with the found creature's number,
// when the column is -1 or the panel counts pickable creatures of the kind in the column.
// kind_filter: the kind asked of the search (-1 any).
void gui_pick_up_next_creature(s32 kind, s32 column, s32 kind_filter);
// The player's next angry creature after `last_shown` (0 from the list's start), wrapping,
// skipping held and unconscious ones; null when none is angry.
Thing* find_next_angry_creature(s32 player, u16 last_shown);
// Over the local player's creatures of the kind (its worker list for IMPs): the first with
// the highest (lowest) level that is not held, off the map or unconscious and passes the
// pick-up test (for_pick_up 1) or can_pick_up_own_creature (0). Null when none.
Thing* find_highest_level_creature(s32 kind, s32 for_pick_up);
Thing* find_lowest_level_creature(s32 kind, s32 for_pick_up);

// The first KNIGHT in the creature class list, or the nil thing.
Thing* find_knight();
// The knight is a prisoner: its state (continue state while walking) is 40 or 41.
int knight_is_imprisoned();
