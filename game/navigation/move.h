// Thing movement.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

s32 creature_move_by_velocity(Thing* creature);
// 0 when the shot was spent on a hit (its caller deletes it), 1 otherwise.
s32 shot_move_by_velocity(Thing* shot);
s32 object_move_by_velocity(Thing* object);
s32 effect_element_move_by_velocity(Thing* element);
s32 dead_creature_move_by_velocity(Thing* body);
s32 creature_move_to_subtile(Thing* creature, s32 stl_x, s32 stl_y, u8 move_flags);
// A walk to a random slab next to the creature's: 1 when one was started.
s32 creature_move_to_random_adjacent_slab(Thing* creature);
void thing_set_position(Thing* thing, const MapPosition* pos);
int thing_touching_floor(const Thing* thing);
