// Rooms: which of a player's rooms a thing should go to (the nearest, one with space, a
// random one) and where in a room it can stand. Every draw comes from game_seed, so all
// machines of a game pick the same room and point; on equal distance the room met first
// in the owner's list (the newer one) wins.
#include <cstdlib>

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

using namespace room_detail;

namespace {

// The radius class of the thing's footprint: the route search's class for a creature, the
// smallest for everything else.
s32 size_class(const Thing* thing) {
    // The class counts half subtiles: point_at multiplies it by 128, and a subtile is 256 position
    // units wide. Class 1 is a radius of 128, so half a subtile.
    if (thing->thing_class == TCls_Creature) return creature_route_radius_index(thing) + 1;
    return 1;
}

// The point at the subtile's centre on the floor under the thing's footprint; 0 when the
// thing would touch a wall there.
int point_at(const Thing* thing, s32 x, s32 y, MapPosition* out) {
    MapPosition pos = subtile_centre(x, y);
    const s32 radius = size_class(thing) * 128;
    pos.z = static_cast<u16>(get_thing_floor_height_at_radius(thing, &pos, radius));
    // The copy to out comes after this test, so a refused point leaves the caller's position as it
    // was. Searches can therefore pass the same out for one subtile after another.
    if (thing_in_wall_at_radius(thing, &pos, radius)) return 0;
    *out = pos;
    return 1;
}

using SubtileTest = bool (*)(const Thing* thing, s32 x, s32 y);

// The limit is strict here: floor class 4 fails, while open_floor_without_object lets it through.
// Objects standing on the subtile are not looked at.
bool open_floor(const Thing*, s32 x, s32 y) {
    return !subtile_is_solid(x, y) && nav_floor_class(x, y) < 4;
}

// The column must be exactly 1 high, so both a lower and a higher one are refused, and the floor
// class plays no part.
bool floor_without_object(const Thing*, s32 x, s32 y) {
    return column_height_at(x, y) == 1 && !object_stands_on(x, y);
}

bool open_floor_without_object(const Thing*, s32 x, s32 y) {
    return !subtile_is_solid(x, y) && nav_floor_class(x, y) <= 4 && !object_stands_on(x, y);
}

// The subtiles of a room in random order: a random starting slab, then the list order
// (wrapping), each slab from a random first subtile of its nine. Calls visit(x, y) until it
// returns true; 1 then, 0 when none did. skip_slab is left out.
template <class Visit> int random_room_order(const Room* room, s32 skip_slab, Visit visit) {
    const s32 n = room->slab_count;
    // An empty room is reported and left before the draws below, so it takes no number from
    // game_seed.
    if (n == 0) {
        report_error(ROOM_MODULE, __LINE__, "Number of slabs for room is zero");
        report_error(ROOM_MODULE, __LINE__,
                     (room->room_flags & RoF_IN_USE) ? "Room used structure is set"
                                                     : "Room used structure is ZERO");
        return 0;
    }
    s32 slab = nth_slab(room, static_cast<s32>(game_random(static_cast<u32>(n))));
    // Both limits are needed: k stops the wrapping walk after one round of n slabs, and slab 0
    // ends it when there is no slab to go on with.
    for (s32 k = 0; k < n && slab != 0; ++k, slab = next_slab_wrapping(room, slab)) {
        // This draw comes before the skip test, so the skipped slab also uses up a number. Moving
        // it below the test would shift the draws that follow.
        const s32 start = static_cast<s32>(game_random(9));
        if (slab == skip_slab) continue;
        const s32 sx = slab % MAP_SLABS, sy = slab / MAP_SLABS;
        for (s32 i = 0; i < 9; ++i) {
            // The index runs row by row through the 3 by 3 block. With start 7 and i 3 it is 10 %
            // 9 = 1, the middle subtile of the top row; start 7 and i 0 gives index 7, the middle
            // of the bottom row.
            const s32 index = (start + i) % 9;
            if (visit(3 * sx + index % 3, 3 * sy + index / 3)) return 1;
        }
    }
    return 0;
}

// The cheap subtile test runs first and point_at, which needs the floor height and the wall check,
// only for subtiles that pass it. A null failure text keeps an unsuccessful search quiet.
int random_point(const Thing* thing, const Room* room, s32 skip_slab, SubtileTest test, MapPosition* out,
                 const char* failure) {
    const int found = random_room_order(
        room, skip_slab, [&](s32 x, s32 y) { return test(thing, x, y) && point_at(thing, x, y, out); });
    // An empty room has already been reported by random_room_order, so the failure text is kept
    // for rooms that have slabs but no fitting point.
    if (!found && failure != nullptr && room->slab_count != 0)
        report_error(ROOM_MODULE, __LINE__, "%s", failure);
    return found;
}

// Distance in whole subtiles along x plus y, ignoring walls. A thing at x 2650, y 1300 stands on
// subtile 10, 5; with a room centre of 14, 3 the distance is 4 + 2 = 6.
s32 distance_to(const Thing* thing, const Room* room) {
    return std::abs((thing->position.x >> 8) - room->centre_x) +
           std::abs((thing->position.y >> 8) - room->centre_y);
}

// A candidate room passes when a first point exists for the thing and, for a creature, a
// route leads there.
bool reachable(Thing* thing, const Room* room, u8 nav_flags) {
    // The point only serves as a probe and is dropped, so a caller that wants to go to the room
    // has to pick its own. A room without a standing point is also reported by
    // find_first_point_in_room.
    MapPosition pos{};
    if (!find_first_point_in_room(thing, room, &pos)) return false;
    if (thing->thing_class == TCls_Creature && !creature_can_navigate_to(thing, &pos, nav_flags))
        return false;
    return true;
}

using RoomTest = bool (*)(const Room* room, s32 amount);

// Stands for "no condition", so that the same list walkers serve searches with and without a test.
bool any_room(const Room*, s32) {
    return true;
}
bool min_used(const Room* room, s32 amount) {
    return room->used_capacity >= amount;
}
bool spare_capacity(const Room* room, s32 amount) {
    // The sum is made in s32, so it does not wrap at 16 bits. With a total of 20 and 17 used, an
    // amount of 3 passes and 4 does not.
    return room->total_capacity >= room->used_capacity + amount;
}
bool spare_storage(const Room* room, s32) {
    // stored_amount shares its bytes with the other kind data, such as the lair counts and the
    // entrance links. The test therefore has meaning only for kinds that keep an amount there.
    return room->stored_amount < room->total_capacity;
}

// Returns 0, the nil room, for an owner without a dungeon or a kind outside the table, so the list
// walks below simply do not start.
u16 first_of_kind(s32 player, s32 kind) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return 0;
    return dungeon_get(static_cast<u32>(player))->room_kind_first[kind];
}

