// Wander points: each player's two rings of random places in its dungeon (the slabs it has
// explored, and those it has not explored but can walk to from its heart), filled by one
// scan of the whole map at level start and then refreshed by a slice of the slab map each
// turn. The spreading of many candidates over few places is computed in IEEE double, in
// the order given below (the project builds with -ffp-contract=off), so that every machine
// picks the same slabs.
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/navigation/routes.h"

namespace {

constexpr s32 WANDER_SLABS = MAP_SLABS * MAP_SLABS;
constexpr s32 WANDER_SLABS_PER_TURN = 20;
constexpr s32 WANDER_POINTS_PER_TURN = 4;

s32 wander_centre_subtile(s32 slab) {
    const s32 sx = slab % MAP_SLABS, sy = slab / MAP_SLABS;
    return (3 * sy + 1) * MAP_SUBTILES + 3 * sx + 1;
}

void wander_add_point(WanderList* list, s32 subtile) {
    const s32 at = list->next_point >= 0 && list->next_point < WANDER_POINTS_MAX ? list->next_point : 0;
    list->points[at].x = u8(subtile % MAP_SUBTILES);
    list->points[at].y = u8(subtile / MAP_SUBTILES);
    list->next_point = (at + 1) % WANDER_POINTS_MAX;
    if (list->points_count < WANDER_POINTS_MAX) list->points_count++;
}

// Adds `wanted` of the n candidates spread evenly over them (all when n is not above it):
// the index is the truncated running sum of the double step n / wanted.
void wander_add_spread(WanderList* list, const s32* candidates, s32 n, s32 wanted) {
    if (n <= wanted) {
        for (s32 i = 0; i < n; ++i) wander_add_point(list, candidates[i]);
        return;
    }
    const double step = double(n) / double(wanted);
    double at = 0.0;
    for (s32 k = 0; k < wanted; ++k) {
        const s32 i = s32(at);
        wander_add_point(list, candidates[i < n ? i : n - 1]);
        at = at + step;
    }
}

} // namespace

int wander_point_valid(const WanderList* list, s32 subtile) {
    const s32 x = subtile % MAP_SUBTILES, y = subtile / MAP_SUBTILES;
    const s32 player = list->player;
    if (game.map_elements[subtile].flags & MAPFL_SOLID) return 0;
    if (game.nav_map[subtile] & NAV_BYTE_LAVA) return 0;
    const bool hero = player == game.hero_player_number;
    const bool revealed = subtile_revealed_to(x, y, player);
    if (list->explored) return hero || revealed ? 1 : 0;
    if (hero || revealed) return 0;
    // A player without a heart has nowhere its unexplored places could be reached from.
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(u32(player));
    if (dungeon->heart_thing == 0) return 0;
    const MapPosition corner{u16(x << 8), u16(y << 8), 0};
    return nav_positions_connected(&corner, &thing_get(dungeon->heart_thing)->position) ? 1 : 0;
}

int init_wander_points(WanderList* list, s32 player, u8 explored) {
    list->explored = explored;
    list->player = u8(player);
    list->player_bit = u8(1u << (player & 7));
    list->next_point = 0;
    list->next_slab = 0;
    list->slabs_per_turn = WANDER_SLABS_PER_TURN;
    list->points_per_turn = WANDER_POINTS_PER_TURN;
    list->reserved = 0;
    static s32 candidates[WANDER_SLABS];
    s32 n = 0;
    for (s32 slab = 0; slab < WANDER_SLABS; ++slab) {
        const s32 subtile = wander_centre_subtile(slab);
        if (wander_point_valid(list, subtile)) candidates[n++] = subtile;
    }
    wander_add_spread(list, candidates, n, WANDER_POINTS_MAX);
    return 1;
}

void update_wander_points(WanderList* list) {
    // The counts come from the record (a saved game): a slice is never longer than the map
    // nor than the candidates it may hold, and an out-of-range start starts the map again.
    const s32 to_test =
        list->slabs_per_turn > 0 && list->slabs_per_turn <= WANDER_SLABS ? list->slabs_per_turn : 0;
    s32 slab = list->next_slab >= 0 && list->next_slab < WANDER_SLABS ? list->next_slab : 0;
    static s32 candidates[WANDER_SLABS];
    s32 m = 0;
    for (s32 i = 0; i < to_test; ++i) {
        const s32 subtile = wander_centre_subtile(slab);
        if (wander_point_valid(list, subtile)) candidates[m++] = subtile;
        slab = (slab + 1) % WANDER_SLABS;
    }
    list->next_slab = slab;
    if (m == 0 || list->points_per_turn <= 0) return;
    wander_add_spread(list, candidates, m, list->points_per_turn);
}

int get_random_wander_point(const WanderList* list, MapPosition* out) {
    if (list->points_count <= 0) return 0;
    const s32 count = list->points_count < WANDER_POINTS_MAX ? list->points_count : WANDER_POINTS_MAX;
    const u32 i = game_random(u32(count));
    out->x = u16(list->points[i].x << 8);
    out->y = u16(list->points[i].y << 8);
    return 1;
}
