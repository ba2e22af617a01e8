// Battles: the creatures that fight one another grouped into engagements, so that a player
// is told a fight is on (a battle event, kind 2), can step through the battles its
// creatures take part in (the battle buttons) and can jump the view to one. Battles follow
// the attacker slots of the combat code; they never change how creatures fight.
//
// Thirty-two battles, numbered 1 to 32 (record 0 is never used). A record is free while
// its member count is 0. Members are chained through their creature control records
// (battle_next, battle_prev, battle_number); a creature is in at most one battle. A battle
// ends as soon as none of its members holds a combat role.
#pragma once

#include "base/types.h"

struct Player;
struct Thing;

constexpr int BATTLES_COUNT = 33;

VORLAK_PACKED_BEGIN

// A battle (17 bytes).
struct Battle {
    s32 member_count; // 0: 0 = the record is free
    u8 unused[9];     // 4: cleared with the record
    u16 first_member; // 13: creature thing
    u16 last_member;  // 15
};

VORLAK_PACKED_END

static_assert(sizeof(Battle) == 17);

// Clears every battle (level start).
void battle_clear_all();
// The fighter joins the battle of its enemy, or both start one (the lowest free number);
// then the battle's owners get their battle events and the battle is cleaned up. Reports
// and does nothing more when the enemy is null or when all 32 battles are in use.
void battle_add_fighters(Thing* fighter, Thing* enemy);
// The fighter gives up its combat role: it leaves its battle (reported when it is in none),
// the battle is cleaned up, and the battle events of players left without battles lose
// their position.
void battle_leave(Thing* fighter);
// The same only when the fighter is in a battle.
void battle_leave_if_in_one(Thing* fighter);
// The lowest (highest) numbered battle in use that holds a creature of the player, 0 none.
s32 battle_find_first_of_player(s32 player);
s32 battle_find_last_of_player(s32 player);
// The next (previous) such battle after (before) the number, wrapping to the first (last).
s32 battle_next_of_player(s32 player, s32 battle_number);
s32 battle_previous_of_player(s32 player, s32 battle_number);
// The same, skipping battles already on one of the player's battle buttons; 0 when every
// candidate is shown.
s32 battle_next_unshown_of_player(s32 player, s32 battle_number);
s32 battle_previous_unshown_of_player(s32 player, s32 battle_number);
// The number is not 0 and stands on one of the player's three battle buttons.
int battle_is_shown_for_player(s32 player, s32 battle_number);
// Some member of the battle is owned by the player.
int battle_has_creature_of_player(s32 player, s32 battle_number);
// The player's view glides to the battle's first member.
void battle_zoom_to(Player* player, s32 battle_number);