// The nearest room of the kind's list that passes the test; the point and route tests run
// only for a room nearer than the best so far.
void nearest_of_kind(Thing* thing, s32 player, s32 kind, u8 nav_flags, RoomTest test, s32 amount, Room** best,
                     s32* best_distance) {
    // The guard ends the walk after ROOMS_COUNT steps even if the links should form a loop. best
    // and best_distance carry over from call to call, which lets a caller search several kinds for
    // one overall nearest room.
    for (u16 n = first_of_kind(player, kind), guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        n = room->next_of_kind;
        if (!test(room, amount)) continue;
        const s32 d = distance_to(thing, room);
        if (d >= *best_distance) continue;
        if (!reachable(thing, room, nav_flags)) continue;
        *best = room;
        *best_distance = d;
    }
}

Room* nearest(Thing* thing, s32 player, s32 kind, u8 nav_flags, RoomTest test, s32 amount) {
    Room* best = nullptr;
    // The largest s32 value lets the first reachable room win whatever its distance.
    s32 best_distance = 0x7FFFFFFF;
    nearest_of_kind(thing, player, kind, nav_flags, test, amount, &best, &best_distance);
    return best;
}

Room* random_of_kind(Thing* thing, s32 player, s32 kind, u8 nav_flags, RoomTest test) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return nullptr;
    const s32 m = dungeon_get(static_cast<u32>(player))->rooms_of_kind[kind];
    // Left before the draw, so a kind with no rooms takes no number from game_seed.
    if (m == 0) return nullptr;
    const u16 head = first_of_kind(player, kind);
    u16 n = head;
    for (u32 steps = game_random(static_cast<u32>(m)); steps > 0 && n != 0; --steps)
        n = room_get(n)->next_of_kind;
    // If the stored count is larger than the list is long, the walk can run off the end; the
    // search then starts at the head.
    if (n == 0) n = head;
    for (s32 k = 0; k < m && n != 0; ++k) {
        Room* room = room_get(n);
        if (test(room, 0) && reachable(thing, room, nav_flags)) return room;
        // Wraps to the head so that rooms before the random start get their turn. With three rooms
        // and a start at the second, the order is second, third, first.
        n = room->next_of_kind != 0 ? room->next_of_kind : head;
    }
    return nullptr;
}

