// Searches that creature modules ask of the map and the thing table: the nearest thing of
// a class and model, a random reachable gold hoard of a room, the nearest action point,
// and the slab walk, a cheap estimate on the slab grid (not the navigation mesh) of how
// many slab steps a creature needs to reach a position.
//
// Distances are Manhattan distances |dx| + |dy| in map units; the first candidate with a
// strictly smaller distance wins, so ties go to the one met first. Thing scans run over
// thing numbers 1..2047 in order; the creature scan follows the creature class list.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct Room;
struct ActionPoint;

// The nearest thing of the class and model to the point (map units); -1 means any class
// or any model. Things held in a hand and things with motion flag 0x02 are never chosen.
// Null when there is none.
Thing* find_nearest_thing_of_class(s32 x, s32 y, s32 thing_class, s32 model);
// The same filters over the thing table, never choosing the excluded thing.
Thing* find_nearest_thing_of_class_excluding(s32 x, s32 y, s32 thing_class, s32 model, const Thing* excluded);
// The nearest thing of the class and model in any state of use (no hand or flag
// exclusion); null when the nearest is farther than max_distance.
Thing* find_nearest_thing_within(s32 x, s32 y, s32 thing_class, s32 model, s32 max_distance);
// The nearest action point in use among points 1..31; null when none is in use.
ActionPoint* find_nearest_action_point(s32 x, s32 y);

// A random gold hoard of the room that the creature can set up a route to; the creature's
// route afterwards is the one to the last hoard tried. Null when none is reachable.
Thing* room_find_reachable_gold_hoard(Thing* creature, Room* room);

// Whether the creature may walk on the slab that holds the subtile.
bool slab_walkable_for(const Thing* creature, s32 stl_x, s32 stl_y);

// Slab steps toward the position within max_steps: steps + 1 when the target's slab is
// reached, 0 when the budget ran out while walking straight, -1 when it ran out while
// following an obstacle.
s32 slab_walk_steps_to(const Thing* creature, const MapPosition* position, s32 max_steps);
