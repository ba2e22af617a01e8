// Stand-ins for the game-core services that the packets and the turn update call and
// that no module provides yet. Each block names the module it belongs to; move it there
// when that module is written (and delete it here).
#pragma once

#include "platform/types.h"

struct Thing;

// The level and player start lives in its own module.
#include "game/core/level.h"

// ---- Belongs to the level-script run time ---------------------------------------------------

// Least form: nothing.
void script_process_turn();
// Every turn, each action point in use whose number plus the game turn is a multiple of
// 32 gets the bits of the players whose creatures or workers are within its range.
void action_points_update();

// ---- Belongs to the recorded games -------------------------------------------------------------

// Writes this turn's packets to the packet file. Least form: nothing.
void packet_file_save_turn();
