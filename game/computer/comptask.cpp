/*
 * Carries out a computer player's queued tasks (digging, room building, attacks, creature moves,
 * spells) in small steps spread over many turns. Tasks sit in the shared array
 * `game.computer_tasks` and are chained per player by slot number, 0 ending the chain.
 * `computer_run_tasks` walks that chain while the player has actions left, and
 * `computer_task_step` picks the routine from a table by the task's kind. Routines advance the
 * work by rewriting the kind or the stage: a room goes through passage, digging, check and placing
 * as one task. The endings unlink the task, and some also complete, defer or release the process
 * slot it belongs to.
 */
#include "game/computer/comptask.h"

#include <cstring>

#include "game/computer/compdig.h"
#include "game/computer/compproc.h"
#include "game/computer/comptool.h"
#include "game/computer/compturn.h"
#include "game/computer/gameaction.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"

namespace {

using ComputerTaskRoutine = s32 (*)(ComputerPlayer* comp, ComputerTask* task);

// Both arrays are read with the same index: 0 gives (0,-1), 1 gives (1,0), 2 gives (0,1) and 3
// gives (-1,0), so the side neighbours of a slab without the diagonals.
constexpr s32 TASK_DX[4] = {0, 1, 0, -1};
constexpr s32 TASK_DY[4] = {-1, 0, 1, 0};
constexpr u32 TASK_CALL_GATHER_INTERVAL = 18; // turns
constexpr u32 TASK_GOLD_WAIT_TURNS = 700;     // divided by the task interval

// The age counts from the creation of the task. The kind changes below leave `created_turn` alone,
// so the passage, digging and check of one room share a single allowance.
bool task_timed_out(const ComputerTask* task) {
    return game.GameTurn - task->created_turn > COMPUTER_TASK_TIMEOUT;
}
// Null when the slot number lies outside the process array, so callers must test the result before
// they touch the process.
ComputerProcess* task_process(ComputerPlayer* comp, const ComputerTask* task) {
    return task->process_slot < COMPUTER_PROCESSES_MAX ? &comp->processes[task->process_slot] : nullptr;
}
Dungeon* task_dungeon(ComputerPlayer* comp) {
    return dungeon_get(u32(comp->dungeon));
}
// The map test comes first, so an off-map neighbour gives false and is never looked up. The owner
// is the low three bits of its word, hence the mask.
bool task_slab_is_own(s32 sx, s32 sy, s32 player) {
    return slab_is_on_map(sx, sy) && (slab_map_entry(sx, sy)->owner & 7) == player;
}
// Open ground (not blocking, not liquid) of the owner.
bool task_walkable_ground(s32 sx, s32 sy, s32 owner) {
    return task_slab_is_own(sx, sy, owner) && !comp_slab_blocking(sx, sy) && !comp_slab_water_or_lava(sx, sy);
}
// The limit is a share of the claimed area: 50 slabs at 20 percent allow 10 jobs, and the tenth
// makes the list full. A small area can round down to a limit of 0, and the first test then keeps
// an empty list from counting as full.
bool task_job_list_full(ComputerPlayer* comp) {
    const Dungeon* d = task_dungeon(comp);
    return d->imp_job_count > 0 && d->imp_job_count >= s32(d->claimed_area) * comp->dig_job_percent / 100;
}

// The three endings of room and dig tasks.
s32 task_end_release(ComputerPlayer* comp, ComputerTask* task) {
    ComputerProcess* process = task_process(comp, task);
    // The current process keeps its flags. Any other slot loses both bits, so it is left neither
    // in progress nor done.
    if (process && task->process_slot != comp->current_process)
        process->flags &= u8(~(CPF_IN_PROGRESS | CPF_DONE));
    computer_task_remove(comp, task);
    return CTR_ENDED;
}
// Completes the process only if it is still marked in progress; a slot whose mark was cleared
// meanwhile just loses its task. The process is handled first because removal frees the task slot.
s32 task_end_complete(ComputerPlayer* comp, ComputerTask* task) {
    ComputerProcess* process = task_process(comp, task);
    if (process && (process->flags & CPF_IN_PROGRESS)) computer_process_complete(comp, process);
    computer_task_remove(comp, task);
    return CTR_DONE;
}
// Unlike completion, deferral does not look at the in-progress mark: a valid slot is deferred
// whatever its flags.
s32 task_end_defer(ComputerPlayer* comp, ComputerTask* task) {
    ComputerProcess* process = task_process(comp, task);
    if (process) computer_process_defer(comp, process);
    computer_task_remove(comp, task);
    return CTR_DONE;
}
// An attack dig that gives up before it reaches the enemy (its time ran out, waiting for ground
// that its workers never claim or for a bridge) hands the player back its choice of process:
// the attack process runs until its dig calls it back, so without this the player would go on
// running it, and choosing nothing more, for the rest of the level.
void task_attack_dig_given_up(ComputerPlayer* comp, const ComputerTask* task) {
    // The slot must match as well as the state, so that giving up this dig cannot interrupt
    // another process that is running.
    if (comp->process_state == CPS_RUNNING && task->process_slot == comp->current_process)
        comp->process_state = CPS_CHOOSING;
}
// Ends a task without touching its process slot, and answers CTR_ENDED where completion and
// deferral answer CTR_DONE.
s32 task_remove(ComputerPlayer* comp, ComputerTask* task) {
    computer_task_remove(comp, task);
    return CTR_ENDED;
}

// A dig step of kinds 1, 5, 6, 7 and 14, with the trap places of the first steps and the
// change to WAIT_FOR_BRIDGE.
s32 task_dig_step(ComputerPlayer* comp, ComputerTask* task, int gold_mode) {
    const s32 answer = dig_planner_step(comp, &task->planner, 0, gold_mode);
    // Most kinds lose the flag after their first step, even if that step gave no trap place. An
    // attack dig keeps it until the planner has counted 6 steps, so it can add several places
    // along the start of its tunnel. A last position of (0,0) counts as none.
    if (task->flags & CTF_FIRST_DIGS) {
        if (task->planner.last.x != 0 || task->planner.last.y != 0)
            computer_add_trap_place(comp, &task->planner.last);
        if (task->kind != CTK_DIG_TO_ATTACK || task->planner.step_count >= 6)
            task->flags &= u8(~CTF_FIRST_DIGS);
    }
    // The old kind must be saved before it is overwritten, because the bridge wait restores it and
    // the dig then goes on with the same planner. Callers that see this answer must keep the task
    // and leave its kind alone.
    if (answer == DIG_NEEDS_BRIDGE) {
        task->saved_kind = task->kind;
        task->kind = CTK_WAIT_FOR_BRIDGE;
    }
    return answer;
}

// First stage of a room: digs the way to its place. If there is no way, the task ends through
// process completion and the later stages are not reached.
s32 task_dig_room_passage(ComputerPlayer* comp, ComputerTask* task) {
    const s32 answer = task_dig_step(comp, task, 0);
    if (answer == DIG_NO_WAY || answer == DIG_NO_WAY_B) return task_end_complete(comp, task);
    if (answer == DIG_ARRIVED) {
        computer_send_workers(comp, 1, &task->start);
        // The planner is reused here: its passage walk gives way to a spiral around the room
        // position, with `param` as the number of slabs.
        spiral_setup(&task->planner, &task->position, task->param);
        task->kind = CTK_DIG_ROOM;
        return CTR_DONE;
    }
    return CTR_WORKING;
}

// Second stage: handles at most one spiral position per call, then hands over to the check once
// enough slabs were counted.
s32 task_dig_room(ComputerPlayer* comp, ComputerTask* task) {
    const s32 player = computer_player_number(comp);
    // This test must come before the spiral moves. A position taken from the spiral is not offered
    // again, so waiting after the step would skip a slab.
    if (task_job_list_full(comp)) return CTR_WAITING;
    s32 x = 0, y = 0;
    if (!spiral_step(&task->planner, &x, &y)) return CTR_WORKING;
    if (x < 0 || y < 0 || x >= MAP_SUBTILES - 1 || y >= MAP_SUBTILES - 1) return CTR_WORKING;
    const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
    // A slab that needs no digging, or is already in the dig stack, costs no action but still
    // counts as done below. A refused dig action ends the whole task.
    if (comp_slab_may_dig(sx, sy, player) && !comp_slab_in_dig_stack(sx, sy, player) &&
        computer_game_action(comp, GA_DIG, 0, x, y, 0, 0) <= 0)
        return task_end_complete(comp, task);
    if (++task->planner.slabs_done >= task->planner.slabs_required) task->kind = CTK_CHECK_ROOM_DUG;
    return CTR_WORKING;
}

// Third stage: waits until the room's slabs are all claimed by this player. The walk starts anew
// in each call and uses a copy of the planner, so a waiting answer leaves the task as it was.
s32 task_check_room_dug(ComputerPlayer* comp, ComputerTask* task) {
    const s32 player = computer_player_number(comp);
    if (task_timed_out(task)) return task_end_release(comp, task);
    DigPlanner walk = task->planner;
    spiral_setup(&walk, &task->position, task->planner.slabs_required);
    // `seen` counts on-map slabs only, while the loop's limit of four times the map's slabs bounds
    // the raw steps, so the walk ends even if too few positions fall on the map.
    s32 x = 0, y = 0, seen = 0;
    // Positions outside the map do not count; the walk ends once every slab was looked at.
    for (s32 i = 0; seen < walk.slabs_required && i < MAP_SLABS * MAP_SLABS * 4; ++i) {
        if (!spiral_step(&walk, &x, &y)) continue;
        if (x < 0 || y < 0 || x >= MAP_SUBTILES - 1 || y >= MAP_SUBTILES - 1) continue;
        ++seen;
        const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
        if (slab_map_entry(sx, sy)->kind != SlK_CLAIMED || !task_slab_is_own(sx, sy, player))
            return CTR_WAITING;
    }
    // Placing starts again from the first slab of the spiral. The step count is cleared because
    // `task_place_room` uses it to count walked positions.
    spiral_setup(&task->planner, &task->position, task->planner.slabs_required);
    task->planner.step_count = 0;
    task->kind = CTK_PLACE_ROOM;
    return CTR_DONE;
}

// Last stage: tries one slab per call and pays for it alone, so a room can grow over many turns as
// gold comes in.
s32 task_place_room(ComputerPlayer* comp, ComputerTask* task) {
    const s32 player = computer_player_number(comp);
    // An out-of-range kind falls back to 0, which keeps the index into the room statistics valid.
    const s32 kind = task->room_kind < ROOM_KINDS_COUNT ? task->room_kind : 0;
    // The gold must exceed the price of one slab: with a cost of 100, exactly 100 gold still
    // waits. No spiral position is used up while waiting.
    if (game.room_stats[kind].cost >= task_dungeon(comp)->gold_total) return CTR_WAITING;
    s32 x = 0, y = 0;
    if (!spiral_step(&task->planner, &x, &y)) return CTR_WORKING;
    if (x < 0 || y < 0 || x >= MAP_SUBTILES - 1 || y >= MAP_SUBTILES - 1) return CTR_WORKING;
    const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
    if (slab_map_entry(sx, sy)->kind == SlK_CLAIMED && task_slab_is_own(sx, sy, player) &&
        computer_game_action(comp, GA_PLACE_ROOM, 0, x, y, 0, kind) > 0)
        ++task->planner.slabs_done;
    // Every position of the room is walked once: a slab refused is left out of the room.
    ++task->planner.step_count;
    // Either count can end the task. With 9 slabs required and 2 refused, the ninth walked
    // position ends it with 7 placed.
    if (task->planner.slabs_done >= task->planner.slabs_required ||
        task->planner.step_count >= task->planner.slabs_required)
        return task_end_complete(comp, task);
    return CTR_WORKING;
}

// Digs until the tunnel touches the wanted room. The neighbours are tested before the dig step, so
// no further digging is spent once the walk stands beside it.
s32 task_dig_to_entrance(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    const s32 wx = (task->planner.walk.x >> 8) / SLAB_SUBTILES,
              wy = (task->planner.walk.y >> 8) / SLAB_SUBTILES;
    for (int d = 0; d < 4; ++d) {
        const s32 nx = wx + TASK_DX[d], ny = wy + TASK_DY[d];
        // Room number 0 stands for no room; without that test, a task with no room would match any
        // neighbour that has none.
        if (slab_is_on_map(nx, ny) && task->room != 0 && slab_map_entry(nx, ny)->room == task->room)
            return task_remove(comp, task);
    }
    const s32 answer = task_dig_step(comp, task, 0);
    if (answer == DIG_NO_WAY || answer == DIG_NO_WAY_B) {
        Room* room = room_get(task->room);
        // The failed way is remembered on the room, per player. The range test keeps the player
        // number inside the marks array.
        if (task->room != 0 && me >= 0 && me < 5) room->computer_marks[me] |= 0x02;
        return task_remove(comp, task);
    }
    if (answer == DIG_ARRIVED) return task_remove(comp, task);
    return CTR_WORKING;
}

// Digs for gold in rounds: after `param` gold it pauses for the workers, then starts the next
// round. When the way ends, it looks for more gold before giving up.
s32 task_dig_to_gold(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    if (task_job_list_full(comp)) return CTR_WAITING;
    DigPlanner* s = &task->planner;
    if (s->gold_dug >= task->param) {
        const s32 wx = (s->walk.x >> 8) / SLAB_SUBTILES, wy = (s->walk.y >> 8) / SLAB_SUBTILES;
        // Stage 0 means that the pause has not begun. Its start is stamped once, so that later
        // calls measure from the same turn.
        if (task->stage == 0) {
            task->stage = 1;
            task->last_step_turn = game.GameTurn;
            // A task interval of 7 gives a pause of 100 turns; an interval of 0 is taken as 1 and
            // gives 700, which avoids a division by zero.
            task->step_interval = TASK_GOLD_WAIT_TURNS / (comp->task_interval != 0 ? comp->task_interval : 1);
        }
        // The pause ends early once the slab at the walk position holds no more gold.
        if (comp_slab_gold(wx, wy) && game.GameTurn - task->last_step_turn < task->step_interval)
            return CTR_WAITING;
        s->gold_dug = 0;
        task->stage = 0;
    }
    const s32 answer = task_dig_step(comp, task, 1);
    if (answer == DIG_GOING_ON || answer == DIG_NEEDS_BRIDGE) return CTR_WORKING;
    // The first search starts from where the dig stopped. If that is not the centre of the gold
    // area, the walk is moved there for a second try.
    if (find_more_gold(comp, task)) return CTR_WORKING;
    // For this kind the task's room word holds the number of a gold area, not a room.
    GoldArea* area = gold_area(s32(task->room));
    const MapPosition centre{u16(area->centre_x << 8), u16(area->centre_y << 8), 0};
    if (s->walk.x != centre.x || s->walk.y != centre.y) {
        s->last = s->walk = centre;
        if (find_more_gold(comp, task)) return CTR_WORKING;
    }
    // Only a blocked way marks the area unreachable. A dig that arrived and then found no more
    // gold ends without the mark.
    if ((answer == DIG_NO_WAY || answer == DIG_NO_WAY_B) && me >= 0 && me < 5)
        area->player_marks[me] |= GAM_UNREACHABLE;
    return task_remove(comp, task);
}

// Digs towards the player numbered `param`, then reports back to the attack process. It steps only
// from claimed ground, so the tunnel never runs ahead of the workers.
s32 task_dig_to_attack(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    // Sound behaviour: a dig whose ground is never claimed would wait for ever.
    if (task_timed_out(task)) {
        task_attack_dig_given_up(comp, task);
        return task_end_defer(comp, task);
    }
    const s32 wx = (task->planner.walk.x >> 8) / SLAB_SUBTILES,
              wy = (task->planner.walk.y >> 8) / SLAB_SUBTILES;
    if (!task_slab_is_own(wx, wy, me)) return CTR_WAITING;
    const s32 answer = task_dig_step(comp, task, 0);
    if (answer == DIG_NO_WAY || answer == DIG_NO_WAY_B) {
        comp->process_state = CPS_CHOOSING;
        return task_end_defer(comp, task);
    }
    if (answer == DIG_NEEDS_BRIDGE) return CTR_WORKING;
    // The position is read again because the dig step may have moved the walk since it was tested
    // above.
    const s32 px = (task->planner.walk.x >> 8) / SLAB_SUBTILES,
              py = (task->planner.walk.y >> 8) / SLAB_SUBTILES;
    // Arrival by the planner is enough; otherwise the walk slab or a side neighbour must be open
    // ground of the enemy.
    bool reached = answer == DIG_ARRIVED || task_walkable_ground(px, py, task->param);
    for (int d = 0; d < 4 && !reached; ++d)
        reached = task_walkable_ground(px + TASK_DX[d], py + TASK_DY[d], task->param);
    if (!reached) return CTR_WORKING;
    ComputerProcess* process = task_process(comp, task);
    if (process) {
        // The task number must be stored before the completion routine runs, and the task removed
        // only afterwards, so that the number still names a live task during that call.
        process->counter = computer_task_number(task);
        computer_process_call_completion(comp, process);
    }
    return task_end_defer(comp, task);
}

// The action is sent only while a call is active, so ending a task that has called nobody costs no
// action.
void task_cancel_call(ComputerPlayer* comp) {
    if (task_dungeon(comp)->call_to_arms_active != 0)
        computer_game_action(comp, GA_END_CALL_TO_ARMS, 0, 0, 0, 0, 0);
}

// Works in stages: 0 gathers creatures by casting the call near them, 1 moves the call to the
// target, and 2 holds it there until time runs out or enough have answered.
s32 task_call_to_arms(ComputerPlayer* comp, ComputerTask* task) {
    const u32 now = game.GameTurn;
    const s32 count = task->count;
    switch (task->stage) {
        case 0: {
            // A new task has an interval of 0 and acts at once; after that, gathering is tried
            // every 18 turns.
            if (task->step_interval != 0 && now - task->last_step_turn < task->step_interval)
                return CTR_WAITING;
            task->last_step_turn = now;
            task->step_interval = TASK_CALL_GATHER_INTERVAL;
            const s32 answering = computer_count_answering_call(comp, 0);
            if (answering >= count) {
                task->stage = 1;
                return CTR_DONE;
            }
            Thing* creature = computer_creature_for_call_to_arms(comp, 1);
            if (creature) {
                if (computer_game_action(comp, GA_CALL_TO_ARMS, 8, thing_stl_x(creature),
                                         thing_stl_y(creature), 0, 0) <= 0)
                    task->stage = 2;
                return CTR_WORKING;
            }
            // With nobody left to call, more than about half is enough. For a count of 7 the bound
            // is 7 - 3 = 4, so 5 must answer; with fewer, the attack is called off.
            if (answering > count - count / 2) {
                task->stage = 1;
                return CTR_DONE;
            }
            task_cancel_call(comp);
            return task_remove(comp, task);
        }
        case 1: {
            if (now - task->last_step_turn < task->step_interval) return CTR_WAITING;
            const s32 result = computer_game_action(comp, GA_CALL_TO_ARMS, 5, task->position.x >> 8,
                                                    task->position.y >> 8, 0, 0);
            if (result < 0) return task_remove(comp, task);
            task->stage = 2;
            // `last_step_turn` is not renewed here, so the duration runs from the last gathering
            // check.
            task->step_interval = task->duration;
            return CTR_DONE;
        }
        default:
            // Waiting stops when the duration is over or three quarters have answered: for a count
            // of 8, 6 are enough.
            if (now - task->last_step_turn < task->step_interval &&
                computer_count_answering_call(comp, 1) < count - count / 4)
                return CTR_WAITING;
            task_cancel_call(comp);
            return task_remove(comp, task);
    }
}

Thing* task_held(ComputerPlayer* comp) {
    return comp->held_thing != 0 ? thing_get(comp->held_thing) : nullptr;
}

// Alternates between picking a fighter up and dropping it at the position, one action per call,
// once that position is open ground of the player.
s32 task_pickup_for_attack(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    if (task_timed_out(task)) return task_remove(comp, task);
    const s32 sx = (task->position.x >> 8) / SLAB_SUBTILES, sy = (task->position.y >> 8) / SLAB_SUBTILES;
    if (!task_walkable_ground(sx, sy, me)) return CTR_WAITING;
    // The hand is emptied before the count is looked at; otherwise the last fighter picked up
    // would stay in it when the count reaches 0.
    if (Thing* held = task_held(comp))
        return computer_drop(comp, held, &task->position) ? CTR_DONE : CTR_WAITING;
    if (task->count <= 0) return task_remove(comp, task);
    // The count limits tries, not deliveries: it falls even when no fighter is found or the
    // pick-up fails, so the task cannot go on for ever.
    --task->count;
    Thing* fighter = computer_best_fighter_for(comp, &task->position);
    if (fighter) computer_pick_up(comp, fighter, &task->position);
    return CTR_WORKING;
}

s32 task_move_creature_to_room(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    Room* room = task->room != 0 ? room_get(task->room) : nullptr;
    // A room that was lost since it was chosen is chosen again.
    if (room && (!(room->room_flags & RoF_IN_USE) || room->owner != me)) room = nullptr, task->room = 0;
    if (Thing* held = task_held(comp)) {
        if (!room) return CTR_WAITING;
        const MapPosition centre{u16(room->centre_x << 8), u16(room->centre_y << 8), 0};
        return computer_drop(comp, held, &centre) ? CTR_DONE : CTR_WAITING;
    }
    if (task->count <= 0) return task_remove(comp, task);
    --task->count;
    if (!room) {
        room = computer_best_room_to_send(comp);
        if (!room) return task_remove(comp, task);
        // The choice is stored so that the call that drops the creature uses the same room as the
        // one that picked it up.
        task->room = room->index;
    }
    Thing* creature = computer_best_creature_for_room(comp, room);
    if (!creature) return task_remove(comp, task);
    const MapPosition centre{u16(room->centre_x << 8), u16(room->centre_y << 8), 0};
    computer_pick_up(comp, creature, &centre);
    return CTR_WORKING;
}

// Moves one given creature, whose thing number is the x word of the fourth position. A finished
// drop ends the task.
s32 task_move_creature_to_pos(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    if (Thing* held = task_held(comp)) {
        // Something else in the hand belongs to other work, so this task waits until the hand is
        // free.
        if (held->index != task->fourth.x) return CTR_WAITING;
        if (computer_drop(comp, held, &task->position)) return task_remove(comp, task);
        return CTR_WAITING;
    }
    Thing* thing = thing_get(task->fourth.x);
    // Sound behaviour: a creature that is gone, or one that stays out of reach, ends the task.
    if (task->fourth.x == 0 || !(thing->in_use_flags & TF_IN_USE) || thing->thing_class != TCls_Creature ||
        thing->owner != me || task_timed_out(task))
        return task_remove(comp, task);
    if (!can_pick_up_thing(me, thing)) return CTR_WAITING;
    if (!computer_pick_up(comp, thing, &task->position)) return task_remove(comp, task);
    return CTR_WORKING;
}

// The interval spaces out the pick-ups only: a creature already in hand is dropped without waiting
// for it. A try that finds no defender still uses up one of the count.
s32 task_move_creatures_to_defend(ComputerPlayer* comp, ComputerTask* task) {
    if (Thing* held = task_held(comp))
        return computer_drop(comp, held, &task->position) ? CTR_DONE : CTR_WAITING;
    if (task->step_interval != 0 && game.GameTurn - task->last_step_turn < task->step_interval)
        return CTR_WAITING;
    task->last_step_turn = game.GameTurn;
    if (task->count <= 0) return task_remove(comp, task);
    --task->count;
    Thing* defender = computer_best_defender(comp);
    if (!defender) return CTR_WAITING;
    if (!computer_pick_up(comp, defender, &task->position)) return task_remove(comp, task);
    return CTR_WORKING;
}

// Slaps one worker per call and ends early when none is suitable, even if some of the count is
// left.
s32 task_slap_imps(ComputerPlayer* comp, ComputerTask* task) {
    if (task->count <= 0) return task_remove(comp, task);
    --task->count;
    Thing* chosen = nullptr;
    u32 n = task_dungeon(comp)->worker_list;
    // The loop is bounded by the number of things, so a worker list that ran in a circle could not
    // hang the game.
    for (s32 i = 0; n != 0 && i < THINGS_COUNT; ++i) {
        Thing* t = thing_get(n);
        // A link to something that is not a live creature stops the walk, since it has no creature
        // control record to give the next link.
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature) break;
        const CreatureControl* cctrl = creature_control_get(t->control_number);
        // Takes the first worker that is busy with work, not sped up and not still under the
        // effect of a slap, so repeated calls move on to other workers.
        if (!(cctrl->spell_flags & CSPF_SPEED) && cctrl->slap_turns == 0 &&
            get_creature_state_info(t)->category == CrStC_WORK) {
            chosen = t;
            break;
        }
        n = cctrl->next_creature;
    }
    if (!chosen ||
        computer_game_action(comp, GA_SLAP, 0, thing_stl_x(chosen), thing_stl_y(chosen), 0, 0) <= 0)
        return task_remove(comp, task);
    return CTR_WORKING;
}

