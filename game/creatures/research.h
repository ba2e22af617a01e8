// Research of the keepers. Creatures working in a RESEARCH room (states 30 and 31) make
// research points for their owner; every turn each player's points go to the first item of
// its research list that is allowed and not yet had (a power, a room kind or a creature
// kind), and an item whose amount is reached becomes available: a power as a spell book put
// in a research room, a room kind as buildable, a creature kind as attractable. A power
// waits, its points kept, while no research room has space for the book. The module also
// holds the services the room work shares: the work modifiers, the room kind test, the
// rooms' fill and draw on creatures, and the distance to a room's centre.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Dungeon;
struct Room;
struct Thing;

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
// Empties the player's list and marks it as the level script's own.
void clear_research_list(s32 player);
// The index of the first power or room item that is allowed and not yet had; -1 when none
// (creature items are never chosen here).
s32 research_find_next_item(Dungeon* dungeon);
// Once a turn per player: chooses the item, and completes it once the points reach its
// amount.
void process_player_research(s32 player);
// Gives the current item its whole amount, so that it completes on the next turn.
void complete_current_research(s32 player);
// The current item's amount in 256ths, 0 when none.
s32 get_current_research_amount(s32 player);

// The owner is a keeper with something left to research and the kind researches.
bool creature_can_research(const Thing* creature);
// A room work amount after the creature's modifiers: doubled under the speed spell, 4/3
// while it is recently slapped, and 4/3 when its owner tortures a creature of its kind.
s32 creature_work_modifiers(const Thing* creature, s32 amount);
// A sum held in a record's 32-bit counter (work points in 256ths, gold): a value past the
// counter's range (a list or a record from outside, a very long level) stops at its end.
s32 record_counter_clamped(s64 value);
// The room record is in use and of the kind (the creature is the one asking).
int room_is_of_kind(const Room* room, s32 kind, const Thing* creature);
// The larger of the x and y distances (map units) from the position to the corner of the
// room's centre subtile.
s32 distance_to_room_centre(const MapPosition* pos, const Room* room);

// How full the player's rooms of the kind are: their used amount x 256 over their total
// capacity, 0 when they have none.
s32 room_kind_fill(s32 room_kind, s32 player);
// How many more creatures of the kind the player's rooms of the room kind draw (negative
// when they draw fewer than it has): for room kinds 0, DUNGEON_HEART, LAIR and BRIDGE
// minus its count of the kind; for TREASURE a third of the fill of its treasure slabs;
// for WORKSHOP and GARDEN a quarter of their slabs, for the others a third, minus that
// count.
s32 room_attraction_vacancy(s32 room_kind, s32 player, s32 creature_kind);

// States 30 and 31 (rows of the creature state table); research_work_turn is also the
// check of state 31 on each step of a walk inside the room (1: the creature was reset).
s16 process_starting_research(Thing* creature);
s16 process_researching(Thing* creature);
s16 research_work_turn(Thing* creature);