Room* random_room(Thing* thing, s32 player, s32 kind, u8 nav_flags, RoomTest test) {
    if (kind != -1) return random_of_kind(thing, player, kind, nav_flags, test);
    // Kind -1 means any kind: a random first kind, then the others in order with wrapping. Each
    // kind that has rooms makes its own draw for the starting room, so the number of draws depends
    // on how many kinds are tried.
    s32 k = static_cast<s32>(game_random(ROOM_KINDS_TOTAL));
    for (s32 i = 0; i < ROOM_KINDS_TOTAL; ++i, k = (k + 1) % ROOM_KINDS_TOTAL)
        if (Room* room = random_of_kind(thing, player, k, nav_flags, test)) return room;
    return nullptr;
}

} // namespace

// ---- Room finders -------------------------------------------------------------------------

Room* find_nearest_room_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags) {
    if (kind != -1) return nearest(thing, player, kind, nav_flags, any_room, 0);
    Room* best = nullptr;
    s32 best_distance = 0x7FFFFFFF;
    // The kinds share one best room, and a later room must be strictly nearer to replace it. On
    // equal distance between kinds the lower kind number wins.
    for (s32 k = 1; k < ROOM_KINDS_TOTAL; ++k)
        nearest_of_kind(thing, player, k, nav_flags, any_room, 0, &best, &best_distance);
    return best;
}

Room* find_nearest_room_except_kinds(Thing* thing, s32 player, s32 kind_a, s32 kind_b, u8 nav_flags) {
    Room* best = nullptr;
    s32 best_distance = 0x7FFFFFFF;
    // An excluded kind that matches no k, such as -1, leaves nothing out.
    for (s32 k = 1; k < ROOM_KINDS_TOTAL; ++k)
        if (k != kind_a && k != kind_b)
            nearest_of_kind(thing, player, k, nav_flags, any_room, 0, &best, &best_distance);
    return best;
}

Room* find_nearest_room_with_min_used(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount) {
    return nearest(thing, player, kind, nav_flags, min_used, amount);
}

Room* find_nearest_room_with_spare_capacity(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount) {
    return nearest(thing, player, kind, nav_flags, spare_capacity, amount);
}

Room* find_nearest_room_with_spare_storage(Thing* thing, s32 player, s32 kind, u8 nav_flags) {
    return nearest(thing, player, kind, nav_flags, spare_storage, 0);
}

Room* find_room_with_min_used_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount) {
    // Takes the first room in list order that passes, not the nearest. The amount is checked first
    // because the reach test may need a route search.
    for (u16 n = first_of_kind(player, kind), guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        n = room->next_of_kind;
        if (min_used(room, amount) && reachable(thing, room, nav_flags)) return room;
    }
    return nullptr;
}

