// Things near a map position: the nearest thing of a wanted sort on the 3 x 3 subtiles
// around a position, for the dungeon packet actions that act on the creature under a
// player's hand. They run in the turn on every machine, so they read only the game record
// and break ties in a fixed order: the centre subtile first, then (0, -1), (1, 0), (0, 1),
// (-1, 0), (-1, -1), (1, -1), (-1, 1), (1, 1); within a subtile its chain order. A thing
// is nearer when |dx| + |dy| in map units is smaller; a neighbour off the map is skipped
// (no wrap to the next row or column).
#pragma once

#include "base/types.h"

struct Thing;

// Filters of find_nearest_creature_at_filtered (the packet actions pass their numbers).
enum : u8 {
    NEAREST_OWN_OR_CAPTIVE = 0,          // creature_is_own_or_held_captive
    NEAREST_OTHER_PLAYER_NOT_WORKER = 1, // creature_is_foreign_non_worker
    NEAREST_NOT_WORKER = 2,              // creature_is_non_worker
};

// The searches; positions in map units (a position outside 0..65535 finds nothing).
Thing* find_nearest_creature_at(s32 map_x, s32 map_y);
// With a filter number outside the list nothing is found.
Thing* find_nearest_creature_at_filtered(s32 map_x, s32 map_y, s32 filter, s32 player);
// The dungeon heart (object model 5) of the player.
Thing* find_nearest_heart_at(s32 map_x, s32 map_y, s32 player);
// What thing_is_pickable_by_player accepts for the player.
Thing* find_nearest_pickable_at(s32 map_x, s32 map_y, s32 player);

// 1 when the creature is the player's, or is held captive on the player's ground: its
// state (its state to continue with while it walks, state 14) one of 40..43 and the slab
// under it the player's.
s32 creature_is_own_or_held_captive(const Thing* creature, s32 player);
// 1 unless the creature is the player's or a worker (model 23).
s32 creature_is_foreign_non_worker(const Thing* creature, s32 player);
// 1 unless the creature is a worker.
s32 creature_is_non_worker(const Thing* creature);
