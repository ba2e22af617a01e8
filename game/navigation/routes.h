// Routes of the creatures and the navigation byte map: every subtile of the map condensed
// into one byte (floor level, solid, lava, door and lock owner), the whole and partial
// fills that hand the byte map to the navigation mesh, the edge test by which the route
// search decides which mesh edges a creature may cross, and the route queries of the
// creature code.
//
// The byte map lies in the game record (game.nav_map, 256 x 256, the byte of subtile
// (x, y) at y x 256 + x) and is a rule input on every machine; the mesh built from it is
// module state, never saved, rebuilt from the byte map after a load or a resynchronisation.
//
// A navigation byte:
//   low four bits 0..14  the floor level: the column's floor height in cubes
//   low four bits 15     solid
//   bit 0x10             lava: the top cube kind is 40 or 41, or in 294..302
//   1                    a door subtile whose door is unlocked
//   33 + 32 k            a door subtile whose door is locked by lock owner code k (0..6):
//                        the door's owner, the hero player coded 5, the neutral player 6
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

VORLAK_PACKED_BEGIN

// A waypoint kept in a creature's route, map units.
struct RouteWaypoint {
    u16 x;
    u16 y;
};

// The 102-byte route of a creature, kept inside its CreatureControl record and cleared by
// every route set-up (follow.h walks it).
struct CreatureRoute {
    MapPosition start;           // 0: creature position when the route was planned
    MapPosition destination;     // 6: the destination asked for; 0, 0, 0 after arrival
    MapPosition aim;             // 12: the point walked to for the current waypoint, z its floor
    MapPosition step_point;      // 18: the point to reach on this turn
    MapPosition wall_start;      // 24: creature position when wall-following began
    u8 route_flags;              // 30: flags of the set-up (nonzero: doors never block the search)
    u8 wall_side;                // 31: hand on the wall, 1 or 2
    u8 manoeuvre;                // 32: ROUTE_MANOEUVRE_*
    u8 leg_started_on_wall;      // 33: the leg start of this call began wall-following
    u8 replan;                   // 34: the navigation map changed since the route was planned
    s16 speed;                   // 35: distance per turn the route was set up for
    u8 waypoint_index;           // 37: current waypoint in the kept list
    RouteWaypoint waypoints[10]; // 38: the first waypoints of the planned route
    u8 waypoints_kept;           // 78: waypoints kept, at most 10
    u8 intermediate_kind;        // 79: after the intermediate point: 1 start, 2 go on wall-following
    MapPosition intermediate;    // 80: the point of manoeuvre 3
    MapPosition wanted;          // 86: the blocked point manoeuvre 3 goes around
    u16 waypoints_total;         // 92: waypoints of the whole planned route
    u16 wall_heading;            // 94: heading while wall-following: 0, 512, 1024 or 1536
    s32 best_distance;           // 96: nearest the creature came to the aim since taking it
    u8 unused[2];                // 100
};

VORLAK_PACKED_END

static_assert(sizeof(CreatureRoute) == 102);
static_assert(offsetof(CreatureRoute, destination) == 6);
static_assert(offsetof(CreatureRoute, aim) == 12);
static_assert(offsetof(CreatureRoute, step_point) == 18);
static_assert(offsetof(CreatureRoute, wall_start) == 24);
static_assert(offsetof(CreatureRoute, route_flags) == 30);
static_assert(offsetof(CreatureRoute, wall_side) == 31);
static_assert(offsetof(CreatureRoute, manoeuvre) == 32);
static_assert(offsetof(CreatureRoute, leg_started_on_wall) == 33);
static_assert(offsetof(CreatureRoute, replan) == 34);
static_assert(offsetof(CreatureRoute, speed) == 35);
static_assert(offsetof(CreatureRoute, waypoint_index) == 37);
static_assert(offsetof(CreatureRoute, waypoints) == 38);
static_assert(offsetof(CreatureRoute, waypoints_kept) == 78);
static_assert(offsetof(CreatureRoute, intermediate_kind) == 79);
static_assert(offsetof(CreatureRoute, intermediate) == 80);
static_assert(offsetof(CreatureRoute, wanted) == 86);
static_assert(offsetof(CreatureRoute, waypoints_total) == 92);
static_assert(offsetof(CreatureRoute, wall_heading) == 94);
static_assert(offsetof(CreatureRoute, best_distance) == 96);

