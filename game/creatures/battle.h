// Battles between creatures.
#pragma once

#include "base/types.h"

struct Player;
struct Thing;

constexpr int BATTLES_COUNT = 33;

VORLAK_PACKED_BEGIN

// A battle (17 bytes); its fields are the battle code's own.
struct Battle {
    u8 bytes[17];
};

VORLAK_PACKED_END

static_assert(sizeof(Battle) == 17);

void battle_clear_all();
void battle_zoom_to(Player* player, s32 battle_number);
// A fighter joins the battle of its enemy, or both start one; a fighter leaves its battle.
// Least forms until the battle module lands: fights keep no battle yet.
void battle_add_fighters(Thing* fighter, Thing* enemy);
void battle_leave(Thing* fighter);
void battle_leave_if_in_one(Thing* fighter);
