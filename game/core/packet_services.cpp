#include "game/core/packet_services.h"

#include "game/core/structs.h"
#include "game/core/tools.h"

void script_process_turn() {}

namespace {

bool action_point_thing_in_range(const ActionPoint* apt, const Thing* thing) {
    const s32 tx = thing->position.x >> 8, ty = thing->position.y >> 8;
    const s32 px = apt->x >> 8, py = apt->y >> 8;
    if (apt->range == 0) return tx == px && ty == py;
    return get_2d_distance_xy(tx, ty, px, py) < (apt->range >> 8);
}

bool action_point_list_reaches(const ActionPoint* apt, u16 first) {
    u32 guard = 0;
    for (u16 n = first; n != 0 && guard < CREATURE_CONTROLS_COUNT; ++guard) {
        const Thing* thing = thing_get(n);
        if (thing_is_invalid(thing)) break;
        if (action_point_thing_in_range(apt, thing)) return true;
        n = creature_control_get(thing->control_number)->next_creature;
    }
    return false;
}

} // namespace

void action_points_update() {
    for (u32 i = 1; i < ACTION_POINTS_COUNT; ++i) {
        ActionPoint* apt = &game.action_points[i];
        if (!(apt->flags & APF_IN_USE) || (i + game.GameTurn) % 32 != 0) continue;
        for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
            if (!(game.players[p].player_flags & PLF_IN_USE) || (apt->players_reached & (1u << p))) continue;
            const Dungeon* dungeon = dungeon_get(p);
            if (action_point_list_reaches(apt, dungeon->creature_list) ||
                action_point_list_reaches(apt, dungeon->worker_list))
                apt->players_reached = static_cast<u8>(apt->players_reached | (1u << p));
        }
    }
}

void packet_file_save_turn() {}
