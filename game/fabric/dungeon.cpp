// Least form until the dungeon module lands: gold is taken from the dungeon's total,
// camera proximity is measured exactly.
#include "game/fabric/dungeon.h"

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
void dungeon_add_claimed_area(s32 player, s32 n) {
    if (player < 0 || player >= DUNGEONS_COUNT || player == game.neutral_player_number) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    const s32 area = dungeon->claimed_area + n;
    dungeon->claimed_area = static_cast<u16>(area < 0 ? 0 : (area > 0xFFFF ? 0xFFFF : area));
}
void dungeon_remove_claimed_area(s32 player, s32 n) {
    dungeon_add_claimed_area(player, -n);
}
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

void reveal_map_to_player(s32 /*player*/) {}
