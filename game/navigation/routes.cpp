// Routes of the creatures and the navigation byte map.
#include "game/navigation/routes.h"

#include <cstring>

#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/turn_watch.h"
#include "game/fabric/door.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/navigate.h"

namespace {

// Condenses the map into one navigation byte per subtile, hands the bytes to the mesh
// triangulation and answers route questions on that mesh. nav_map_build does the whole map and
// installs the edge test; nav_map_update_area refreshes a rectangle, and both take their bytes
// from nav_map_value_at. A route query writes nav_door_owner and nav_lava_allowed, runs its search
// and clears the lava setting; routes_edge_test judges edges by these two globals. The length and
// reachability queries share routes_path, so each overwrites the other's waypoints.
constexpr const char* MODULE = "routes";
// The whole fill covers subtiles 0..254 in both axes; row and column 255 stay 0.
constexpr s32 NAV_FILL_LAST = 254;
// An area update keeps within these subtiles.
constexpr s32 NAV_AREA_MIN = 2;
constexpr s32 NAV_AREA_MAX = 252;

// The route of the module's own queries (the length query).
NavPath routes_path;

bool cube_is_lava(s32 cube) {
    return cube == CUBE_LAVA_A || cube == CUBE_LAVA_B || (cube >= 294 && cube <= 302);
}

// Both corners are included; a rectangle whose first corner lies past its last writes nothing.
void nav_fill_rect(s32 x1, s32 y1, s32 x2, s32 y2) {
    for (s32 y = y1; y <= y2; ++y)
        for (s32 x = x1; x <= x2; ++x) game.nav_map[y * MAP_SUBTILES + x] = nav_map_value_at(x, y);
}

// The lock owner code of a player: its own number, 5 for the hero, 6 for the neutral.
s32 nav_lock_owner_code(s32 owner) {
    if (owner == game.hero_player_number) return NAV_LOCK_OWNER_HERO;
    if (owner == game.neutral_player_number) return NAV_LOCK_OWNER_NEUTRAL;
    return owner;
}

// The search settings of a creature's request: doors of its own owner block unless the
// route flags are set; lava is allowed by the creature.
void nav_settings_for(const Thing* creature, s32 route_flags) {
    nav_lava_allowed = creature_unharmed_by_lava(creature);
    nav_door_owner = route_flags != 0 ? -1 : creature->owner;
}

} // namespace

s32 nav_door_owner = -1;
s32 nav_lava_allowed = 0;
s32 nav_map_valid = 0;

u8 nav_door_value(s32 owner, s32 locked) {
    if (locked == 0) return NAV_BYTE_DOOR_OPEN;
    const s32 k = nav_lock_owner_code(owner);
    // Checked before coding, since k + 1 must fit the three bits 5..7; the largest code, 6, gives
    // 225.
    if (k < 0 || k > NAV_LOCK_OWNER_MAX) {
        report_error(MODULE, __LINE__, "Navigation door has player of larger than 6");
        return NAV_BYTE_DOOR_OPEN;
    }
    // Owner code 2 gives 1 + 32 * 3 = 97: bits 5..7 hold 3, and the low four bits hold 1, so the
    // edge test treats the door as floor level 1.
    return static_cast<u8>(1 + 32 * (k + 1));
}

u8 nav_map_value_at(s32 stl_x, s32 stl_y) {
    const MapElement* e = map_element_at(stl_x, stl_y);
    // Tested before the solid flag, so a door subtile that is also flagged solid still gets a door
    // byte.
    if (e->flags & MAPFL_DOOR) {
        const Thing* door = find_door_at(stl_x, stl_y);
        if (door == nullptr) {
            report_error(MODULE, __LINE__, "Navigation cannot find door for flagged position");
            return NAV_BYTE_DOOR_OPEN;
        }
        return nav_door_value(door->owner, door->door_locked);
    }
    if (e->flags & MAPFL_SOLID) return NAV_COLOUR_SOLID_BITS;
    const s32 height = column_height_bits(*map_element_column(e));
    u8 value = static_cast<u8>(height);
    // A column holds eight cubes: a floor field above that names no top cube to test.
    if (height <= COLUMN_CUBES && cube_is_lava(get_top_cube_at(stl_x, stl_y)))
        value = static_cast<u8>(value | NAV_BYTE_LAVA);
    return value;
}

s32 nav_map_build() {
    std::memset(game.nav_map, 0, sizeof game.nav_map);
    nav_fill_rect(0, 0, NAV_FILL_LAST, NAV_FILL_LAST);
    triangulate_map(game.nav_map);
    nav_edge_test_set(routes_edge_test);
    nav_map_valid = 1;
    game.nav_map_changed = 1;
    return 1;
}

s32 nav_map_update_area(s32 x1, s32 y1, s32 x2, s32 y2) {
    const TurnStageNested watched(TST_MESH, &turn_watch_mesh_updates);
    // A partial refresh needs the bytes outside its rectangle to hold map values, so the first one
    // fills the whole byte map.
    if (!nav_map_valid) {
        nav_fill_rect(0, 0, NAV_FILL_LAST, NAV_FILL_LAST);
        nav_map_valid = 1;
    }
    // Subtiles 10..12 become 9..13, while a lower corner of 1 is raised to 2.
    x1 = x1 - 1 < NAV_AREA_MIN ? NAV_AREA_MIN : x1 - 1;
    y1 = y1 - 1 < NAV_AREA_MIN ? NAV_AREA_MIN : y1 - 1;
    x2 = x2 + 1 > NAV_AREA_MAX ? NAV_AREA_MAX : x2 + 1;
    y2 = y2 + 1 > NAV_AREA_MAX ? NAV_AREA_MAX : y2 + 1;
    nav_fill_rect(x1, y1, x2, y2);
    triangulate_area(game.nav_map, x1, y1, x2, y2);
    return 1;
}

