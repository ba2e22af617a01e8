// The computer player's records, its type table and its turn driver.
//
// Each of the five players has one ComputerPlayer record inside the game record; it is saved
// with the game and resent whole on resynchronisation, so it holds no address: a routine word
// holds the number of a routine in the handler table of its kind, a name word the number of
// its text, and a reference to a row of computer_processes that row + 1 (0 none). Unknown
// numbers read from a record (a saved game, a resent record) run nothing: the handler tables
// treat them as "none".
//
// A computer type (a row of computer_types, static, not saved) says what a record starts
// with: six globals, an ordered list of processes, a list of periodic checks and a list of
// event reactions. computer_player_setup copies a type into a record; the per-turn driver
// computer_players_process runs every player that the computer plays, at most one game
// action per player and turn, carried out directly (never through the packets).
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

constexpr int COMPUTER_PLAYERS_COUNT = 5;
constexpr int COMPUTER_PROCESSES_MAX = 21;  // process slots of a record (20 + the end slot)
constexpr int COMPUTER_TYPE_PROCESSES = 20; // process references of a type
constexpr int COMPUTER_CHECKS_MAX = 15;
constexpr int COMPUTER_EVENTS_MAX = 12;
constexpr int COMPUTER_OPPONENTS_COUNT = 6; // players 0..4 and one for the neutral player
constexpr int COMPUTER_OPPONENT_PLACES = 64;
constexpr int COMPUTER_TRAP_PLACES = 20;
constexpr int COMPUTER_TYPES_COUNT = 13;
constexpr int COMPUTER_ASSIST_CHOICES = 4;

// The value of current_process when no process runs (distinct from every slot number).
constexpr u16 COMPUTER_NO_PROCESS = 0xFFFF;
// A type's process list entry meaning none (the list's end).
constexpr s8 COMPUTER_PROCESS_LIST_END = -1;

// Names of checks (ComputerCheck::name). Process name words are the processes module's
// (row of computer_processes + 1).
enum ComputerCheckName : u32 {
    CKN_NONE = 0,
    CKN_COMPUTER_CHECK_HATES,
    CKN_MOVE_CREATURE_TO_BEST_ROOM,
    CKN_MOVE_CREATURE_TO_BEST_ROOM_TYPE7, // type 7's spelling, "MOVE CREATURE TO BEST ROOm"
    CKN_MOVE_CREATURE_TO_TRAINING,
    CKN_CHECK_FOR_ENOUGH_IMPS,
    CKN_CHECK_TO_PRETTY,
    CKN_CHECK_FOR_QUICK_ATTACK,
    CKN_CHECK_FOR_SPEED_UP,
    CKN_CHECK_FOR_SLAP_IMP,
    CKN_CHECK_FOR_ENEMY_ENTRANCES,
    CKN_CHECK_AVAILIABLE_DOOR,
    CKN_CHECK_FOR_NEUTRAL_PLACES,
    CKN_CHECK_AVAILIABLE_TRAP,
    CKN_CHECK_EXPAND_ROOM,
    CKN_CHECK_MONEY,
    CKN_COUNT
};

// Names of event reactions (ComputerEvent::name).
enum ComputerEventName : u32 {
    EVN_NONE = 0,
    EVN_HEART_UNDER_ATTACK,
    EVN_DUNGEON_BREACH,
    EVN_ROOM_ATTACK,
    EVN_TREASURE_ROOM_FULL,
    EVN_LIVING_SPACE_FULL,
    EVN_FIGHT,
    EVN_FIGHT_TEST,
    EVN_CHECK_FIGHTERS,
    EVN_MAGIC_FOE,
    EVN_CHECK_ROOMS_FULL,
    EVN_COUNT
};

// Routine words: a process copy's five words hold a row of the processes module's routine
// table (compproc.h), a check's word a ComputerCheckRoutine (compcheck.h), an event's two
// words a ComputerEventRoutine (compevent.h); 0 is none in each.

// Process states of a ComputerPlayer.
enum ComputerProcessState : s32 {
    CPS_WAITING = 1,
    CPS_CHOOSING = 2,
    CPS_RUNNING = 3,
};

// Flags of a process copy (ComputerProcess::flags).
enum ComputerProcessFlags : u8 {
    CPF_OFF = 0x01,
    CPF_LIST_END = 0x02,
    CPF_FINISHED = 0x04, // finished for good
    CPF_DONE = 0x08,
    CPF_IN_PROGRESS = 0x20,
};

// Flags of a check copy (ComputerCheck::flags).
enum ComputerCheckFlags : u32 {
    CCF_OFF = 0x01,
    CCF_LIST_END = 0x02,
};

VORLAK_PACKED_BEGIN

