// Creature anger.
#pragma once

#include "base/types.h"

struct Thing;

// Anger kinds.
enum : u8 {
    ANGER_PAY = 1,
    ANGER_HUNGER = 2,
    ANGER_LAIR = 3,
    ANGER_ANNOYANCE = 4,
};

void creature_change_anger(Thing* creature, s32 anger_kind, s32 amount);
int creature_is_angry(Thing* creature);
// Sets all four anger levels to the level (0 on death, pay, defection and conversions).
void creature_clear_anger(Thing* creature, s32 level);
