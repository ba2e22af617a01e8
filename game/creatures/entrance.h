// Creature generation and arrival through the portals (rooms of kind ENTRANCE): each
// dungeon's attraction score, the interval between its arrivals, the weighted draw of the
// kind from game_seed, the new creature's walk to the heart, the shared creature pool,
// and the states in which creatures leave through a portal or join a keeper on sight.
//
// Every draw here comes from game_seed in a fixed order: per generation attempt one draw
// of the kind (when a kind may come), then the draws of finding a random portal, a free
// point in it and of the creature's creation.
#pragma once

#include "base/types.h"

struct Dungeon;
struct Room;
struct Thing;

// Base weight of each creature kind in the draw of an arriving kind (kind 0 never comes).
extern const u8 generation_base_weight[32];

// Once per game turn, from the dungeon update: the scores when due, then each playing
// keeper's arrival when its interval has passed (within its portals, creature limit,
// gold and lair space).
void process_creature_generation();
// Each keeper's attraction scores from its rooms, gold, area, workers, research,
// manufacture and training, battles, scavenging and portals.
void compute_dungeon_attraction_scores();
// Each keeper's turns between arrivals: the generation speed for the most attractive,
// proportionally more for the others (0 for all with a speed of -1). Returns 1.
int compute_generation_intervals();
// The kind that comes to the player's dungeon, drawn by weight among the kinds it may
// get; 0 when none may.
s32 choose_generated_creature_kind(s32 player);
// The pool entry of the kind (-1 unlimited) becomes the number when the number is -1
// or 0 or the entry is -1, else grows by it; with the flag an unlimited entry stays so.
void creature_pool_add(s32 kind, s32 number, u8 keep_unlimited);
// One creature of the kind leaves the pool (an unlimited entry stays): 1, or 0 with a
// report when the kind's entry is 0 (or the kind out of range).
s32 creature_pool_remove(s32 kind);
// The free space of the dungeon's lairs less the lair space its creatures without a lair
// still need; may be negative.
s32 dungeon_free_lair_space(const Dungeon* dungeon);
// A creature of the kind for the room's owner at a random free point of the portal room,
// walking to its owner's heart when it can; null (with a report) when none was made.
Thing* create_creature_at_entrance(Room* room, s32 kind);

// States of the arrival and the leaving (rows of the creature state table).
s16 process_leaving_dungeon(Thing* creature);          // 50
s16 process_leaving_through_portal(Thing* creature);   // 51
s16 process_dismissed_through_portal(Thing* creature); // 90
s16 process_fleeing_lost_dungeon(Thing* creature);     // 139
s16 process_arrived_at_heart(Thing* creature);         // 144
// Move check of a walking neutral creature (state 48): it joins the first keeper whose
// heart it comes within 1536 of. 1 when it joined.
s16 check_neutral_near_heart(Thing* creature);
