// Collision with the map.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

int map_position_is_solid(const MapPosition* pos);
int map_position_is_solid_or_door(const MapPosition* pos, const Thing* door);
int thing_in_wall_at(const Thing* thing, const MapPosition* pos);
int thing_in_wall_at_radius(const Thing* thing, const MapPosition* pos, s32 half_width);
int thing_move_out_of_wall(Thing* thing);
