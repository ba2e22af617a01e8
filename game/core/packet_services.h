// Stand-ins for the game-core services that the packets and the turn update call and
// that no module provides yet. Each block names the module it belongs to; move it there
// when that module is written (and delete it here).
#pragma once

#include "base/types.h"

struct Thing;

// The level and player start lives in its own module.
#include "game/core/level.h"

// The level-script run time (script_process_turn, action_points_update) is its own module.
#include "game/core/script.h"