// Arrival and a blocked way both defer the process. A bridge answer counts as working, the kind
// having been changed already.
s32 task_dig_to_neutral(ComputerPlayer* comp, ComputerTask* task) {
    const s32 answer = task_dig_step(comp, task, 0);
    if (answer == DIG_ARRIVED || answer == DIG_NO_WAY || answer == DIG_NO_WAY_B)
        return task_end_defer(comp, task);
    return CTR_WORKING;
}

// Spell tasks: the creature is the fourth position's x word, the power level its y word.
Thing* task_spell_creature(const ComputerTask* task) {
    // The creature may have died or left since the task was queued, so number, use flag and class
    // are checked again at each step.
    Thing* t = thing_get(task->fourth.x);
    return task->fourth.x != 0 && (t->in_use_flags & TF_IN_USE) && t->thing_class == TCls_Creature ? t
                                                                                                   : nullptr;
}

// A single try: the task ends whether or not the spell was cast. A creature that is already fast
// is left alone, so no gold goes on a second spell.
s32 task_speed_up(ComputerPlayer* comp, ComputerTask* task) {
    Thing* creature = task_spell_creature(task);
    const s32 level = task->fourth.y;
    if (creature && computer_can_afford_power(comp, PwK_SPEED, level, 2) == 1 &&
        !(creature_control_get(creature->control_number)->spell_flags & CSPF_SPEED))
        computer_game_action(comp, GA_SPEED, level, thing_stl_x(creature), thing_stl_y(creature),
                             creature->index, 0);
    return task_remove(comp, task);
}