Room* find_random_room_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags) {
    return random_room(thing, player, kind, nav_flags, any_room);
}

Room* find_random_room_with_spare_storage(Thing* thing, s32 player, s32 kind, u8 nav_flags) {
    return random_room(thing, player, kind, nav_flags, spare_storage);
}

// No thing is given, so neither a standing point nor a route is checked. A caller with a creature
// still has to find out whether it can get there.
Room* find_room_with_spare_capacity(s32 player, s32 kind, s32 amount) {
    for (u16 n = first_of_kind(player, kind), guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        if (spare_capacity(room, amount)) return room;
        n = room->next_of_kind;
    }
    return nullptr;
}

Room* find_room_with_spare_storage(s32 player, s32 kind) {
    for (u16 n = first_of_kind(player, kind), guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        if (spare_storage(room, 0)) return room;
        n = room->next_of_kind;
    }
    return nullptr;
}

Room* find_random_room_of_kind(s32 player, s32 kind) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return nullptr;
    const s32 m = dungeon_get(static_cast<u32>(player))->rooms_of_kind[kind];
    if (m == 0) return nullptr;
    u16 n = first_of_kind(player, kind);
    for (u32 steps = game_random(static_cast<u32>(m)); steps > 0 && n != 0; --steps)
        n = room_get(n)->next_of_kind;
    // Unlike random_of_kind, this does not fall back to the head. With a count of 3 but two rooms
    // in the list, a draw of 2 steps past the second room and ends here with null.
    if (n == 0) {
        report_error(ROOM_MODULE, __LINE__, "THIS SHOULD NOT HAPPEN - ROOM COUNT WRONG?");
        return nullptr;
    }
    return room_get(n);
}

// ---- Points in rooms ----------------------------------------------------------------------

int find_first_point_in_room(const Thing* thing, const Room* room, MapPosition* out) {
    // No draw is made: slabs go in list order and subtiles row by row, so the same map gives the
    // same point. That lets the reach tests call this without disturbing game_seed. The count
    // stops the walk if the chain is longer than slab_count.
    s32 count = 0;
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
                if (open_floor(thing, x, y) && point_at(thing, x, y, out)) return 1;
    }
    report_error(ROOM_MODULE, __LINE__, "Could not find valid FIRST point in room for creature");
    return 0;
}

int find_random_point_in_room(const Thing* creature, const Room* room, MapPosition* out) {
    // The -1 matches no slab number, so no slab is left out.
    return random_point(creature, room, -1, open_floor, out,
                        "Could not find valid RANDOM point in room for creature");
}

int find_random_point_in_room_for_thing(const Thing* thing, const Room* room, MapPosition* out) {
    return random_point(thing, room, -1, floor_without_object, out,
                        "Could not find valid RANDOM point in room for thing");
}

int find_random_point_in_room_except_slab(const Thing* thing, const Room* room, s32 slab_number,
                                          MapPosition* out) {
    // With one slab there may be nothing left besides the excluded one, so the call ends quietly,
    // without a draw or an error report.
    if (room->slab_count < 2) return 0;
    return random_point(thing, room, slab_number, open_floor_without_object, out,
                        "Could not find valid RANDOM point in room for thing");
}

