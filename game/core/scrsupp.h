// Level-script support: making the creatures, parties and tunnellers the script asks
// for at their locations, handing a player to the computer and showing objectives.
//
// A script location is a player number (0..4, or 8) for that player's dungeon heart,
// minus an action point number (-31..-1), or minus a hero door number less 1000.
// Every draw from game_seed here is part of the lockstep contract.
#pragma once

#include "base/types.h"

struct Thing;

constexpr s32 SCRIPT_HERO_DOOR_BASE = -1000;
constexpr u8 HERO_GATE_OBJECT_MODEL = 49;
constexpr u8 CREATURE_MODEL_TUNNELLER = 8;

Thing* script_create_creature(s32 owner, s32 kind, s32 location, s32 gold, s32 exp_level);
void script_create_creatures(s32 owner, s32 kind, s32 location, s32 count, s32 gold, s32 exp_level);
Thing* script_create_creature_at_action_point(s32 action_point, s32 thing_class, s32 kind, s32 owner,
                                              bool spread);
Thing* script_create_creature_at_hero_door(s32 door_number, s32 thing_class, s32 kind, s32 owner);
Thing* script_create_creature_at_heart(s32 kind, s32 owner, s32 heart_player);
// The party's leader, or null when no member was made.
Thing* script_create_party(s32 party, s32 owner, s32 location, s32 count);
// Sends a hero toward a random place of the dungeon heroes should head for (reported when
// there is none).
void send_tunneller_to_appropriate_dungeon(Thing* tunneller);
Thing* script_create_tunneller(s32 owner, s32 location, s32 head_for, s32 target, s32 exp_level, s32 gold);
Thing* script_create_tunneller_party(s32 owner, s32 party, s32 location, s32 head_for, s32 target,
                                     s32 exp_level, s32 gold);
void script_set_computer_player(s32 player, s32 computer_type);
void script_show_objective(s32 text_number, s32 location, s32 x, s32 y);

// The thing number of the hero gate object with that number, 0 when there is none.
u16 script_find_hero_door(s32 door_number);

// The names of the computer player's processes, checks and events, by the number their
// records hold in their name word (null for an unknown number). The computer player
// gives its names here when its module lands; until then no name is known.
const char* script_computer_process_name(u32 name);
const char* script_computer_check_name(u32 name);
const char* script_computer_event_name(u32 name);