// Tries to bridge the slab where the planner stopped, then gives the task its old kind back.
s32 task_wait_for_bridge(ComputerPlayer* comp, ComputerTask* task) {
    const s32 me = computer_player_number(comp);
    if (task_timed_out(task)) {
        // An attack dig has to free the player's choice of process as well, since its process
        // stays the running one while the dig waits.
        if (task->saved_kind == CTK_DIG_TO_ATTACK) task_attack_dig_given_up(comp, task);
        return task_end_release(comp, task);
    }
    const s32 x = task->planner.current.x >> 8, y = task->planner.current.y >> 8;
    const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
    for (int d = 0; d < 4; ++d) {
        const s32 nx = sx + TASK_DX[d], ny = sy + TASK_DY[d];
        // The bridge is tried only when it would touch ground of the player. The first such
        // neighbour decides; a refused placing is tried again at a later step.
        if (!task_slab_is_own(nx, ny, me)) continue;
        if (computer_game_action(comp, GA_PLACE_ROOM, 0, sx * SLAB_SUBTILES, sy * SLAB_SUBTILES, 0,
                                 RoK_BRIDGE) <= 0)
            return CTR_WAITING;
        // The saved kind is checked before it is restored, because it will index the routine
        // table.
        if (task->saved_kind == CTK_NONE || task->saved_kind >= CTK_COUNT) {
            report_error("comptask", __LINE__, "Bad set Task State");
            return task_remove(comp, task);
        }
        task->kind = task->saved_kind;
        return CTR_DONE;
    }
    return CTR_WAITING;
}