// A process: a row of computer_processes, or a player's copy of one (72 bytes).
struct ComputerProcess {
    u32 name;      // +0: row of computer_processes + 1
    s32 priority;  // +4
    s32 params[4]; // +8: meaning per process; room builders: width, height (slabs), room kind,
                   //     neighbour (a room kind in the row, a room_kind_build_order position
                   //     in a player's copy, -1 random)
    u32 check_routine;      // +24: rows of the processes module's routine table
    u32 setup_routine;      // +28
    u32 run_routine;        // +32: per-turn
    u32 complete_routine;   // +36
    u32 pause_routine;      // +40
    s32 source;             // +44: row of computer_processes + 1 this copy was taken from, 0 none
    u32 start_turn;         // +48: when its set-up succeeded (game turn)
    u32 change_turn;        // +52: last change of state
    u32 failure_turn;       // +56: 0 none
    u32 deferral_turn;      // +60: 0 none
    s32 counter;            // +64: used by some processes
    u8 flags;               // +68: ComputerProcessFlags
    u8 unused_69[3];
};

// A periodic check (32 bytes).
struct ComputerCheck {
    u32 name;          // +0: ComputerCheckName
    u32 flags;         // +4: ComputerCheckFlags
    s32 interval;      // +8: turns
    u32 routine;       // +12: ComputerCheckRoutine (compcheck.h)
    s32 params[3];     // +16
    s32 last_run_turn; // +28: in the type table a first delay
};

// An event reaction (44 bytes); a slot without a name ends the list.
struct ComputerEvent {
    u32 name;             // +0: ComputerEventName
    s32 reaction_kind;    // +4: 0 answers a dungeon event, 1..3 periodic
    s32 event_kind;       // +8: dungeon event kind (reaction kind 0)
    u32 event_routine;    // +12: ComputerEventRoutine (reaction kind 0)
    u32 periodic_routine; // +16: ComputerEventRoutine (reaction kinds 1..3)
    s32 test_value;       // +20: kind 0 the event's remaining lifetime to react at; else the interval in turns
    s32 process;          // +24: row of computer_processes + 1, 0 none
    s32 params[3];        // +28
    s32 last_run_turn;    // +40
};

// What a computer player remembers of one opponent (394 bytes).
struct computer_opponent_record {
    u32 last_update_turn;                          // +0
    u16 ring_position;                             // +4: 0..63, the next place written
    s32 hate;                                      // +6: own record -2147483648
    MapPosition positions[COMPUTER_OPPONENT_PLACES]; // +10: remembered positions, written cyclically
};

// The computer player's record (5322 bytes, one per player).
struct ComputerPlayer {
    s32 process_state;      // +0: ComputerProcessState
    s32 wait_reload;        // +4: turns
    s32 wait_countdown;     // +8: turns
    s32 dig_steps;          // +12: compared with a dig planner's steps per call
    s32 actions_left;       // +16: game actions left this turn
    s32 enabled;            // +20: the computer acts only while not 0
    u32 task_interval;      // +24: turns between runs of the task chain
    s32 dig_job_percent;    // +28: digging is added while the job list is below this % of the area
    s32 route_test;         // +32: try a dig on a copy of the planner first
    s32 dungeon;            // +36: the player number of its Dungeon
    s32 computer_type;      // +40: row of computer_types (6..9 assistance)
    u32 first_turn;         // +44: nothing happens before this game turn
    s32 room_build_limit;   // +48: room processes start while fewer room tasks are queued
    u8 unused_52[4];
    ComputerProcess processes[COMPUTER_PROCESSES_MAX];          // +56
    ComputerCheck checks[COMPUTER_CHECKS_MAX];                  // +1568
    ComputerEvent events[COMPUTER_EVENTS_MAX];                  // +2048
    computer_opponent_record opponents[COMPUTER_OPPONENTS_COUNT]; // +2576
    MapPosition trap_places[COMPUTER_TRAP_PLACES];              // +4940: x = 0 an empty slot
    u64 sight_cells;        // +5060: bit row * 8 + column: the 8 x 8 cells searched with sight
    u16 current_process;    // +5068: slot of the running process, COMPUTER_NO_PROCESS none
    u16 task_chain_head;    // +5070: first ComputerTask of this player, 0 none
    u16 held_thing;         // +5072: the creature in the computer's hand, 0 none
    u8 unused_5074[248];
};

VORLAK_PACKED_END

