// Collision with the map and with things: whether a thing of its size fits at a
// position, which axes of a proposed move are blocked, where a blocked move slides to,
// how a bouncing thing reflects its velocity, whether a walker can get from where it
// stands to a point taking steps of at most one cube, and which thing a mover runs into.
//
// A thing occupies a square centred on its x and y, from z up to z + height. The side
// of a creature's square comes from the footprint table (creature_footprint_table, 206,
// 462, 718 or 974 by footprint; the collision size table), any other thing's is its
// footprint. Half the side (integer division) is used everywhere.
//
// Positions under test are signed (MovePosition): a move across the map's edge is seen
// as such and never wraps to the far side, and every subtile outside the 256 x 256 map
// counts as solid, so nothing passes out of the map at any edge.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// A position being tested or proposed, in map units, with room below 0 and above 65535.
struct MovePosition {
    s32 x;
    s32 y;
    s32 z;
};
inline MovePosition move_position(const MapPosition& p) {
    return MovePosition{p.x, p.y, p.z};
}
// The map position of a move position that lies on the map (each coordinate 0..65535).
MapPosition map_position(const MovePosition& p);
bool move_position_on_map(const MovePosition& p);

// Blocked-axes mask bits.
enum : u8 {
    AXIS_X = 0x01,
    AXIS_Y = 0x02,
    AXIS_Z = 0x04,
    AXIS_ALL = 0x07,
};

// Half the side of the square the map tests use for the thing.
s32 thing_collision_half(const Thing* thing);

// ---- Map tests ----------------------------------------------------------------------

// 1 when the thing's square at the position touches a solid subtile (or one off the map),
// a covered subtile's floor lies above z or its ceiling below z + height. A thing whose z
// equals the floor and whose top equals the ceiling fits.
int thing_in_wall_at(const Thing* thing, const MapPosition* pos);
int thing_in_wall_at(const Thing* thing, const MovePosition* pos);
// The same with the half side given.
int thing_in_wall_at_radius(const Thing* thing, const MapPosition* pos, s32 half_width);
int thing_in_wall_at_radius(const Thing* thing, const MovePosition* pos, s32 half_width);
// 1 when the cube level z >> 8 of the position's subtile lies at or above its ceiling or
// below its floor (the solid flag is not consulted).
int map_position_is_solid(const MapPosition* pos);
// 1 when a door stands on the position's subtile, unless that door is the given thing;
// otherwise map_position_is_solid.
int map_position_is_solid_or_door(const MapPosition* pos, const Thing* door);
// The thing stands on its floor (z equals floor_height).
int thing_touching_floor(const Thing* thing);
// The first subtile (y x 256 + x) under the thing's creature-size square at the position,
// walked row by row, whose flags share a bit with the mask or whose slab is of kind 0,
// except flag-0x20 subtiles of slabs owned by a player in owner_bits (bit n for player
// n) and door subtiles whose door opens for the thing; -1 when none blocks.
s32 thing_first_blocking_subtile(const Thing* thing, const MapPosition* pos, u8 mask, u8 owner_bits);

// ---- Walk tests ---------------------------------------------------------------------

// 1 when a walker cannot go in a straight line from where it stands to the position: a
// wall, a ceiling too low, a floor more than one cube above the walker on the way, or the
// map's edge. A floor lower by any amount is no obstacle. The thing's position is moved
// for the test and restored.
int thing_step_blocked(Thing* thing, const MapPosition* pos);
int thing_step_blocked(Thing* thing, const MovePosition* pos);
// The walk test at one point only, the walker standing where it stands: the point is in a
// wall and not a floor rise of at most one cube (the test thing_step_blocked makes at each
// edge it crosses).
int thing_step_point_blocked(const Thing* thing, const MovePosition* pos);
// Which edge of the subtile of `from` the straight line toward `to` meets first; through
// the corner exactly neither is first.
int crosses_x_edge_first(const MovePosition* from, const MovePosition* to);
int crosses_y_edge_first(const MovePosition* from, const MovePosition* to);

// ---- Blocked axes, sliding and bouncing ---------------------------------------------

// The axes of the move from the thing's position to the proposed one that are blocked
// (AXIS_*), by the map test or by the walk test.
u8 thing_blocked_axes(const Thing* thing, const MovePosition* proposed);
u8 thing_step_blocked_axes(Thing* thing, const MovePosition* proposed);
// Moves the proposed position back on each blocked axis so that the thing's leading
// edge rests on the last unit before the blocking subtile (z: under the ceiling or on
// the floor).
void thing_slide_against_walls(const Thing* thing, MovePosition* proposed, u8 mask);
s32 thing_slide_height(const Thing* thing, const MovePosition* proposed);
// The base velocity components of the blocked axes become 0.
void thing_stop_on_blocked_axes(Thing* thing, u8 mask);
// On each blocked axis the proposed coordinate goes back to the current one and the base
// velocity reverses, scaled by bounce_factor / 128; some free axes are damped by the
// floor decay.
void thing_bounce_off_walls(Thing* thing, MovePosition* proposed, u8 mask);

// ---- Things against things ----------------------------------------------------------

// A candidate filter: (candidate, shooter or null, p1, p2) -> nonzero to accept.
using ThingFilter = int (*)(const Thing* candidate, const Thing* shooter, s32 p1, s32 p2);

// 1 when a standing at the position overlaps b (collision_width and collision_height
// boxes around their centres); never for two things of the same parent.
int things_overlap(const Thing* a, const MapPosition* pos, const Thing* b);
// The first thing other than the mover on the subtile's thing list that the filter
// accepts and that overlaps the mover at the position; null when none.
Thing* find_colliding_thing_on_subtile(const Thing* mover, const MapPosition* pos, s32 stl_x, s32 stl_y,
                                       ThingFilter filter, s32 p1, s32 p2);
// The same over the subtiles within 384 of the position (rows outer, first hit wins).
Thing* find_colliding_thing_near(const Thing* mover, const MapPosition* pos, ThingFilter filter, s32 p1,
                                 s32 p2);
// The same within half of size of the position.
Thing* find_colliding_thing_in_square(const Thing* mover, const MapPosition* pos, s32 size,
                                      ThingFilter filter, s32 p1, s32 p2);
// Another thing of the mover's own class and model overlapping it at the position.
Thing* find_colliding_same_kind(const Thing* mover, const MapPosition* pos);

// Filters: class p1 and model p2, a negative value matching anything; an object of model 5
// (a dungeon heart) whose owner differs from the shooter's.
int thing_filter_class_model(const Thing* candidate, const Thing* shooter, s32 thing_class, s32 model);
int thing_filter_enemy_heart(const Thing* candidate, const Thing* shooter, s32 p1, s32 p2);