// Casts at one creature up to `count` times. `param` is the power to be paid for, and the room
// word holds the game action that casts it.
s32 task_attack_magic(ComputerPlayer* comp, ComputerTask* task) {
    if (task->count <= 0) return task_remove(comp, task);
    --task->count;
    Thing* creature = task_spell_creature(task);
    if (!creature || creature->health <= 0) return task_remove(comp, task);
    const s32 level = task->fourth.y;
    // When the power cannot be afforded the cast is skipped but the try is spent, so a poor
    // player's task still runs out.
    if (computer_can_afford_power(comp, task->param, level, 1) == 1)
        computer_game_action(comp, s32(task->room), level, thing_stl_x(creature), thing_stl_y(creature),
                             creature->index, 0);
    return CTR_WORKING;
}

struct ComputerTaskKindRow {
    const char* name;
    ComputerTaskRoutine routine;
};

// Indexed by task kind, so the rows must stay in the order of the kind values. Row 0 has no
// routine, and `computer_task_step` refuses that kind before it gets here.
const ComputerTaskKindRow computer_task_kinds[CTK_COUNT] = {
    {"", nullptr},                                                        // 0
    {"COMPUTER_DIG_ROOM_PASSAGE", task_dig_room_passage},                 // 1
    {"COMPUTER_DIG_ROOM", task_dig_room},                                 // 2
    {"COMPUTER_CHECK_ROOM_DUG", task_check_room_dug},                     // 3
    {"COMPUTER_PLACE_ROOM", task_place_room},                             // 4
    {"COMPUTER_DIG_TO_ENTRANCE", task_dig_to_entrance},                   // 5
    {"COMPUTER_DIG_TO_GOLD", task_dig_to_gold},                           // 6
    {"COMPUTER_DIG_TO_ATTACK", task_dig_to_attack},                       // 7
    {"COMPUTER_MAGIC_CALL_TO_ARMS", task_call_to_arms},                   // 8
    {"COMPUTER_PICKUP_FOR_ATTACK", task_pickup_for_attack},               // 9
    {"COMPUTER_MOVE_CREATURE_TO_ROOM", task_move_creature_to_room},       // 10
    {"COMPUTER_MOVE_CREATURE_TO_POS", task_move_creature_to_pos},         // 11
    {"COMPUTER_MOVE_CREATURES_TO_DEFEND", task_move_creatures_to_defend}, // 12
    {"COMPUTER_SLAP_IMPS", task_slap_imps},                               // 13
    {"COMPUTER_DIG_TO_NEUTRAL", task_dig_to_neutral},                     // 14
    {"COMPUTER_MAGIC_SPEED_UP", task_speed_up},                           // 15
    {"COMPUTER_WAIT_FOR_BRIDGE", task_wait_for_bridge},                   // 16
    {"COMPUTER_ATTACK_MAGIC", task_attack_magic},                         // 17
};

} // namespace

