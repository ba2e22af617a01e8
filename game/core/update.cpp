#include "game/core/update.h"

#include "game/core/structs.h"

// Least form until the turn update lands: an empty world only counts its turns, and a
// paused game stands still.
void game_turn_update() {
    if (game.operation_flags & GOF_PAUSED) return;
    ++game.GameTurn;
}
