// Hero behaviour. The hero player's creatures take no jobs in rooms; they invade. A hero
// chooses a player whose heart it can reach, then pursues its party's objective there:
// destroy rooms, hunt creatures, strike the dungeon heart, or steal gold and carry it out
// through a hero gate. Tunnellers dig their way in first (state 28, navigation/tunnel.h),
// and arrive in hero_arriving. The guard-post and gold-carrying states live here too.
//
// Random draws here come from game_seed.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// CreatureControl::hero_objective, by the level script's names.
enum HeroObjective : u8 {
    HObj_NONE = 0,
    HObj_ATTACK_ROOMS = 1,
    HObj_ATTACK_ENEMIES = 2,
    HObj_ATTACK_DUNGEON_HEART = 3,
    HObj_STEAL_GOLD = 4,
    HObj_STEAL_SPELLS = 5,
    HObj_DEFEND_PARTY = 6,
};

// The hero heads for the player's dungeon: it tunnels to the position's subtile and then
// arrives (state 77). The position form leaves it without a target player.
void hero_head_for_player(Thing* hero, s32 player, const MapPosition* pos);
void hero_head_for_position(Thing* hero, const MapPosition* pos);
// The first hero gate in the object list that the creature can set up a route to, or null.
Thing* find_hero_gate(Thing* creature);
// Player p's record is in use with a dungeon, its heart stands and the creature can walk to it.
int hero_can_reach_player_heart(Thing* creature, s32 player);
// When the hero may choose (it then may not again until allowed): the first player 0..4
// whose heart it can reach, else -1.
s32 hero_choose_target_player(Thing* creature);
// The hero starts an object fight with the heart of player p (0..4, not its owner): 1, or
// 0 when that player has no heart.
int hero_attack_heart(Thing* creature, s32 player);

// The states (process routines).
s16 hero_seeking_objective_process(Thing* creature);   // 34
s16 taking_gold_home_process(Thing* creature);         // 35
s16 finding_gold_drop_spot_process(Thing* creature);   // 36
s16 dropping_gold_process(Thing* creature);            // 37
s16 hero_arriving_process(Thing* creature);            // 77
s16 arriving_at_guard_post_process(Thing* creature);   // 104
s16 guarding_process(Thing* creature);                 // 105
s16 hero_entering_gate_process(Thing* creature);       // 128
s16 hero_in_gate_process(Thing* creature);             // 129
s16 attacking_room_process(Thing* creature);           // 130 and 132