const char* computer_task_kind_name(s32 kind) {
    return kind >= 0 && kind < CTK_COUNT ? computer_task_kinds[kind].name : "";
}

// Turns a pointer into its slot number. Null, slot 0 and pointers outside the array give 0, which
// the chains read as no task.
s32 computer_task_number(const ComputerTask* task) {
    if (!task) return 0;
    const std::ptrdiff_t n = task - game.computer_tasks;
    return n > 0 && n < COMPUTER_TASKS_COUNT ? s32(n) : 0;
}

ComputerTask* computer_task_get(s32 number) {
    return number > 0 && number < COMPUTER_TASKS_COUNT ? &game.computer_tasks[number] : nullptr;
}

// Pass null to get the head of the chain. A link to a slot that is not in use ends the chain, just
// as 0 does.
ComputerTask* computer_task_next(ComputerPlayer* comp, const ComputerTask* task) {
    const s32 n = task ? task->next : comp->task_chain_head;
    ComputerTask* next = computer_task_get(n);
    return next && (next->flags & CTF_IN_USE) ? next : nullptr;
}

// Takes the lowest free slot from 1 up and links it at the head or the tail. Null when all slots
// are taken, so callers must test the result. The kind is still 0 and must be set before the task
// is stepped.
ComputerTask* computer_task_new(ComputerPlayer* comp, int at_head) {
    for (s32 n = 1; n < COMPUTER_TASKS_COUNT; ++n) {
        ComputerTask* task = &game.computer_tasks[n];
        if (task->flags & CTF_IN_USE) continue;
        std::memset(task, 0, sizeof(*task));
        task->flags = CTF_IN_USE;
        task->created_turn = game.GameTurn;
        ComputerTask* head = computer_task_get(comp->task_chain_head);
        // A head that is 0 or names a free slot counts as an empty chain, and the new task becomes
        // its only member.
        if (!head || !(head->flags & CTF_IN_USE)) {
            comp->task_chain_head = u16(n);
        } else if (at_head) {
            task->next = comp->task_chain_head;
            comp->task_chain_head = u16(n);
        } else {
            ComputerTask* last = head;
            for (s32 i = 0; i < COMPUTER_TASKS_COUNT; ++i) {
                ComputerTask* next = computer_task_next(comp, last);
                if (!next) break;
                last = next;
            }
            last->next = u16(n);
        }
        return task;
    }
    return nullptr;
}

