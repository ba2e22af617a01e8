// Computer checks: the periodic chores of a computer player, independent of the process it
// works on: keep enough workers, keep creatures busy, slap lazy workers, hurry workers with
// the speed power, put doors and traps into new corridors, grow rooms, note the enemies'
// entrances, hate the strongest rival and attack it early.
//
// A check's routine word holds a row of the check table of this module (0 none), never an
// address; a number outside the table runs nothing. The runner calls the due checks once a
// turn, before the tasks and the process step, and stops as soon as the turn's action is
// used. A check runs when now minus its last-run turn exceeds its interval (so the type
// table's last-run value delays the first run); its last-run turn then becomes now. An
// interval of 0 does not switch a check off: it runs on every turn.
//
// The routines answer 1 acted, 4 nothing now, 0 nothing, 2 positions noted; the runner
// does not look at the answer.
#pragma once

#include "base/types.h"
#include "game/computer/compturn.h"

// Rows of the check table (ComputerCheck::routine).
enum ComputerCheckRoutine : u32 {
    CCR_NONE = 0,
    CCR_HATES = 1,             // "COMPUTER CHECK HATES"
    CCR_MOVE_TO_BEST_ROOM = 2, // "MOVE CREATURE TO BEST ROOM"
    CCR_MOVE_TO_TRAINING = 3,  // "MOVE CREATURE TO TRAINING"
    CCR_ENOUGH_IMPS = 4,       // "CHECK FOR ENOUGH IMPS"
    CCR_TO_PRETTY = 5,         // "CHECK TO PRETTY"
    CCR_QUICK_ATTACK = 6,      // "CHECK FOR QUICK ATTACK"
    CCR_SPEED_UP = 7,          // "CHECK FOR SPEED UP"
    CCR_SLAP_IMP = 8,          // "CHECK FOR SLAP IMP"
    CCR_ENEMY_ENTRANCES = 9,   // "CHECK FOR ENEMY ENTRANCES"
    CCR_AVAILABLE_DOOR = 10,   // "CHECK AVAILIABLE DOOR"
    CCR_NEUTRAL_PLACES = 11,   // "CHECK FOR NEUTRAL PLACES"
    CCR_AVAILABLE_TRAP = 12,   // "CHECK AVAILIABLE TRAP"
    CCR_EXPAND_ROOM = 13,      // "CHECK EXPAND ROOM"
    CCR_MONEY = 14,            // "CHECK MONEY"
    CCR_COUNT = 15,
};

// Results of the check routines.
enum : s32 {
    CCRR_NOTHING = 0,
    CCRR_ACTED = 1,
    CCRR_NOTED = 2,
    CCRR_NOT_NOW = 4,
};

// The runner: the due checks of the player, in slot order, while the turn's action lasts.
void computer_run_checks(ComputerPlayer* comp);
// Runs one check's routine now (the runner's call, without its timing); 0 for a routine word
// outside the table.
s32 computer_check_run_routine(ComputerPlayer* comp, ComputerCheck* check);
// 1 when the check is due at the turn (not switched off, now - last-run turn > interval).
int computer_check_is_due(const ComputerCheck* check, u32 now);