// CreatureRoute::manoeuvre.
constexpr u8 ROUTE_MANOEUVRE_STRAIGHT = 1;
constexpr u8 ROUTE_MANOEUVRE_WALL = 2;
constexpr u8 ROUTE_MANOEUVRE_INTERMEDIATE = 3;
// CreatureRoute::intermediate_kind.
constexpr u8 ROUTE_THEN_START_WALL = 1;
constexpr u8 ROUTE_THEN_FOLLOW_WALL = 2;
// Waypoints a route keeps; longer routes are planned again on reaching the last kept.
constexpr s32 ROUTE_WAYPOINTS_KEPT = 10;

constexpr u8 NAV_BYTE_LAVA = 0x10;
constexpr u8 NAV_BYTE_DOOR_OPEN = 1;
// Lock owner codes above this cannot be held in a navigation byte.
constexpr s32 NAV_LOCK_OWNER_MAX = 6;
constexpr s32 NAV_LOCK_OWNER_HERO = 5;
constexpr s32 NAV_LOCK_OWNER_NEUTRAL = 6;
// The answer of creature_route_length when there is no route.
constexpr s32 NAV_NO_ROUTE_LENGTH = 2147483647;

// Settings of the next route search, written by each caller just before its request:
// the player whose locked doors block (-1 no door blocks), and whether lava may be
// entered (every caller clears it again after its request).
extern s32 nav_door_owner;
extern s32 nav_lava_allowed;
// Set once the byte map was filled since the program started; never cleared.
extern s32 nav_map_valid;

// The navigation byte of a subtile (x, y in 0..255) from the map as it stands.
u8 nav_map_value_at(s32 stl_x, s32 stl_y);
// The byte of a door: 1 unlocked, else 1 + 32 (k + 1) for the lock owner code k of the
// owner; an owner that cannot be coded is reported and gives 1.
u8 nav_door_value(s32 owner, s32 locked);
// Fills the whole byte map (rows and columns 255 left 0), triangulates it, installs the
// edge test and sets nav_map_valid and game.nav_map_changed. Called at level start and
// after a load or a resynchronisation. Returns 1.
s32 nav_map_build();
// Refreshes the bytes of the rectangle (x1, y1)-(x2, y2) in subtiles, lower corner
// first, grown by one subtile and kept within 2..252, and retriangulates it. Returns 1.
s32 nav_map_update_area(s32 x1, s32 y1, s32 x2, s32 y2);
// Whether the route search may cross from a triangle of byte `from` into one of byte
// `to` under the current search settings: 1 may, 0 may not.
s32 routes_edge_test(u8 from, u8 to);
// Whether two positions (map units) lie in one region of the mesh.
s32 nav_positions_connected(const MapPosition* a, const MapPosition* b);
// The nearest position to the target that the creature can reach.
void creature_find_reachable_point_near(Thing* creature, const MapPosition* target, MapPosition* out,
                                        s32 route_flags);
// Route length in map units from the creature to the target: 0 when already there,
// NAV_NO_ROUTE_LENGTH when no route.
s32 creature_route_length(Thing* creature, const MapPosition* target, s32 route_flags);
// Whether the navigation mesh has a route from the creature to the position for its size:
// its owner's locked doors block unless ignore_owners is set (then no door blocks); lava is
// crossed only by creatures it cannot hurt.
int creature_can_navigate_to(Thing* creature, const MapPosition* pos, u8 ignore_owners);
// 1 when the creature's kind takes no lava damage or the creature flies.
s32 creature_unharmed_by_lava(const Thing* creature);
// Starts following a route to the destination at the creature's move_speed; 1 when the
// route was set up.
int creature_setup_route(Thing* creature, const MapPosition* destination, u8 route_flags);
// The step of the move states toward a destination (follow.h): notes a map change of this
// turn in the route, then asks the route follower for the point to reach on this turn.
// 0 under way, 1 arrived, 2 no route, 3 the route was lost.
s32 creature_route_step(Thing* creature, const MapPosition* destination, MapPosition* step_point, s32 speed,
                        s32 route_flags);
// The radius index (size class minus 1) of the route search for a creature's footprint.
s32 creature_route_radius_index(const Thing* creature);
// Nonzero when the navigation map has the lava bit (0x10) at the subtile.
int nav_subtile_is_lava(s32 stl_x, s32 stl_y);