s32 routes_edge_test(u8 from, u8 to) {
    // A climb of more than one level is refused, a drop of any depth passes: level 2 to 4 fails, 4
    // to 0 does not.
    if ((to & 15) - (from & 15) > 1) return 0;
    // Without high bits the target is neither lava nor a locked door, so the search settings do
    // not matter.
    if ((to & ~15) == 0) return 1;
    if (nav_door_owner != -1) {
        // Undoes nav_door_value: 97 >> 5 is 3, less 1 gives owner code 2. A byte without a lock
        // gives -1, which the test above keeps from matching. Doors locked by other players do not
        // block.
        s32 k = ((to >> 5) & 7) - 1;
        if (k == NAV_LOCK_OWNER_HERO)
            k = game.hero_player_number;
        else if (k == NAV_LOCK_OWNER_NEUTRAL)
            k = game.neutral_player_number;
        if (k == nav_door_owner) return 0;
    }
    // Only stepping from dry ground onto lava is refused; a creature already on lava may cross it
    // and leave.
    if ((to & NAV_BYTE_LAVA) && !(from & NAV_BYTE_LAVA) && nav_lava_allowed == 0) return 0;
    return 1;
}

s32 nav_positions_connected(const MapPosition* a, const MapPosition* b) {
    return nav_connected(a->x, a->y, b->x, b->y);
}

s32 creature_unharmed_by_lava(const Thing* creature) {
    if (creature->movement_flags & TMV_FLYING) return 1;
    // Guards the stats index below; a model past the table counts as harmed by lava.
    if (creature->model >= CREATURE_KINDS_COUNT) return 0;
    return game.creature_stats[creature->model].lava_damage == 0 ? 1 : 0;
}

s32 creature_route_radius_index(const Thing* creature) {
    // A footprint beyond the table takes the largest class, which the search refuses.
    const s32 f = creature->footprint > NAV_FOOTPRINT_MAX ? NAV_FOOTPRINT_MAX : creature->footprint;
    return size_class_table[static_cast<size_t>(f)] - 1;
}

void creature_find_reachable_point_near(Thing* creature, const MapPosition* target, MapPosition* out,
                                        s32 route_flags) {
    nav_settings_for(creature, route_flags);
    s32 x = 0, y = 0;
    nearest_search(creature_route_radius_index(creature), creature->position.x, creature->position.y,
                   target->x, target->y, &x, &y);
    out->x = static_cast<u16>(x);
    out->y = static_cast<u16>(y);
    // Gives the floor lookup a fully set position, as it is passed the same object whose z it then
    // fills.
    out->z = 0;
    out->z = static_cast<u16>(get_thing_floor_height_at(creature, out));
    // The search works on the mesh with a size class, so the point is tested again against walls
    // for the creature itself.
    if (thing_in_wall_at(creature, out)) find_free_subtile_near(creature, out);
    nav_lava_allowed = 0;
}

s32 creature_route_length(Thing* creature, const MapPosition* target, s32 route_flags) {
    // Height is ignored, and the return comes before the search settings or routes_path are
    // touched.
    if (creature->position.x == target->x && creature->position.y == target->y) return 0;
    nav_settings_for(creature, route_flags);
    path_init8(&routes_path, creature->position.x, creature->position.y, target->x, target->y,
               NAV_MODE_SHORTEST, creature_route_radius_index(creature));
    // Cleared ahead of the no-route return, so permission to enter lava does not leak into a later
    // search.
    nav_lava_allowed = 0;
    if (routes_path.waypoint_count <= 0) return NAV_NO_ROUTE_LENGTH;
    s64 total = 0;
    s32 px = creature->position.x, py = creature->position.y;
    // Adds the straight legs from the creature through the waypoints: (0, 0) to (300, 400) to
    // (300, 1000) gives 500 + 600 = 1100. The second bound keeps the index inside the waypoint
    // array.
    for (s32 i = 0; i < routes_path.waypoint_count && i < NAV_WAYPOINTS_MAX; ++i) {
        const s64 dx = routes_path.waypoints[i].x - px, dy = routes_path.waypoints[i].y - py;
        total += nav_sqrt64(static_cast<u64>(dx * dx + dy * dy));
        px = routes_path.waypoints[i].x;
        py = routes_path.waypoints[i].y;
    }
    // A very long route is held one below NAV_NO_ROUTE_LENGTH, so it cannot be mistaken for no
    // route.
    return total >= NAV_NO_ROUTE_LENGTH ? NAV_NO_ROUTE_LENGTH - 1 : static_cast<s32>(total);
}

int creature_can_navigate_to(Thing* creature, const MapPosition* pos, u8 ignore_owners) {
    nav_settings_for(creature, ignore_owners);
    path_init8(&routes_path, creature->position.x, creature->position.y, pos->x, pos->y, NAV_MODE_SHORTEST,
               creature_route_radius_index(creature));
    nav_lava_allowed = 0;
    return routes_path.waypoint_count > 0 ? 1 : 0;
}

int nav_subtile_is_lava(s32 stl_x, s32 stl_y) {
    // Off-map subtiles answer 0. The answer comes from the stored byte, so it reflects the last
    // fill rather than the live map.
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return 0;
    return (game.nav_map[stl_y * MAP_SUBTILES + stl_x] & NAV_BYTE_LAVA) != 0;
}
