// Computer event reactions: how a computer player answers what happens to its dungeon:
// defend a breach, a room or the dungeon heart under attack, re-enable a room builder when
// its rooms are full, help its fighters with spells.
//
// A reaction of kind 0 answers a dungeon event of its player on the turn on which the event's
// remaining lifetime equals the reaction's test value (so a breach, which lives 300 turns, is
// answered once, 5 turns after it was raised, by a test value of 295); kinds 1 to 3 run
// periodically, when now has reached the last-run turn plus the interval. The runner goes
// through the reactions every turn before the checks, whatever actions are left. Routine
// words hold a row of the reaction table of this module (0 none), never an address; a number
// outside the table runs nothing.
#pragma once

#include "base/types.h"
#include "game/computer/compturn.h"

struct Event;

// Rows of the reaction table (ComputerEvent::event_routine and periodic_routine).
enum ComputerEventRoutine : u32 {
    CER_NONE = 0,
    CER_DEFEND = 1,           // BREACH, ROOM ATTACK, HEART UNDER ATTACK, FIGHT (event)
    CER_ROOM_FULL = 2,        // TREASURE ROOM FULL, LIVING SPACE FULL (event)
    CER_FIGHT_TEST = 3,       // "EVENT FIGHT TEST" (periodic)
    CER_CHECK_FIGHTERS = 4,   // "EVENT CHECK FIGHTERS" (periodic)
    CER_MAGIC_FOE = 5,        // "EVENT MAGIC FOE" (periodic)
    CER_CHECK_ROOMS_FULL = 6, // "EVENT CHECK ROOMS FULL" (periodic)
    CER_COUNT = 7,
};

// The runner: every reaction slot up to the first without a name (at most 12).
void computer_run_events(ComputerPlayer* comp);
// A reaction of kind 0 answering one event: its routine's answer (0 for none).
s32 computer_event_react(ComputerPlayer* comp, ComputerEvent* reaction, Event* event);
// A periodic reaction's routine run once, without its timing: its answer (0 for none).
s32 computer_event_run_periodic(ComputerPlayer* comp, ComputerEvent* reaction);
