// Research of the keepers.
#pragma once

#include "base/types.h"

struct Dungeon;

// Research item kinds.
enum : u8 {
    RESEARCH_POWER = 1,
    RESEARCH_ROOM = 2,
    RESEARCH_CREATURE = 3,
};

// Appends the item to the end of the player's research list: 1, or 0 when the list is
// full ("TOO MUCH RESEARCH FOR PLAYER %d") or the player number is out of range.
int add_research_item(s32 player, s32 kind, s32 model, s32 amount);
// add_research_item for each of the 5 players in turn; returns 1.
int add_research_item_all_players(s32 kind, s32 model, s32 amount);
void clear_research_list(s32 player);
s32 research_find_next_item(Dungeon* dungeon);
// How full the player's rooms of the kind are: their used amount x 256 over their total
// capacity, 0 when they have none.
s32 room_kind_fill(s32 room_kind, s32 player);
// How many more creatures of the kind the player's rooms of the room kind draw (negative
// when they draw fewer than it has): for room kinds 0, DUNGEON_HEART, LAIR and BRIDGE
// minus its count of the kind; for TREASURE a third of the fill of its treasure slabs;
// for WORKSHOP and GARDEN a quarter of their slabs, for the others a third, minus that
// count.
s32 room_attraction_vacancy(s32 room_kind, s32 player, s32 creature_kind);
void process_player_research(s32 player);
