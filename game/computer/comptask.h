// Computer tasks: the work that a computer player's processes, checks and event reactions
// queue and that the task runner carries out a step at a time on the turns of the player's
// task interval, at most one game action a turn.
//
// One pool of 100 ComputerTask records serves all players (record 0 stands for none, so 99
// can be in use); it lives in the game record and is cleared at level start. Each player's
// tasks form a chain through their next field, headed by ComputerPlayer::task_chain_head.
// A task routine answers 0 (ended or failed), 1 (done or moved on), 2 (working) or 4
// (waiting); the runner does not look at the answer. A chain or next word read from a
// record (a saved game, a resent record) that names no record in use ends the walk.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/computer/compdig.h"
#include "game/core/position.h"

struct ComputerPlayer;

constexpr int COMPUTER_TASKS_COUNT = 100;
// Turns after its creation when a task that waits for its world to change gives up.
constexpr u32 COMPUTER_TASK_TIMEOUT = 7500;

// Task kinds (computer_task_kinds).
enum ComputerTaskKind : u8 {
    CTK_NONE = 0,
    CTK_DIG_ROOM_PASSAGE = 1,
    CTK_DIG_ROOM = 2,
    CTK_CHECK_ROOM_DUG = 3,
    CTK_PLACE_ROOM = 4,
    CTK_DIG_TO_ENTRANCE = 5,
    CTK_DIG_TO_GOLD = 6,
    CTK_DIG_TO_ATTACK = 7,
    CTK_MAGIC_CALL_TO_ARMS = 8,
    CTK_PICKUP_FOR_ATTACK = 9,
    CTK_MOVE_CREATURE_TO_ROOM = 10,
    CTK_MOVE_CREATURE_TO_POS = 11,
    CTK_MOVE_CREATURES_TO_DEFEND = 12,
    CTK_SLAP_IMPS = 13,
    CTK_DIG_TO_NEUTRAL = 14,
    CTK_MAGIC_SPEED_UP = 15,
    CTK_WAIT_FOR_BRIDGE = 16,
    CTK_ATTACK_MAGIC = 17,
    CTK_COUNT = 18,
};

// ComputerTask::flags.
enum ComputerTaskFlags : u8 {
    CTF_IN_USE = 0x01,
    CTF_ROOM_TASK = 0x02,  // its room position counts as a room being built
    CTF_FIRST_DIGS = 0x04, // first dig steps pending: trap places are still being recorded
};

// Task routine answers.
enum : s32 {
    CTR_ENDED = 0,
    CTR_DONE = 1,
    CTR_WORKING = 2,
    CTR_WAITING = 4,
};

VORLAK_PACKED_BEGIN

// A computer task (148 bytes).
struct ComputerTask {
    u8 flags;             // +0: ComputerTaskFlags
    u8 stage;             // +1: the step within the kind (call to arms: 0 gather, 1 call, 2 hold)
    u8 kind;              // +2: ComputerTaskKind
    u8 saved_kind;        // +3: the kind to return to after waiting for a bridge
    u8 room_kind;         // +4: of a room task
    u32 created_turn;     // +5: game turn
    DigPlanner planner;   // +9
    u32 last_step_turn;   // +87: game turn
    u32 step_interval;    // +91: turns
    MapPosition position; // +95: the room or target position
    MapPosition start;    // +101
    MapPosition third;    // +107: the dig start, the gather point or the drop point
    MapPosition fourth;   // +113: x holds a thing number for spell tasks
    union {               // +119
        s32 count;
        struct {
            u16 width;  // slabs
            u16 height; // slabs
        };
    };
    u32 room;  // +123: room or gold area number; the room kind for room placing, the action of attack magic
    s32 param; // +127: slabs to dig or claim, gold slabs to dig, the enemy player, the power of attack magic
    u16 process_slot; // +131: the process that queued it
    u32 duration;     // +133: turns
    u16 next;         // +137: next task of the chain, 0 none
    u8 unused_139[9];
};

VORLAK_PACKED_END

static_assert(sizeof(ComputerTask) == 148);
static_assert(offsetof(ComputerTask, created_turn) == 5);
static_assert(offsetof(ComputerTask, planner) == 9);
static_assert(offsetof(ComputerTask, last_step_turn) == 87);
static_assert(offsetof(ComputerTask, position) == 95);
static_assert(offsetof(ComputerTask, count) == 119);
static_assert(offsetof(ComputerTask, room) == 123);
static_assert(offsetof(ComputerTask, param) == 127);
static_assert(offsetof(ComputerTask, process_slot) == 131);
static_assert(offsetof(ComputerTask, duration) == 133);
static_assert(offsetof(ComputerTask, next) == 137);

// The kind's name ("" for a kind outside the table).
const char* computer_task_kind_name(s32 kind);

// The first free record (from record 1) cleared, in use and stamped with the creation turn;
// the chain head when the chain is empty, else the new head when at_head is set, else the
// last task. Null when the pool is full.
ComputerTask* computer_task_new(ComputerPlayer* comp, int at_head);
// Unlinks the task from the player's chain and frees it; a task not in the chain stays.
void computer_task_remove(ComputerPlayer* comp, ComputerTask* task);
// Frees every task of the player's chain and empties it (a player set up again).
void computer_tasks_release(ComputerPlayer* comp);
// The runner: the chain from its head, one step of each task, until the turn's action is
// used.
void computer_run_tasks(ComputerPlayer* comp);
// One step of one task (the runner's body); the routine's answer.
s32 computer_task_step(ComputerPlayer* comp, ComputerTask* task);

// The first task of the kind in the chain (a task waiting for a bridge counts as its saved
// kind); null when none.
ComputerTask* computer_task_find_kind(ComputerPlayer* comp, s32 kind);
// Tasks of kinds 1 to 4 (room digging and placing) queued.
s32 computer_room_tasks_count(ComputerPlayer* comp);
// 1 when a task of kinds 7 to 12 is queued.
int computer_attack_task_queued(ComputerPlayer* comp);
// The record's number in the pool, 0 for null.
s32 computer_task_number(const ComputerTask* task);
// The record of a number, null for 0 or a number outside the pool.
ComputerTask* computer_task_get(s32 number);
// The next task of the player's chain after `task` (the head for null); null at the end.
ComputerTask* computer_task_next(ComputerPlayer* comp, const ComputerTask* task);

// Calls fn(task) for each task of the player's chain in order (at most the pool's size, so a
// chain read from a damaged record cannot loop); fn returns false to stop.
template <class Fn> void computer_tasks_for_each(ComputerPlayer* comp, Fn fn) {
    ComputerTask* task = computer_task_next(comp, nullptr);
    for (int i = 0; task && i < COMPUTER_TASKS_COUNT; ++i) {
        ComputerTask* next = computer_task_next(comp, task);
        if (!fn(task)) return;
        task = next;
    }
}
