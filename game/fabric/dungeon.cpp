// Least form until the dungeon module lands: gold is taken from the dungeon's total,
// camera proximity is measured exactly.
#include "game/fabric/dungeon.h"

#include <cstring>

#include "game/core/structs.h"
#include "game/creatures/creature.h"

namespace {

int chessboard(const MapPosition& a, const MapPosition& b) {
    int dx = int(a.x) - int(b.x);
    int dy = int(a.y) - int(b.y);
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    return dx > dy ? dx : dy;
}

} // namespace

int dungeon_random_position(s32 /*player*/, u8 /*explored*/, Thing* /*thing*/, MapPosition* /*out_pos*/) {
    return 0;
}

s32 dungeon_take_gold(s32 player, s32 amount, u8 strict) {
    if (amount == 0) return 0;
    if (player < 0 || player >= DUNGEONS_COUNT) return -1;
    Dungeon* dungeon = &game.dungeons[player];
    s32 gold = dungeon->gold_total;
    if (gold < amount) {
        if (strict) return -1;
        amount = gold;
    }
    dungeon->gold_total = gold - amount;
    return amount;
}

void dungeons_count_area() {}
void dungeons_update() {}
s32 find_appropriate_dungeon(Thing* /*hero*/) {
    return -1;
}
int is_bonus_level(s32 level_number) {
    return level_number >= 100 && level_number <= 105;
}

int position_near_any_player_camera(const MapPosition* pos) {
    for (Player& player : game.players) {
        if ((player.player_flags & PLF_IN_USE) == 0 || (player.player_flags & PLF_LEFT_GAME) != 0) continue;
        const Camera* camera = player_current_camera(&player);
        if (camera != nullptr && chessboard(camera->position, *pos) <= 6144) return 1;
    }
    return 0;
}

int position_near_player_camera(s32 player, const MapPosition* pos) {
    if (player < 0 || player >= PLAYERS_COUNT) return 0;
    const Camera* camera = player_current_camera(&game.players[player]);
    return camera != nullptr && chessboard(camera->position, *pos) <= 11520;
}

void reveal_area_reachable_from(s32 player, s32 stl_x, s32 stl_y) {
    if (player < 0 || player > 3 || stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES)
        return;
    const u32 bit = 1u << (28 + player);
    for (MapElement& e : game.map_elements) e.data &= ~bit;
    // Flood fill over the slab grid: a slab is passable when its centre is not solid,
    // and a door of another player blocks.
    static u16 queue[MAP_SLABS * MAP_SLABS];
    static u8 seen[MAP_SLABS * MAP_SLABS];
    std::memset(seen, 0, sizeof seen);
    const s32 start_x = stl_x / 3, start_y = stl_y / 3;
    if (start_x >= MAP_SLABS || start_y >= MAP_SLABS) return;
    u32 head = 0, tail = 0;
    queue[tail++] = static_cast<u16>(start_y * MAP_SLABS + start_x);
    seen[start_y * MAP_SLABS + start_x] = 1;
    while (head < tail) {
        const s32 n = queue[head++];
        const s32 sx = n % MAP_SLABS, sy = n / MAP_SLABS;
        reveal_slab_to_player(player, sx, sy);
        static const s8 sides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const auto& d : sides) {
            const s32 nx = sx + d[0], ny = sy + d[1];
            if (nx < 0 || ny < 0 || nx >= MAP_SLABS || ny >= MAP_SLABS || seen[ny * MAP_SLABS + nx]) continue;
            const MapElement& centre = game.map_elements[(3 * ny + 1) * MAP_SUBTILES + 3 * nx + 1];
            const SlabMapEntry& slab = game.SlabMap[ny * MAP_SLABS + nx];
            const bool foreign_door = (centre.flags & 0x40) && (slab.owner & 7) != player;
            if ((centre.flags & 0x10) || foreign_door) continue;
            seen[ny * MAP_SLABS + nx] = 1;
            queue[tail++] = static_cast<u16>(ny * MAP_SLABS + nx);
        }
    }
}
void reveal_map_to_player(s32 /*player*/) {}