static_assert(sizeof(ComputerProcess) == 72);
static_assert(offsetof(ComputerProcess, priority) == 4);
static_assert(offsetof(ComputerProcess, params) == 8);
static_assert(offsetof(ComputerProcess, check_routine) == 24);
static_assert(offsetof(ComputerProcess, source) == 44);
static_assert(offsetof(ComputerProcess, start_turn) == 48);
static_assert(offsetof(ComputerProcess, counter) == 64);
static_assert(offsetof(ComputerProcess, flags) == 68);
static_assert(sizeof(ComputerCheck) == 32);
static_assert(offsetof(ComputerCheck, flags) == 4);
static_assert(offsetof(ComputerCheck, interval) == 8);
static_assert(offsetof(ComputerCheck, params) == 16);
static_assert(offsetof(ComputerCheck, last_run_turn) == 28);
static_assert(sizeof(ComputerEvent) == 44);
static_assert(offsetof(ComputerEvent, process) == 24);
static_assert(offsetof(ComputerEvent, params) == 28);
static_assert(offsetof(ComputerEvent, last_run_turn) == 40);
static_assert(sizeof(computer_opponent_record) == 394);
static_assert(sizeof(ComputerPlayer) == 5322);
static_assert(offsetof(ComputerPlayer, actions_left) == 16);
static_assert(offsetof(ComputerPlayer, enabled) == 20);
static_assert(offsetof(ComputerPlayer, task_interval) == 24);
static_assert(offsetof(ComputerPlayer, dig_job_percent) == 28);
static_assert(offsetof(ComputerPlayer, route_test) == 32);
static_assert(offsetof(ComputerPlayer, dungeon) == 36);
static_assert(offsetof(ComputerPlayer, computer_type) == 40);
static_assert(offsetof(ComputerPlayer, first_turn) == 44);
static_assert(offsetof(ComputerPlayer, room_build_limit) == 48);
static_assert(offsetof(ComputerPlayer, processes) == 56);
static_assert(offsetof(ComputerPlayer, checks) == 1568);
static_assert(offsetof(ComputerPlayer, events) == 2048);
static_assert(offsetof(ComputerPlayer, opponents) == 2576);
static_assert(offsetof(ComputerPlayer, trap_places) == 4940);
static_assert(offsetof(ComputerPlayer, sight_cells) == 5060);
static_assert(offsetof(ComputerPlayer, current_process) == 5068);
static_assert(offsetof(ComputerPlayer, task_chain_head) == 5070);
static_assert(offsetof(ComputerPlayer, held_thing) == 5072);

// A computer type: a row of computer_types (static, not saved).
struct ComputerType {
    const char* name;       // "Build and defend Computer" or "Computer Assist"
    s32 dig_job_percent;
    s32 enabled;
    u32 task_interval;      // turns
    s32 room_build_limit;
    u32 first_turn;         // game turn
    s32 route_test;
    s8 processes[COMPUTER_TYPE_PROCESSES]; // rows of computer_processes, ended by -1
    ComputerCheck checks[COMPUTER_CHECKS_MAX];  // a slot without a name ends the list
    ComputerEvent events[COMPUTER_EVENTS_MAX];  // a slot without a name ends the list
};

extern const ComputerType computer_types[COMPUTER_TYPES_COUNT];
// Assistance choice 1..4 gives computer type 6..9.
extern const s32 computer_assist_types[COMPUTER_ASSIST_CHOICES];
// The type a lobby's computer opponent plays: a type with attack processes.
constexpr s32 COMPUTER_OPPONENT_TYPE = 0;

// The text of a check's or an event's name word; nullptr for none or a number outside the
// table (the level script's look-ups).
const char* computer_check_name(u32 name);
const char* computer_event_name(u32 name);

// Rebuilds one player's record from type `computer_type` (0..12): the tasks of its old chain
// go back to the pool, the record is cleared and filled from the type. Another type or player
// is reported (module compturn) and nothing changes.
void computer_player_setup(s32 player, s32 computer_type);
// Packet action 109: assistance choice 1..4 sets up the player as computer type 6..9 and
// returns 1; any other choice is refused (returns 0, the record stays).
s32 computer_player_set_assist_type(s32 player, s32 assist_choice);
// Level start, after the map is loaded: gold-area analysis, a clear task pool, and a record
// for every player of kind 1 in the game (type 7; a computer-controlled player keeps the
// type it was set up with when that type attacks, else it gets COMPUTER_OPPONENT_TYPE).
void computer_players_init();
// After a saved game is loaded: the dungeon references again and, for every player of kind 1
// in the game, each copy's routine numbers (and an event's process reference) bound again
// from its type's rows; counters, turns, flags and parameters stay as saved. A copy that does
// not match its type's row (a record never set up) is left alone; a record whose type is
// outside the table is reported (module compturn) and left alone.
void computer_players_restore();
// Once per game turn from the turn update: every player the computer plays takes its turn.
void computer_players_process();
// One player's turn.
void computer_player_turn(s32 player);
// Whether player `player` is played by the computer this turn.
bool computer_player_takes_turn(s32 player);
// Flips the computer assistance of a dungeon; returns 1.
int dungeon_toggle_computer_assist(s32 dungeon_number);

// Carries out one game action for the computer player through apply_game_action (level: power
// level; x, y: subtile; target: thing number, trap or door model, or tendency bits; kind: room
// kind); a positive result uses the turn's action (actions_left - 1). Returns the result.
s32 computer_game_action(ComputerPlayer* comp, s32 action, s32 level, s32 x, s32 y, s32 target, s32 kind);

// The record of a player, or nullptr for a number outside 0..4.
ComputerPlayer* computer_player_get(s32 player);
// The player number a record belongs to.
s32 computer_player_number(const ComputerPlayer* comp);
