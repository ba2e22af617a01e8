// Game actions carried out directly for a computer player.
#pragma once

#include "base/types.h"

// Carries out one game action (1..26) at once, without a packet; any other action is
// reported ("UNKNOWN GAME ACTION -%d"). Returns 1 when done, 0 otherwise.
s32 apply_game_action(s32 player, s32 action, s32 param1, s32 param2, s32 param3);