int find_other_room_point_for_thing(const Thing* thing, const Room* room, MapPosition* out) {
    const u16 head = first_of_kind(room->owner, room->kind);
    // Candidates are the other rooms of the same owner and kind that can still store something;
    // the given room itself never qualifies.
    auto qualifies = [room](const Room* r) { return r != room && r->stored_amount < r->total_capacity; };
    s32 m = 0;
    for (u16 n = head, guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard, n = room_get(n)->next_of_kind)
        if (qualifies(room_get(n))) ++m;
    if (m == 0) return 0;
    // The starting room counts only the rooms that qualify.
    s32 skip = static_cast<s32>(game_random(static_cast<u32>(m)));
    u16 n = head;
    for (s32 guard = 0; guard < ROOMS_COUNT; ++guard, n = room_get(n)->next_of_kind) {
        // Rooms that do not qualify do not use up a skip. With a skip of 1, the first qualifying
        // room lowers it to 0 and the second ends the loop. Since m is above 0, such a room exists
        // in the list.
        if (!qualifies(room_get(n))) continue;
        if (skip-- == 0) break;
    }
    // Only qualifying rooms count as tried, so the walk may pass over others, wrapping at the end
    // of the list. The guard allows two full rounds of the table before giving up.
    for (s32 tried = 0, guard = 0; tried < m && guard < 2 * ROOMS_COUNT; ++guard) {
        const Room* r = room_get(n);
        if (qualifies(r)) {
            ++tried;
            if (find_random_point_in_room_for_thing(thing, r, out)) return 1;
        }
        n = r->next_of_kind != 0 ? r->next_of_kind : head;
    }
    return 0;
}

int find_point_near_creature_in_room(const Thing* creature, const Room* room, MapPosition* out) {
    // Both draws are made up front, so each call takes two numbers from game_seed whatever the
    // slabs turn out to be. The same starting subtile is used for every slab looked at.
    const s32 start = static_cast<s32>(game_random(9));
    const s32 first_direction = static_cast<s32>(game_random(4));
    const s32 cx = subtile_to_slab[creature->position.x >> 8],
              cy = subtile_to_slab[creature->position.y >> 8];
    // The remainder keeps the index inside the creature table. Lava is avoided only by kinds that
    // take damage from it.
    const bool lava_hurts = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].lava_damage != 0;
    // Steps 0 to 3 look at the four neighbouring slabs from a random direction onwards; step 4
    // keeps the creature's own slab, which is thus the last choice.
    for (s32 k = 0; k < 5; ++k) {
        s32 sx = cx, sy = cy;
        if (k < 4) {
            sx += map_sides[(first_direction + k) % 4][0];
            sy += map_sides[(first_direction + k) % 4][1];
        }
        // The map check must come first, because a neighbour of an edge slab can lie outside the
        // map and has no entry to read.
        if (!slab_is_on_map(sx, sy) || slab_map_entry(sx, sy)->room != room->index) continue;
        for (s32 i = 0; i < 9; ++i) {
            const s32 index = (start + i) % 9;
            const s32 x = 3 * sx + index % 3, y = 3 * sy + index / 3;
            if (subtile_is_solid(x, y)) continue;
            if (lava_hurts) {
                const s32 top = get_top_cube_at(x, y);
                if (top == CUBE_LAVA_A || top == CUBE_LAVA_B) continue;
            }
            // The first subtile that gets this far settles the call: the result is point_at's
            // answer for it, 0 included.
            return point_at(creature, x, y, out);
        }
    }
    return 0;
}

Thing* find_random_thing_in_room(s32 thing_class, s32 model, const Room* room) {
    if (room == nullptr || room->index == 0 || !(room->room_flags & RoF_IN_USE)) {
        report_error(ROOM_MODULE, __LINE__, "INVALID ROOM PASSED");
        return nullptr;
    }
    Thing* found = nullptr;
    // The visitor leaves the thing in found and stops the walk at the first hit, so the return
    // value is not needed: found stays null when nothing matched.
    random_room_order(room, -1, [&](s32 x, s32 y) {
        found = mapwho_find_thing(thing_class, model, x, y);
        return found != nullptr;
    });
    return found;
}

int creature_can_reach_room(Thing* creature, const Room* room, u8 nav_flags) {
    MapPosition pos{};
    if (!find_first_point_in_room(creature, room, &pos)) return 0;
    // The route is tested to the room's first standing point only, the same point that the room
    // finders probe.
    return creature_can_navigate_to(creature, &pos, nav_flags) ? 1 : 0;
}
