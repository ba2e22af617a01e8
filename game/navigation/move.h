// Thing movement: the per-class movers that take a thing through the map by the velocity
// the game core formed for this turn, the move orders by which the creature modules send
// a creature somewhere, and the three move states (14 walking, 71 walking backwards, 28
// tunnelling) with the per-turn step toward a point.
//
// Every mover limits the displacement to one subtile a turn on each axis (the dead-body
// mover excepted), tests it against the map (collision.h), slides or bounces, relinks the
// thing in the subtile thing lists and recomputes its floor height. Positions never wrap:
// the map's edge stops a thing as rock does.
//
// Walks follow a route planned over the navigation mesh (follow.h): a move order plans it
// at the creature's move_speed, and each step of the move states asks the route follower
// for the point to reach on this turn.
#pragma once

#include "base/types.h"
#include "game/core/position.h"
// The move states turn the walker and set its speed through the creature module's turning.
#include "game/creatures/turning.h"
#include "game/navigation/collision.h"

struct Thing;

// ---- Movers: 1 when the thing still exists and moved or stood ------------------------

s32 creature_move_by_velocity(Thing* creature);
// 0 when the shot was spent (its caller ends it), 1 otherwise.
s32 shot_move_by_velocity(Thing* shot);
s32 object_move_by_velocity(Thing* object);
s32 effect_element_move_by_velocity(Thing* element);
s32 dead_creature_move_by_velocity(Thing* body);
s32 effect_move_by_velocity(Thing* effect);

// Copies the position into the thing, relinking it in the subtile thing lists when its
// subtile changes (a thing that is not on the map stays off it), and recomputes its floor
// height. No collision test.
void thing_set_position(Thing* thing, const MapPosition* pos);

// ---- Move orders (creatures) ------------------------------------------------------------
// A move order to a subtile where the creature does not fit, or to which no route exists,
// returns 0 and leaves the creature's state alone. On success the creature is in its move
// state with move_target set; the caller sets the continue state right after.

s32 creature_move_to_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags);
s32 creature_move_to_position(Thing* creature, const MapPosition* pos, u8 route_flags);
s32 creature_move_near_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags);
s32 creature_move_near_position(Thing* creature, const MapPosition* pos, u8 route_flags);
s32 creature_move_backwards_to_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 route_flags);
s32 creature_move_backwards_to_position(Thing* creature, const MapPosition* pos, u8 route_flags);
void creature_tunnel_to_subtile(Thing* creature, s32 stl_x, s32 stl_y);
// A walk to a random subtile of a slab next to the creature's: 1 when one was started.
s32 creature_move_to_random_adjacent_slab(Thing* creature);
// One step toward the position, forwards or (backwards nonzero) walking backwards: 1
// arrived, 0 under way, -1 no route (the creature's speed is then 0).
s32 creature_step_towards(Thing* creature, const MapPosition* pos, s32 speed, u8 route_flags, u8 backwards);

// ---- Placing things ---------------------------------------------------------------------

// Moves the thing to the centre of the nearest subtile where it fits (its own first): 1
// when moved, 0 when no place was found within the spiral (it stays where it is).
int thing_move_out_of_wall(Thing* thing);
// 1 and the position replaced by the nearest subtile centre (nearest first along the
// spiral, on its floor) where the thing fits; 0 when none within the spiral.
int find_free_subtile_near(const Thing* thing, MapPosition* pos);

// ---- The move states (rows 14, 71 and 28 of the creature state table) -------------------

s16 walking_to_position_process(Thing* creature);
s16 backing_to_position_process(Thing* creature);
s16 tunnelling_to_position_process(Thing* creature);
