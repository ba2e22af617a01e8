// Battles between creatures.
#pragma once

#include "base/types.h"

struct Player;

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
