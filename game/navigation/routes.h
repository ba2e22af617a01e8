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

#include "base/types.h"

struct Thing;
struct MapPosition;

VORLAK_PACKED_BEGIN

// The 102-byte route of a creature, kept inside its CreatureControl record. Its fields
// belong to the route code; until it is written the record is carried as bytes.
struct CreatureRoute {
    u8 bytes[102];
};

VORLAK_PACKED_END

static_assert(sizeof(CreatureRoute) == 102);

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
// 1 when the creature's kind takes no lava damage or the creature flies.
s32 creature_unharmed_by_lava(const Thing* creature);
// The radius index (size class minus 1) of the route search for a creature's footprint.
s32 creature_route_radius_index(const Thing* creature);
// Nonzero when the navigation map has the lava bit (0x10) at the subtile.
int nav_subtile_is_lava(s32 stl_x, s32 stl_y);