// Unlinks the task from this player's chain and frees the slot. Its other fields stay until the
// slot is used again.
void computer_task_remove(ComputerPlayer* comp, ComputerTask* task) {
    const s32 number = computer_task_number(task);
    if (number == 0) return;
    if (comp->task_chain_head == number) {
        comp->task_chain_head = task->next;
    } else {
        ComputerTask* prev = computer_task_get(comp->task_chain_head);
        for (s32 i = 0; prev && i < COMPUTER_TASKS_COUNT && prev->next != number; ++i)
            prev = computer_task_get(prev->next);
        // A task not found in this player's chain is left untouched and in use, since freeing it
        // would break the chain that holds it.
        if (!prev || prev->next != number) return;
        prev->next = task->next;
    }
    task->next = 0;
    task->flags &= u8(~CTF_IN_USE);
}

// Frees the whole chain without telling the processes: no completion or deferral runs.
void computer_tasks_release(ComputerPlayer* comp) {
    computer_tasks_for_each(comp, [&](ComputerTask* t) {
        t->flags &= u8(~CTF_IN_USE);
        t->next = 0;
        return true;
    });
    comp->task_chain_head = 0;
}

s32 computer_task_step(ComputerPlayer* comp, ComputerTask* task) {
    if (task->kind == CTK_NONE || task->kind >= CTK_COUNT) {
        report_error("comptask", __LINE__, "Bad Computer Task State");
        return CTR_ENDED;
    }
    return computer_task_kinds[task->kind].routine(comp, task);
}

