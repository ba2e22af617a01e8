// The torture chamber: a captive dropped into a TORTURE room (states 42 and 43) is put on
// one of the room's devices and hurt at intervals; it may die and return as a ghost of the
// torturer, give away the layout of its dungeon, and at last change sides. A creature that
// likes the job goes there of its own accord for a while (states 109 and 110). While its
// dungeon tortures creatures of a kind, the dungeon's creatures of that kind move faster.
// Each process routine is a row of the creature state table (creature_states.cpp).
#pragma once

#include "base/types.h"

struct Thing;

s16 process_starting_torture(Thing* creature);           // 42
s16 process_being_tortured(Thing* creature);             // 43
s16 process_starting_voluntary_torture(Thing* creature); // 109
s16 process_enjoying_torture(Thing* creature);           // 110
// Clean-up of states 43 and 110: the device is freed, the creature flies again when its
// kind flies, is no longer held, leaves the torture count and the room's workers.
s16 cleanup_torture(Thing* creature);
// The victim's turn (also the check routine of state 43's walks): 1 when it was reset or
// changed sides, -1 when it died and came back as a ghost, 0 otherwise.
s16 torture_work_turn(Thing* creature);
// The voluntary stay's turn (also the check routine of state 110's walks): the annoyance
// changes; always 0.
s16 torture_anger_turn(Thing* creature);

// Reveals to the torturer up to 32 slabs of the victim owner's dungeon, nearest first from
// its heart (or from where the victim would flee to, without a heart).
void reveal_dungeon_of_victim(Thing* victim, s32 torturer);
