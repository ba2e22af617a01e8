// Least form until the research module lands: the research list itself is kept exactly,
// and the rooms' fill and draw on creatures are computed in full.
#include "game/creatures/research.h"

#include <cstring>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"

int add_research_item(s32 player, s32 kind, s32 model, s32 amount) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    Dungeon* dungeon = &game.dungeons[player];
    if (dungeon->research_count >= RESEARCH_ITEMS_MAX) {
        report_error("research", __LINE__, "TOO MUCH RESEARCH FOR PLAYER %d", int(player));
        return 0;
    }
    ResearchItem& item = dungeon->research_list[dungeon->research_count];
    item.kind = u8(kind);
    item.model = u8(model);
    item.amount = amount;
    dungeon->research_count++;
    return 1;
}

int add_research_item_all_players(s32 kind, s32 model, s32 amount) {
    for (s32 player = 0; player < PLAYERS_COUNT; player++) add_research_item(player, kind, model, amount);
    return 1;
}

void clear_research_list(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    Dungeon* dungeon = &game.dungeons[player];
    std::memset(dungeon->research_list, 0, sizeof(dungeon->research_list));
    dungeon->research_count = 0;
}

s32 research_find_next_item(Dungeon* /*dungeon*/) {
    return -1;
}
void process_player_research(s32 /*player*/) {}

s32 room_kind_fill(s32 room_kind, s32 player) {
    const s32 fill = rooms_of_kind_used_fraction(player, room_kind);
    return fill < 0 ? 0 : fill;
}

s32 room_attraction_vacancy(s32 room_kind, s32 player, s32 creature_kind) {
    if (player < 0 || player >= DUNGEONS_COUNT || creature_kind < 0 || creature_kind >= CREATURE_KINDS_COUNT)
        return 0;
    const s32 count = game.dungeons[player].creature_kind_count[creature_kind];
    switch (room_kind) {
        case RoK_NONE:
        case RoK_DUNGEON_HEART:
        case RoK_LAIR:
        case RoK_BRIDGE: return -count;
        case RoK_TREASURE:
            return count_slabs_of_room_kind(player, room_kind) * room_kind_fill(room_kind, player) / 256 / 3;
        case RoK_WORKSHOP:
        case RoK_GARDEN: return count_slabs_of_room_kind(player, room_kind) / 4 - count;
        default: return count_slabs_of_room_kind(player, room_kind) / 3 - count;
    }
}