// Steps the tasks in chain order, starting at the head in each run. Once the actions are used up
// the rest get no turn, so a task put at the head is served first.
void computer_run_tasks(ComputerPlayer* comp) {
    ComputerTask* task = computer_task_next(comp, nullptr);
    for (s32 i = 0; task && i < COMPUTER_TASKS_COUNT && comp->actions_left > 0; ++i) {
        // The next task is fetched before the step, because a task that ends has its link set to 0
        // and its slot freed.
        ComputerTask* next = computer_task_next(comp, task);
        computer_task_step(comp, task);
        task = next;
    }
}

// A task waiting for a bridge is matched by its saved kind, so a dig is still found while it is
// held up.
ComputerTask* computer_task_find_kind(ComputerPlayer* comp, s32 kind) {
    ComputerTask* task = computer_task_next(comp, nullptr);
    for (s32 i = 0; task && i < COMPUTER_TASKS_COUNT; ++i, task = computer_task_next(comp, task)) {
        const s32 k = task->kind == CTK_WAIT_FOR_BRIDGE ? task->saved_kind : task->kind;
        if (k == kind) return task;
    }
    return nullptr;
}

s32 computer_room_tasks_count(ComputerPlayer* comp) {
    s32 n = 0;
    ComputerTask* task = computer_task_next(comp, nullptr);
    for (s32 i = 0; task && i < COMPUTER_TASKS_COUNT; ++i, task = computer_task_next(comp, task)) {
        const s32 k = task->kind == CTK_WAIT_FOR_BRIDGE ? task->saved_kind : task->kind;
        // Relies on the four room stages having consecutive kind values; a kind inserted between
        // them would be counted too.
        if (k >= CTK_DIG_ROOM_PASSAGE && k <= CTK_PLACE_ROOM) ++n;
    }
    return n;
}

int computer_attack_task_queued(ComputerPlayer* comp) {
    ComputerTask* task = computer_task_next(comp, nullptr);
    for (s32 i = 0; task && i < COMPUTER_TASKS_COUNT; ++i, task = computer_task_next(comp, task)) {
        const s32 k = task->kind == CTK_WAIT_FOR_BRIDGE ? task->saved_kind : task->kind;
        // The range runs from kind 7 to kind 12, so it also takes in creature moves to a room, to
        // a position and to defend.
        if (k >= CTK_DIG_TO_ATTACK && k <= CTK_MOVE_CREATURES_TO_DEFEND) return 1;
    }
    return 0;
}
