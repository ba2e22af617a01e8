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
void process_player_research(s32 player);
