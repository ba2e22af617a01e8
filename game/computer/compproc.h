// Computer processes: the plans of a computer player (build a room of a kind, dig to an
// entrance or to gold, look around with the sight power, attack), the choice among a
// player's process slots by priority and age, and the life cycle of a chosen process.
//
// A process does little itself: its set-up queues computer tasks that carry the work out
// over the following turns. The table `computer_processes` holds the 25 rows that the
// computer types list; a player's slots are copies of rows. A copy's five routine words
// hold a row of the routine table of this module (0 none), never an address, so a saved
// or resent record needs no rebinding. A routine word outside the table is refused
// (reported, taken as none).
//
// Routine results: 1 go on (check) or started and running (set-up); 2 set up, tasks
// queued, nothing runs; 4 not now; 0 failed.
#pragma once

#include "base/types.h"
#include "game/computer/compturn.h"

constexpr int COMPUTER_PROCESS_ROWS = 25;

// Results of the process routines.
enum : s32 {
    CPRR_FAIL = 0,
    CPRR_GO_ON = 1,
    CPRR_QUEUED = 2,
    CPRR_NOT_NOW = 4,
};

// Rows of the routine table (the value of a process copy's routine words).
enum ComputerProcessRoutine : u32 {
    CPRT_NONE = 0,
    CPRT_ANY_ROOM_REPEAT = 1, // any-room builder with the repeatable completion (row 0)
    CPRT_ANY_ROOM = 2,        // any-room builder (row 1)
    CPRT_ROOM = 3,            // builder of one room kind
    CPRT_ENTRANCE = 4,        // dig to an entrance
    CPRT_GOLD = 5,            // dig to gold
    CPRT_SIGHT = 6,           // sight of evil
    CPRT_ATTACK = 7,          // attack plan 1
    CPRT_SAFE_ATTACK = 8,     // attack a weaker player
    CPRT_COUNT = 9,
};

// The 25 rows that the computer types list (name number = row + 1).
extern const ComputerProcess computer_processes[COMPUTER_PROCESS_ROWS];
// The name of a process copy's name word ("" for none or a number outside the table).
const char* computer_process_name(u32 name);
// The row (0..24) of a name, -1 when no row carries it (the level script's look-up).
s32 computer_process_row_of_name(const char* name);

// `room_kind_processes`: room kind and process row in pairs, ended by -1.
extern const s8 room_kind_processes[];

// One choice step (process state 2): picks a slot, runs its check and set-up, and stamps
// the outcome on the slot; with nothing to pick nothing happens.
void computer_choose_process(ComputerPlayer* comp);
// The slot to try next, or null.
ComputerProcess* computer_pick_next_process(ComputerPlayer* comp);
// One turn of the running process (process state 3): its per-turn routine, when it has one.
void computer_process_run_turn(ComputerPlayer* comp, ComputerProcess* process);
// Flag 0x08 on, 0x20 off, change turn now, then the process's completion routine.
void computer_process_complete(ComputerPlayer* comp, ComputerProcess* process);
// Failure turn 0, deferral turn now, change turn now, 0x20 off.
void computer_process_defer(ComputerPlayer* comp, ComputerProcess* process);
// Failure and deferral turns 0, change turn now, 0x20 off.
void computer_process_reset(ComputerPlayer* comp, ComputerProcess* process);
// The process's pause routine (every row's sets the process state to 2).
void computer_process_pause(ComputerPlayer* comp, ComputerProcess* process);
// The process's own completion routine alone (the task endings call it through
// computer_process_complete; the dig to attack calls it directly). Its result, 0 for none.
s32 computer_process_call_completion(ComputerPlayer* comp, ComputerProcess* process);
// 1 when the copy's set-up routine is a room builder's (the set-up of the records turns its
// neighbour room kind into a position of `room_kind_build_order`).
int computer_process_is_room_builder(const ComputerProcess* process);
// Re-enables the player's copies whose source is the row: flags 0x01 and 0x08 and the
// deferral turn cleared (and the failure turn when asked). The number of copies found.
s32 computer_processes_enable_from_row(ComputerPlayer* comp, s32 row, int clear_failure);
// The slot number of a copy of the player, -1 for a copy not among its slots.
s32 computer_process_slot(const ComputerPlayer* comp, const ComputerProcess* process);
