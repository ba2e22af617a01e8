// Computer processes: the rows of computer_processes, the choice of a process and the
// routines of each row.
#include "game/computer/compproc.h"

#include <climits>
#include <cstring>

#include "game/computer/compdig.h"
#include "game/computer/gameaction.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"

namespace {

// Room::computer_marks, by player.
constexpr u8 ROOM_CMARK_TARGETED = 0x01;
// Set in cpp_setup_entrance when the trial route to the entrance fails. The marks are kept per
// player, so one player's failed route says nothing about the entrance for the others.
constexpr u8 ROOM_CMARK_UNREACHABLE = 0x02;

// Compared with a strict "greater than", so a process deferred on turn 1000 can be picked from
// turn 1101 on.
constexpr s32 PROCESS_DEFERRAL_AGE = 100; // turns a deferred process waits
constexpr s32 PROCESS_FAILURE_AGE = 150;  // turns a failed process waits
constexpr s32 ENTRANCE_TARGET_HOLD = 2000; // turns a targeted entrance holds the check back
constexpr s32 SIGHT_CASTS_TO_AFFORD = 5;
// One bit per cell of the 8 x 8 grid in the u64 ComputerPlayer::sight_cells, so the number of
// cells cannot grow beyond 64 without a wider field.
constexpr s32 SIGHT_CELLS = 64;
constexpr s32 GOLD_TARGET_TRIES = 40;
constexpr s32 ATTACK_ANNOUNCEMENT_FIRST = 110; // 110..117
constexpr s32 ATTACK_ANNOUNCEMENTS = 8;
constexpr s32 ATTACK_CALL_LEVEL = 5;
constexpr u32 ATTACK_CALL_DURATION = 2500; // turns

u32 cpp_now() {
    return game.GameTurn;
}

// ---- The routines of the rows ---------------------------------------------------------

using ProcessRoutine = s32 (*)(ComputerPlayer* comp, ComputerProcess* process);

// Gives -1 for a process that does not lie in the player's own array. Callers store the answer as
// a u16 in a task, so they must pass a process of this player's list and not a row of
// computer_processes.
s32 cpp_slot(const ComputerPlayer* comp, const ComputerProcess* process) {
    return computer_process_slot(comp, process);
}

// The plain completion: back to choosing.
s32 cpp_complete_plain(ComputerPlayer* comp, ComputerProcess* process) {
    comp->process_state = CPS_CHOOSING;
    // cpp_entrance_wait and the hold in cpp_check_entrance count from change_turn, so a completion
    // restarts both waits.
    process->change_turn = cpp_now();
    return 1;
}

// The repeatable completion (row 0): done is cleared, so the process may run again.
s32 cpp_complete_repeat(ComputerPlayer* comp, ComputerProcess* process) {
    cpp_complete_plain(comp, process);
    // computer_process_complete sets CPF_DONE before it calls this routine. The flag must still be
    // cleared afterwards here, otherwise the process would be skipped at the next choice.
    process->flags &= u8(~CPF_DONE);
    return 1;
}

s32 cpp_pause(ComputerPlayer* comp, ComputerProcess* /*process*/) {
    comp->process_state = CPS_CHOOSING;
    return 1;
}

// The total capacity of the player's rooms of the kind.
s32 cpp_total_capacity(s32 player, s32 kind) {
    s32 total = 0;
    // The guard ends the walk after ROOMS_COUNT rooms, so a chain that loops back on itself cannot
    // hang the turn.
    s32 guard = 0;
    for (Room* room = get_first_room_of_kind(player, kind); room != nullptr && guard < ROOMS_COUNT; ++guard) {
        total += room->total_capacity;
        room = room->next_of_kind != 0 ? room_get_in_use(room->next_of_kind) : nullptr;
    }
    return total;
}

// Room check (the builders of one room kind).
s32 cpp_check_room(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 player = computer_player_number(comp);
    const s32 kind = process->params[2];
    const s32 availability = computer_room_availability(comp, kind);
    if (availability == 0) {
        // An availability of 0 ends the process for good: the choice skips finished processes and
        // computer_processes_enable_from_row does not clear this flag. Other answers besides 1
        // merely defer it.
        process->flags |= CPF_FINISHED;
        return CPRR_FAIL;
    }
    if (availability != 1) return CPRR_NOT_NOW;
    if (computer_room_tasks_count(comp) >= comp->room_build_limit) return CPRR_NOT_NOW;
    const s32 total = cpp_total_capacity(player, kind);
    // With no room yet, or rooms without capacity, there is nothing to measure, so building goes
    // on. This must come before the percentage test, which needs a total above 0 to mean anything.
    if (count_rooms_of_kind(player, kind) == 0 || total == 0) return CPRR_GO_ON;
    const s32 free_capacity = computer_free_capacity(comp, kind);
    // The garden has no measure: it is rebuilt only through the event reactions.
    if (kind == RoK_GARDEN) return CPRR_NOT_NOW;
    if (free_capacity == COMPUTER_NO_MEASURE) return CPRR_GO_ON;
    // Another room is built when less than a tenth of the capacity is free, in whole numbers: a
    // total of 50 gives a limit of 5, so 4 free places go on and 5 wait.
    return free_capacity < total * 10 / 100 ? CPRR_GO_ON : CPRR_NOT_NOW;
}

// Any-room check (rows 0 and 1): the first kind of room_kind_processes the player lacks.
s32 cpp_check_any_room(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 player = computer_player_number(comp);
    if (computer_room_tasks_count(comp) >= comp->room_build_limit) return CPRR_NOT_NOW;
    // The table holds pairs of kind and row and ends at a negative kind, hence the step of 2. Its
    // order is the building order: an earlier kind that is lacking and available wins over the
    // later ones.
    for (s32 i = 0; room_kind_processes[i] >= 0; i += 2) {
        const s32 kind = room_kind_processes[i];
        if (count_rooms_of_kind(player, kind) == 0 && computer_room_availability(comp, kind) == 1) {
            // The choice is handed to the set-up through params[2] of the player's own slot,
            // because the any-room rows start with 0 there. The set-up must therefore follow a
            // check that went on.
            process->params[2] = kind;
            return CPRR_GO_ON;
        }
    }
    return CPRR_NOT_NOW;
}

// Room set-up: the placement search queues the room's tasks; without a place the room
// shrinks (the longer side first) and the process stays available.
s32 cpp_setup_room(ComputerPlayer* comp, ComputerProcess* process) {
    // Set while the search runs; each way out of this routine clears it again, through the
    // completion, the reset or directly on failure. A process left with it would be skipped by
    // computer_pick_next_process.
    process->flags |= CPF_IN_PROGRESS;
    ComputerTask* task =
        computer_place_room(comp, process->params[2], process->params[0], process->params[1], process->params[3]);
    if (task != nullptr) {
        task->process_slot = u16(cpp_slot(comp, process));
        // The completion marks the process done, so a builder of one kind stays out of the choice
        // until it is enabled again. The answer CPRR_QUEUED makes computer_choose_process stamp
        // neither a deferral nor a failure.
        computer_process_complete(comp, process);
        return CPRR_QUEUED;
    }
    const s32 width = process->params[0];
    const s32 height = process->params[1];
    // The longer side shrinks first; at 2 the room fits nowhere. Such a room is no longer in
    // progress, so that its failure turn ages like any other and it is tried again after it.
    if (width > height ? width <= 2 : height <= 2) {
        process->flags &= u8(~CPF_IN_PROGRESS);
        return CPRR_FAIL;
    }
    if (width > height) {
        process->params[0] = width - 1;
    } else {
        process->params[1] = height - 1;
    }
    // With both turns cleared the process counts as fresh and can try the smaller size at the next
    // choice, without the wait of a deferral or failure. CPRR_QUEUED is answered although no task
    // exists, so that no such turn is stamped.
    computer_process_reset(comp, process);
    return CPRR_QUEUED;
}

// The any-room set-up: as the room set-up, then done is cleared so that it runs again.
s32 cpp_setup_any_room(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 result = cpp_setup_room(comp, process);
    // Row 1 has the plain completion, which leaves CPF_DONE set, so this line is what lets it
    // build a further room. It has to come after cpp_setup_room, which sets the flag through the
    // completion.
    process->flags &= u8(~CPF_DONE);
    return result;
}

// ---- Dig to an entrance ----------------------------------------------------------------

// An entrance of another player that this player has targeted.
bool cpp_foreign_entrance_targeted(s32 player) {
    // Room 0 stands for "no room" in the links, so the search starts at 1. Entrances of the
    // neutral player count as foreign too, while a targeted entrance that has become the player's
    // own no longer does.
    for (u32 n = 1; n < ROOMS_COUNT; ++n) {
        const Room* room = &game.rooms[n];
        if (!(room->room_flags & RoF_IN_USE) || room->kind != RoK_ENTRANCE || room->owner == player) continue;
        if (room->computer_marks[player] & ROOM_CMARK_TARGETED) return true;
    }
    return false;
}

// The other player (not the neutral one) with the most unmarked entrances, at least `least`
// and more than 0, a later player winning a tie; -1 none. Its count in `count`.
s32 cpp_best_entrance_owner(ComputerPlayer* comp, s32 least, s32* count) {
    const s32 player = computer_player_number(comp);
    s32 best = -1;
    // Starting from `least` means that `count` comes back as `least`, not 0, when nobody
    // qualifies. With least 1 and two rivals holding 2 each, the second one is returned with a
    // count of 2.
    s32 best_count = least;
    for (s32 p = 0; p < PLAYERS_COUNT; ++p) {
        if (p == player || p == game.neutral_player_number) continue;
        const s32 c = count_entrances(comp, p);
        if (c > 0 && c >= best_count) {
            best = p;
            best_count = c;
        }
    }
    *count = best_count;
    return best;
}

// Answers 1 when enough turns have passed since change_turn. The wait is params[0] divided by the
// divisor, so more entrances to gain mean a shorter wait: 1700 turns with a divisor of 4 give 425.
// A divisor of 0 or less counts as 1 and gives the full wait, which also keeps the division valid.
s32 cpp_entrance_wait(const ComputerProcess* process, s32 divisor) {
    const s32 allowance = process->params[0] > 0 ? process->params[0] : 1;
    s64 t = s64(cpp_now()) - s64(process->change_turn);
    if (t > allowance) t = allowance;
    if (divisor < 1) divisor = 1;
    return t >= allowance / divisor ? 1 : 0;
}

s32 cpp_check_entrance(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 player = computer_player_number(comp);
    // One dig to an entrance at a time: while such a task exists, the process is deferred and no
    // second target is looked for.
    if (computer_task_find_kind(comp, CTK_DIG_TO_ENTRANCE) != nullptr) return CPRR_NOT_NOW;
    if (cpp_foreign_entrance_targeted(player) && s64(cpp_now()) - s64(process->change_turn) < ENTRANCE_TARGET_HOLD)
        return CPRR_NOT_NOW;
    const s32 own = count_rooms_of_kind(player, RoK_ENTRANCE);
    const s32 neutral = count_entrances(comp, game.neutral_player_number);
    s32 best_count = 0;
    const s32 best = cpp_best_entrance_owner(comp, own, &best_count);
    // A rival with more entrances than the player passes at once, without the waiting test here;
    // cpp_setup_entrance applies its own wait afterwards, so it can still fail there.
    if (best >= 0 && best_count > own) return CPRR_GO_ON;
    // Enough entrances are owned when they reach half the neutral ones, rounded down: with 5
    // neutral ones, 2 owned suffice and 1 does not. A player without an entrance skips this test
    // and goes on to the wait.
    if (neutral / 2 <= own && own != 0) return CPRR_NOT_NOW;
    return cpp_entrance_wait(process, neutral - own) ? CPRR_GO_ON : CPRR_FAIL;
}

// A slab corner at the slab's floor height of 256.
MapPosition cpp_slab_corner(const MapPosition& pos) {
    MapPosition p;
    // The shift turns a position into subtiles and the division drops it to the first of the
    // slab's three: 2900 is subtile 11, which becomes 9 and then 2304. Even subtile 255 gives
    // 65280, so the result fits the u16.
    p.x = u16((pos.x >> 8) / 3 * 3 * 256);
    p.y = u16((pos.y >> 8) / 3 * 3 * 256);
    p.z = 256;
    return p;
}

// Runs the planner on a copy from start to target until it ends: its last answer, and the
// calls it made in `calls` when asked.
s32 cpp_trial_route(ComputerPlayer* comp, const MapPosition& start, const MapPosition& target, int gold_mode,
                    s32* calls) {
    // The trial works on its own planner, zeroed before it is set up, so neither a task nor its
    // planner is needed for it. The finished state comes back in `after`, from which the number of
    // steps is read.
    DigPlanner trial;
    std::memset(&trial, 0, sizeof trial);
    dig_planner_init(&trial, &start, &target);
    DigPlanner after;
    std::memset(&after, 0, sizeof after);
    const s32 answer = dig_planner_trial(comp, &trial, gold_mode, &after);
    if (calls != nullptr) *calls = after.step_count;
    return answer;
}

s32 cpp_setup_entrance(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 player = computer_player_number(comp);
    const s32 own = count_entrances(comp, player);
    const s32 neutral = count_entrances(comp, game.neutral_player_number);
    s32 best_count = 0;
    const s32 best = cpp_best_entrance_owner(comp, own, &best_count);
    // When no rival qualifies, best_count equals own and the divisor is just the neutral count.
    // With own 1, a rival at 3 and 2 neutral ones it is 4, so 1700 turns shrink to 425. A failure
    // here is tried again after the failure wait, without touching change_turn.
    if (!cpp_entrance_wait(process, best_count + neutral - own)) return CPRR_FAIL;
    Room* target = nullptr;
    MapPosition start{};
    s32 distance = 0;
    // The rival's entrance is looked up first, since its distance is what the neutral one is
    // compared with below.
    if (best >= 0 && best_count > own) {
        Room* entrance = nullptr;
        MapPosition from{};
        distance = find_entrance_target(comp, best, &entrance, &from);
        if (entrance != nullptr) {
            target = entrance;
            start = from;
        }
    }
    {
        Room* entrance = nullptr;
        MapPosition from{};
        const s32 d = find_entrance_target(comp, game.neutral_player_number, &entrance, &from);
        // The neutral entrance replaces the rival's if there is none yet, if it is nearer, or if
        // the rival has more creatures than this player. The test of best keeps -1 from being used
        // as a dungeon number.
        if (entrance != nullptr &&
            (target == nullptr || d < distance ||
             (best >= 0 && computer_creatures_count(comp) < s32(dungeon_get(u32(best))->creature_count)))) {
            target = entrance;
            start = from;
        }
    }
    if (target == nullptr) return CPRR_FAIL;
    // The room's centre is in subtiles and a position has 256 units to each. The height can stay 0
    // because cpp_slab_corner sets its own.
    MapPosition target_pos{u16(target->centre_x * 256), u16(target->centre_y * 256), 0};
    const MapPosition from = cpp_slab_corner(start);
    const MapPosition to = cpp_slab_corner(target_pos);
    // The trial is made before a task is taken, so a route that neither arrives nor needs a bridge
    // costs no task and leaves just the mark on the room.
    if (comp->route_test) {
        const s32 answer = cpp_trial_route(comp, from, to, 0, nullptr);
        if (answer != DIG_ARRIVED && answer != DIG_NEEDS_BRIDGE) {
            target->computer_marks[player] |= ROOM_CMARK_UNREACHABLE;
            return CPRR_FAIL;
        }
    }
    ComputerTask* task = computer_task_new(comp, 1);
    // Without a free task the process is deferred. The room is marked as targeted further down, so
    // nothing has to be undone here.
    if (task == nullptr) return CPRR_NOT_NOW;
    task->kind = CTK_DIG_TO_ENTRANCE;
    task->flags |= CTF_FIRST_DIGS;
    task->start = from;
    task->position = to;
    dig_planner_init(&task->planner, &from, &to);
    task->room = target->index;
    task->process_slot = u16(cpp_slot(comp, process));
    target->computer_marks[player] |= ROOM_CMARK_TARGETED;
    // The completion routine is called directly instead of through computer_process_complete, so
    // CPF_DONE stays clear and the process can dig to another entrance later. The deferral then
    // keeps it out of the choice for 100 turns.
    computer_process_call_completion(comp, process);
    computer_process_defer(comp, process);
    computer_send_workers(comp, 1, &from);
    return CPRR_QUEUED;
}

// ---- Dig to gold -----------------------------------------------------------------------

s32 cpp_check_gold(ComputerPlayer* comp, ComputerProcess* process) {
    // Gold is dug for when a treasure room exists and the gold left after pay is below params[0].
    // The gold rows share one kind of task, so a running dig of one of them holds back the others.
    const s32 player = computer_player_number(comp);
    if (count_rooms_of_kind(player, RoK_TREASURE) > 0 && computer_gold_after_pay(comp) < process->params[0] &&
        computer_task_find_kind(comp, CTK_DIG_TO_GOLD) == nullptr)
        return CPRR_GO_ON;
    return CPRR_NOT_NOW;
}

s32 cpp_setup_gold(ComputerPlayer* comp, ComputerProcess* process) {
    const s32 player = computer_player_number(comp);
    // Used as a divisor below, so a parameter of 0 or less becomes 1.
    const s32 per_step = process->params[1] > 0 ? process->params[1] : 1;
    // Rejected targets lead to another search in the same turn. The bound keeps a player with many
    // unsuitable areas from searching without end; once it is used up the process fails and waits.
    for (s32 attempt = 0; attempt < GOLD_TARGET_TRIES; ++attempt) {
        s32 area_number = 0;
        s32 score = 0;
        MapPosition start{}, target{};
        const s32 found = find_gold_target(comp, &area_number, &start, &target, &score);
        // These two answers end the process for good, while a plain 0 below is a failure that is
        // tried again later.
        if (found < 0 || (found > 0 && score == -1)) {
            process->flags |= CPF_FINISHED;
            return CPRR_FAIL;
        }
        if (found == 0) return CPRR_FAIL;
        if (score == 4) continue;
        // The accepted score grows with the game: on turn 3000, row 15 allows 3000 / 150 + 0 = 20,
        // and row 18 allows 3000 / 500 + 71 = 77. A score above it is deferred rather than failed,
        // because the same target may fit on a later turn.
        const s64 allowance = s64(cpp_now() / u32(per_step)) + process->params[3];
        if (s64(score) > allowance) return CPRR_NOT_NOW;
        GoldArea* area = gold_area(area_number);
        const MapPosition from = cpp_slab_corner(start);
        const MapPosition to = cpp_slab_corner(target);
        if (comp->route_test) {
            s32 calls = 0;
            const s32 answer = cpp_trial_route(comp, from, to, 1, &calls);
            // The mark belongs to this player alone and is set before the next search begins.
            if (answer != DIG_ARRIVED && answer != DIG_NEEDS_BRIDGE) {
                area->player_marks[player] |= GAM_UNREACHABLE;
                continue;
            }
            // The planner's steps are held to the same allowance as the score. A route that is
            // merely too long leaves no mark on the area, since the allowance rises with time.
            if (s64(calls) > allowance) continue;
        }
        ComputerTask* task = computer_task_new(comp, 0);
        if (task == nullptr) return CPRR_NOT_NOW;
        task->kind = CTK_DIG_TO_GOLD;
        task->flags |= CTF_FIRST_DIGS;
        task->start = from;
        task->position = to;
        dig_planner_init(&task->planner, &from, &to);
        task->param = process->params[2];
        // For this kind of task the field holds the number of the gold area, not a room, so code
        // that reads task->room must look at the task's kind first.
        task->room = u32(area_number);
        task->process_slot = u16(cpp_slot(comp, process));
        area->player_marks[player] |= GAM_TARGETED;
        // As for entrances, the process is completed without CPF_DONE and then deferred, so that
        // the same row can dig again for gold after the wait.
        computer_process_call_completion(comp, process);
        computer_process_defer(comp, process);
        comp->process_state = CPS_CHOOSING;
        return CPRR_QUEUED;
    }
    return CPRR_FAIL;
}

// ---- Sight of evil ---------------------------------------------------------------------

s32 cpp_check_sight(ComputerPlayer* comp, ComputerProcess* process) {
    // The first turn on which the process may cast: 1500 for row 21 and 5000 for row 22.
    if (cpp_now() < u32(process->params[2])) return CPRR_NOT_NOW;
    const s32 afford = computer_can_afford_power(comp, PwK_SIGHT, process->params[0], SIGHT_CASTS_TO_AFFORD);
    if (afford == 1) {
        // While the player still has an eye in its dungeon, the next cast waits; the process is
        // deferred, not failed.
        return dungeon_get(u32(computer_player_number(comp)))->sight_eye != 0 ? CPRR_NOT_NOW : CPRR_GO_ON;
    }
    // An answer of 0 finishes the process for good, whereas the remaining answers defer it until
    // the power may be affordable.
    if (afford == 0) {
        process->flags |= CPF_FINISHED;
        return CPRR_FAIL;
    }
    return CPRR_NOT_NOW;
}

s32 cpp_setup_sight(ComputerPlayer* comp, ComputerProcess* process) {
    // The counter is raised before the test, so params[1] casts are started: with 10 in row 22,
    // set-ups 1 to 10 go on and the 11th switches the process off. CPF_OFF then keeps it out of
    // the choice whatever turn is stamped for the failure.
    ++process->counter;
    if (process->counter <= process->params[1]) return CPRR_GO_ON;
    process->flags |= CPF_OFF;
    computer_process_complete(comp, process);
    comp->process_state = CPS_CHOOSING;
    return CPRR_FAIL;
}

// The next cell of the 8 x 8 not yet searched, from `from` on cyclically; -1 when all are.
s32 cpp_next_sight_cell(u64 cells, s32 from) {
    // The cell `from` is tested first, then those after it, wrapping from 63 to 0. The bit is
    // built as a u64 because a shift of a plain 1 could not reach cells 32 to 63.
    for (s32 i = 0; i < SIGHT_CELLS; ++i) {
        const s32 c = (from + i) % SIGHT_CELLS;
        if (!(cells & (u64(1) << c))) return c;
    }
    return -1;
}

s32 cpp_run_sight(ComputerPlayer* comp, ComputerProcess* process) {
    // Without actions left nothing changes, so the process stays the running one and tries again
    // on a later turn.
    if (comp->actions_left <= 0) return 0;
    const s32 player = computer_player_number(comp);
    // A random start spreads the casts over the map; after that the search goes on in order from
    // the cell it was at.
    s32 cell = cpp_next_sight_cell(comp->sight_cells, s32(game_random(SIGHT_CELLS)));
    s32 slab_x = 0, slab_y = 0;
    while (true) {
        if (cell < 0) {
            // Every cell searched: finished for good, and the player chooses again (left
            // running, the process would hold the player in this step for ever).
            process->flags |= CPF_FINISHED;
            computer_process_call_completion(comp, process);
            return 0;
        }
        // The cell is used up before its owner is tested. That ends the loop after at most 64
        // rounds, even on a map where the tested slabs all belong to the player, and it also holds
        // if the cast below fails.
        comp->sight_cells |= u64(1) << cell;
        // The middle of the cell's block of 8 x 8 slabs: cell 10 is column 2, row 1, so slab 20,
        // 12. The low three bits of the slab's owner hold the player, and a slab of one's own
        // needs no look.
        slab_x = (cell % 8) * 8 + 4;
        slab_y = (cell / 8) * 8 + 4;
        if ((slab_map_entry(slab_x, slab_y)->owner & 0x07) != player) break;
        cell = cpp_next_sight_cell(comp->sight_cells, cell);
    }
    // The centre subtile of the slab: slab 20, 12 becomes 61, 37.
    const s32 stl_x = slab_x * 3 + 1;
    const s32 stl_y = slab_y * 3 + 1;
    const s32 level = process->params[0];
    // Places are remembered just for a cast that worked. The distance handed over grows with the
    // level, 96 for level 8.
    if (computer_game_action(comp, GA_SIGHT, level, stl_x, stl_y, 0, 0) > 0)
        computer_remember_enemy_places(comp, stl_x, stl_y, level * 12);
    // One cast ends the run. The completion frees the player to choose again, and the deferral
    // spaces out the casts without marking the process done.
    computer_process_call_completion(comp, process);
    computer_process_defer(comp, process);
    return 1;
}

// ---- Attacks ---------------------------------------------------------------------------

// The own creatures that are not in a fight.
s32 cpp_creatures_not_fighting(ComputerPlayer* comp) {
    // A combat role of 0 counts as free. The guard stops the walk after THINGS_COUNT creatures in
    // case the list loops.
    s32 n = 0;
    const Dungeon* dungeon = dungeon_get(u32(computer_player_number(comp)));
    s32 guard = 0;
    for (u32 t = dungeon->creature_list; t != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* creature = thing_get(t);
        const CreatureControl* cctrl = creature_control_get(creature->control_number);
        if (cctrl->combat_role == 0) ++n;
        t = cctrl->next_creature;
    }
    return n;
}

// Forgets a remembered place of the enemy (the one the by-hate order chose).
void computer_forget_place(ComputerPlayer* comp, s32 enemy, const MapPosition& place) {
    // The first entry with the same x and y is zeroed and the height is not compared. Without a
    // match nothing changes.
    for (MapPosition& pos : comp->opponents[enemy].positions) {
        if (pos.x == place.x && pos.y == place.y) {
            std::memset(&pos, 0, sizeof pos);
            return;
        }
    }
}

s32 cpp_check_attack_common(ComputerPlayer* comp, ComputerProcess* process, bool safe) {
    const s32 creatures = computer_creatures_count(comp);
    // Two thresholds must hold. For row 23 the creatures must reach 80 percent of the reference,
    // so 20 of 25 pass and 19 do not; then 55 percent of those not fighting must reach 6, so 11
    // pass (605 / 100 = 6) and 10 do not. A reference of 0 is refused before the division.
    const s32 reference = computer_creature_reference_count(comp);
    if (reference > 0 && creatures * 100 / reference >= process->params[2] && !computer_attack_task_queued(comp) &&
        cpp_creatures_not_fighting(comp) * process->params[0] / 100 >= process->params[1]) {
        s32 order[PLAYERS_COUNT] = {};
        MapPosition targets[PLAYERS_COUNT] = {};
        s32 has_target[PLAYERS_COUNT] = {};
        s32 count = computer_players_by_hate(comp, order, targets, has_target);
        if (count > PLAYERS_COUNT) count = PLAYERS_COUNT;
        // The enemies are tried in the order of hate until a dig can be created. An enemy without
        // a known place is passed over, as is a number that would fall outside the arrays.
        for (s32 i = 0; i < count; ++i) {
            const s32 enemy = order[i];
            if (!has_target[i] || enemy < 0 || enemy >= PLAYERS_COUNT) continue;
            if (safe) {
                const s32 theirs = s32(dungeon_get(u32(enemy))->creature_count);
                // The safe attack asks for more creatures than the enemy has plus params[0]
                // percent: against 12 with 25 percent the limit is 15, so at least 16 are needed.
                if (!(theirs + theirs * process->params[0] / 100 < creatures)) continue;
            }
            if (computer_create_dig_to_attack(comp, &targets[i], enemy, cpp_slot(comp, process))) {
                // The place is used up once its dig exists, so that a later attack does not start
                // from the same remembered place.
                computer_forget_place(comp, enemy, targets[i]);
                return CPRR_GO_ON;
            }
        }
    }
    computer_process_defer(comp, process);
    return CPRR_NOT_NOW;
}

s32 cpp_check_attack(ComputerPlayer* comp, ComputerProcess* process) {
    return cpp_check_attack_common(comp, process, false);
}

s32 cpp_check_safe_attack(ComputerPlayer* comp, ComputerProcess* process) {
    return cpp_check_attack_common(comp, process, true);
}

s32 cpp_setup_attack(ComputerPlayer* /*comp*/, ComputerProcess* /*process*/) {
    // The dig was already created by the check, so the set-up merely announces it. CPRR_GO_ON
    // leaves the process running, although the attack rows have no run routine; it stays current
    // until its completion is called.
    announce_play(ATTACK_ANNOUNCEMENT_FIRST + s32(local_random(ATTACK_ANNOUNCEMENTS)), 0, 1);
    return CPRR_GO_ON;
}

s32 cpp_complete_attack(ComputerPlayer* comp, ComputerProcess* process) {
    // Done first, so that the player can choose again whichever of the returns below is taken.
    comp->process_state = CPS_CHOOSING;
    const s32 player = computer_player_number(comp);
    // The share is taken of all the player's creatures, not just of those out of a fight as in the
    // check: 55 percent of 20 gives 11.
    const s32 n = process->params[0] * computer_creatures_count(comp) / 100;
    // In an attack process the counter is read as the number of its dig task, while in sight of
    // evil it counts casts. The walk position and the enemy come from that task, so it must still
    // exist when this runs.
    const ComputerTask* dig = computer_task_get(process->counter);
    if (dig == nullptr) return CPRR_NOT_NOW;
    const MapPosition at = dig->planner.walk;
    const s32 enemy = dig->param;
    // On walkable ground the creatures can be picked up and brought there. Otherwise the power is
    // the second way, and it needs the minimum number of creatures and enough means as well.
    if (computer_is_walkable_ground(at.x >> 8, at.y >> 8, player)) {
        ComputerTask* task = computer_task_new(comp, 1);
        if (task == nullptr) return CPRR_NOT_NOW;
        task->kind = CTK_PICKUP_FOR_ATTACK;
        task->position = at;
        task->count = n;
        task->param = enemy;
        return CPRR_GO_ON;
    }
    if (n >= process->params[1] && computer_can_afford_power(comp, PwK_CALL_TO_ARMS, ATTACK_CALL_LEVEL, 2) == 1 &&
        computer_call_to_arms_state(comp) != 0) {
        ComputerTask* task = computer_task_new(comp, 0);
        if (task == nullptr) return CPRR_NOT_NOW;
        task->kind = CTK_MAGIC_CALL_TO_ARMS;
        task->stage = 0;
        task->position = at;
        task->count = n;
        task->param = enemy;
        task->duration = ATTACK_CALL_DURATION;
        return CPRR_GO_ON;
    }
    return CPRR_NOT_NOW;
}

// The routine table: one row per kind of process, each with its five routines.
struct ProcessRoutines {
    // A process stores one routine word for each of these columns, so the words of a slot may name
    // different rows. A null entry means there is nothing to do at that step.
    ProcessRoutine check;
    ProcessRoutine setup;
    ProcessRoutine run;
    ProcessRoutine complete;
    ProcessRoutine pause;
};

// Indexed by the routine word, so the order must follow the CPRT values. Rows 1 and 2 differ in
// their completion alone.
const ProcessRoutines computer_process_routines[CPRT_COUNT] = {
    /* 0 none */ {nullptr, nullptr, nullptr, nullptr, nullptr},
    /* 1 any room, repeatable */ {cpp_check_any_room, cpp_setup_any_room, nullptr, cpp_complete_repeat, cpp_pause},
    /* 2 any room */ {cpp_check_any_room, cpp_setup_any_room, nullptr, cpp_complete_plain, cpp_pause},
    /* 3 room of a kind */ {cpp_check_room, cpp_setup_room, nullptr, cpp_complete_plain, cpp_pause},
    /* 4 dig to an entrance */ {cpp_check_entrance, cpp_setup_entrance, nullptr, cpp_complete_plain, cpp_pause},
    /* 5 dig to gold */ {cpp_check_gold, cpp_setup_gold, nullptr, cpp_complete_plain, cpp_pause},
    /* 6 sight of evil */ {cpp_check_sight, cpp_setup_sight, cpp_run_sight, cpp_complete_plain, cpp_pause},
    /* 7 attack plan */ {cpp_check_attack, cpp_setup_attack, nullptr, cpp_complete_attack, cpp_pause},
    /* 8 safe attack */ {cpp_check_safe_attack, cpp_setup_attack, nullptr, cpp_complete_attack, cpp_pause},
};

// The row's routine of a routine word; null for none or a word outside the table.
const ProcessRoutines* cpp_routines(u32 word) {
    // A word out of range is reported and treated like no routine, so it is never used as an
    // index.
    if (word == CPRT_NONE) return nullptr;
    if (word >= CPRT_COUNT) {
        report_error("compproc", __LINE__, "Bad computer process routine %u", unsigned(word));
        return nullptr;
    }
    return &computer_process_routines[word];
}

s32 cpp_call_check(ComputerPlayer* comp, ComputerProcess* process) {
    const ProcessRoutines* r = cpp_routines(process->check_routine);
    // A missing check counts as a failure, so such a process is stamped and set aside for the
    // failure wait instead of being picked again at once.
    return r != nullptr && r->check != nullptr ? r->check(comp, process) : CPRR_FAIL;
}

s32 cpp_call_setup(ComputerPlayer* comp, ComputerProcess* process) {
    const ProcessRoutines* r = cpp_routines(process->setup_routine);
    return r != nullptr && r->setup != nullptr ? r->setup(comp, process) : CPRR_FAIL;
}

} // namespace

// Rows: name (row + 1); priority; parameters; the five routine words; the rest 0.
#define CPP_ROW(row, prio, p1, p2, p3, p4, check, setup, run, done)                                              \
    ComputerProcess {                                                                                              \
        u32(row) + 1, prio, {p1, p2, p3, p4}, check, setup, run, done, check, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}      \
    }

// The four parameters depend on the row's kind. Rooms: width, height, kind and the last argument
// of the placement. Entrance: the longest wait. Gold: the gold limit, turns per step of score, the
// task's parameter and the base allowance. Sight: level, casts and first turn. Attacks: percent to
// send, least number and percent of the reference. The set-ups change the player's slots, never
// this table.
const ComputerProcess computer_processes[COMPUTER_PROCESS_ROWS] = {
    /* 0 "BUILD ALL ROOM 3x3" */ CPP_ROW(0, 0, 3, 3, 0, -1, CPRT_ANY_ROOM_REPEAT, CPRT_ANY_ROOM_REPEAT, 0, CPRT_ANY_ROOM_REPEAT),
    /* 1 "BUILD ALL ROOM 4x4" */ CPP_ROW(1, 0, 4, 4, 0, -1, CPRT_ANY_ROOM, CPRT_ANY_ROOM, 0, CPRT_ANY_ROOM),
    /* 2 "BUILD A PRISON ROOM" */ CPP_ROW(2, 0, 3, 4, RoK_PRISON, RoK_LAIR, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 3 "BUILD A TORTURE ROOM" */ CPP_ROW(3, 0, 3, 4, RoK_TORTURE, RoK_PRISON, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 4 "BUILD A SCAVENGER ROOM" */ CPP_ROW(4, 0, 3, 3, RoK_SCAVENGER, RoK_PRISON, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 5 "BUILD A TEMPLE ROOM" */ CPP_ROW(5, 0, 3, 3, RoK_TEMPLE, RoK_WORKSHOP, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 6 "BUILD A GRAVEYARD ROOM" */ CPP_ROW(6, 0, 4, 5, RoK_GRAVEYARD, RoK_TORTURE, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 7 "BUILD A BARRACK ROOM" */ CPP_ROW(7, 0, 3, 4, RoK_BARRACKS, RoK_TRAINING, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 8 "BUILD A TREASURE ROOM" */ CPP_ROW(8, 10, 5, 5, RoK_TREASURE, RoK_DUNGEON_HEART, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 9 "BUILD A RESEARCH ROOM" */ CPP_ROW(9, 0, 5, 5, RoK_RESEARCH, RoK_TREASURE, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 10 "BUILD A HATCHERY" */ CPP_ROW(10, 0, 6, 5, RoK_GARDEN, RoK_LAIR, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 11 "BUILD A LAIR ROOM" */ CPP_ROW(11, 0, 5, 5, RoK_LAIR, RoK_DUNGEON_HEART, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 12 "BUILD A TRAINING ROOM" */ CPP_ROW(12, 0, 4, 5, RoK_TRAINING, RoK_LAIR, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 13 "BUILD A WORKSHOP ROOM" */ CPP_ROW(13, 0, 6, 6, RoK_WORKSHOP, RoK_RESEARCH, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 14 "DIG TO AN ENTRANCE" */ CPP_ROW(14, 0, 1700, 0, 0, 0, CPRT_ENTRANCE, CPRT_ENTRANCE, 0, CPRT_ENTRANCE),
    /* 15 "DIG TO GOLD" */ CPP_ROW(15, 0, 10999, 150, 7, 0, CPRT_GOLD, CPRT_GOLD, 0, CPRT_GOLD),
    /* 16 "BUILD A TREASURE ROOM" */ CPP_ROW(16, 10, 4, 4, RoK_TREASURE, RoK_DUNGEON_HEART, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 17 "BUILD A LAIR ROOM 4x4" */ CPP_ROW(17, 0, 4, 4, RoK_LAIR, RoK_DUNGEON_HEART, CPRT_ROOM, CPRT_ROOM, 0, CPRT_ROOM),
    /* 18 "DIG TO CLOSE GOLD" */ CPP_ROW(18, 0, 30999, 500, 5, 71, CPRT_GOLD, CPRT_GOLD, 0, CPRT_GOLD),
    /* 19 "DIG TO GREEDY GOLD" */ CPP_ROW(19, 0, 40999, 400, 7, 900, CPRT_GOLD, CPRT_GOLD, 0, CPRT_GOLD),
    /* 20 "DIG TO GREEDY GOLD2" */ CPP_ROW(20, 0, 40999, 50, 7, 900, CPRT_GOLD, CPRT_GOLD, 0, CPRT_GOLD),
    /* 21 "SIGHT OF EVIL" */ CPP_ROW(21, 0, 8, 64, 1500, 0, CPRT_SIGHT, CPRT_SIGHT, CPRT_SIGHT, CPRT_SIGHT),
    /* 22 "SIGHT OF EVIL SCARE" */ CPP_ROW(22, 0, 8, 10, 5000, 0, CPRT_SIGHT, CPRT_SIGHT, CPRT_SIGHT, CPRT_SIGHT),
    /* 23 "ATTACK PLAN 1" */ CPP_ROW(23, 0, 55, 6, 80, 0, CPRT_ATTACK, CPRT_ATTACK, 0, CPRT_ATTACK),
    /* 24 "ATTACK SAFE ATTACK" */ CPP_ROW(24, 0, 25, 4, 80, 0, CPRT_SAFE_ATTACK, CPRT_SAFE_ATTACK, 0, CPRT_SAFE_ATTACK),
};
#undef CPP_ROW

namespace {
// Must keep the order of computer_processes, because the row is the index. The treasure room name
// stands at rows 8 and 16, so a search by name finds row 8.
const char* const computer_process_names[COMPUTER_PROCESS_ROWS] = {
    "BUILD ALL ROOM 3x3",    "BUILD ALL ROOM 4x4",     "BUILD A PRISON ROOM",   "BUILD A TORTURE ROOM",
    "BUILD A SCAVENGER ROOM", "BUILD A TEMPLE ROOM",   "BUILD A GRAVEYARD ROOM", "BUILD A BARRACK ROOM",
    "BUILD A TREASURE ROOM", "BUILD A RESEARCH ROOM",  "BUILD A HATCHERY",      "BUILD A LAIR ROOM",
    "BUILD A TRAINING ROOM", "BUILD A WORKSHOP ROOM",  "DIG TO AN ENTRANCE",    "DIG TO GOLD",
    "BUILD A TREASURE ROOM", "BUILD A LAIR ROOM 4x4",  "DIG TO CLOSE GOLD",     "DIG TO GREEDY GOLD",
    "DIG TO GREEDY GOLD2",   "SIGHT OF EVIL",          "SIGHT OF EVIL SCARE",   "ATTACK PLAN 1",
    "ATTACK SAFE ATTACK",
};
} // namespace

// Pairs of a room kind and the row that builds it, ended by -1. The element type has to be signed
// for that end mark, and the order decides which lacking kind cpp_check_any_room picks first.
const s8 room_kind_processes[] = {
    RoK_TREASURE, 8,  RoK_LAIR,    11, RoK_GARDEN,  10, RoK_RESEARCH,  9, RoK_TRAINING,  12, RoK_WORKSHOP, 13,
    RoK_SCAVENGER, 4, RoK_PRISON,  2,  RoK_TEMPLE,  5,  RoK_TORTURE,   3, RoK_GRAVEYARD, 6,  RoK_BARRACKS, 7,
    -1,
};

const char* computer_process_name(u32 name) {
    // Names count from 1 so that 0 can mean none: name 9 is row 8. Numbers out of range give an
    // empty string, never null.
    if (name == 0 || name > u32(COMPUTER_PROCESS_ROWS)) return "";
    return computer_process_names[name - 1];
}

// The match is exact, including upper and lower case, and the first row with the name wins. Null
// or an unknown name gives -1.
s32 computer_process_row_of_name(const char* name) {
    if (name == nullptr) return -1;
    for (s32 row = 0; row < COMPUTER_PROCESS_ROWS; ++row)
        if (std::strcmp(computer_process_names[row], name) == 0) return row;
    return -1;
}

s32 computer_process_slot(const ComputerPlayer* comp, const ComputerProcess* process) {
    if (process < &comp->processes[0] || process >= &comp->processes[COMPUTER_PROCESSES_MAX]) return -1;
    return s32(process - &comp->processes[0]);
}

// Chooses among three groups: fresh processes by priority, deferred ones by the longest wait and
// failed ones by the longest wait. Waits of 120 and 180 turns among the deferred pick the one with
// 180, whatever their priorities.
ComputerProcess* computer_pick_next_process(ComputerPlayer* comp) {
    const u32 now = cpp_now();
    ComputerProcess* fresh = nullptr;
    ComputerProcess* deferred = nullptr;
    ComputerProcess* failed = nullptr;
    // The oldest age starts at the minimum wait, so one comparison both rejects those that have
    // not waited long enough and finds the longest wait.
    s64 deferred_age = PROCESS_DEFERRAL_AGE;
    s64 failed_age = PROCESS_FAILURE_AGE;
    for (s32 slot = 0; slot < COMPUTER_PROCESSES_MAX; ++slot) {
        ComputerProcess* process = &comp->processes[slot];
        if (process->flags & CPF_LIST_END) break;
        if (process->flags & (CPF_OFF | CPF_FINISHED | CPF_DONE | CPF_IN_PROGRESS)) continue;
        // A turn of 0 means no stamp, so such a process is fresh. The deferral is looked at first;
        // the code that sets one of the two turns clears the other.
        if (process->deferral_turn != 0) {
            const s64 age = s64(now) - s64(process->deferral_turn);
            if (age > deferred_age) {
                deferred_age = age;
                deferred = process;
            }
        } else if (process->failure_turn != 0) {
            const s64 age = s64(now) - s64(process->failure_turn);
            if (age > failed_age) {
                failed_age = age;
                failed = process;
            }
        } else if (fresh == nullptr || process->priority > fresh->priority) {
            fresh = process;
        }
    }
    // The priority must be higher to replace the choice, so on a tie fresh goes before deferred
    // and deferred before failed. A failed treasure room of priority 10 still overtakes a fresh
    // process of priority 0.
    ComputerProcess* chosen = fresh;
    if (deferred != nullptr && (chosen == nullptr || deferred->priority > chosen->priority)) chosen = deferred;
    if (failed != nullptr && (chosen == nullptr || failed->priority > chosen->priority)) chosen = failed;
    return chosen;
}

void computer_choose_process(ComputerPlayer* comp) {
    ComputerProcess* process = computer_pick_next_process(comp);
    if (process == nullptr) return;
    const u32 now = cpp_now();
    s32 result = cpp_call_check(comp, process);
    if (result == CPRR_GO_ON) {
        // Set before the set-up runs and taken back at the end unless the set-up goes on, so that
        // a process that has queued its work does not remain current.
        comp->current_process = u16(computer_process_slot(comp, process));
        result = cpp_call_setup(comp, process);
        if (result == CPRR_GO_ON) {
            process->start_turn = now;
            comp->process_state = CPS_RUNNING;
        }
    }
    // An answer of CPRR_QUEUED passes both branches, so the turns that the set-up has written
    // through a deferral or a reset stay as they are.
    if (result == CPRR_NOT_NOW) {
        process->deferral_turn = now;
        process->failure_turn = 0;
    } else if (result == CPRR_FAIL) {
        process->failure_turn = now;
        process->deferral_turn = 0;
    }
    if (result != CPRR_GO_ON) comp->current_process = COMPUTER_NO_PROCESS;
}

void computer_process_run_turn(ComputerPlayer* comp, ComputerProcess* process) {
    const ProcessRoutines* r = cpp_routines(process->run_routine);
    // The routine's answer is dropped; a run ends by changing process_state through its
    // completion, not by what it returns.
    if (r != nullptr && r->run != nullptr) r->run(comp, process);
}

// Runs the completion routine without setting CPF_DONE. Processes that are to repeat call this and
// then defer themselves; computer_process_complete is for those that are done.
s32 computer_process_call_completion(ComputerPlayer* comp, ComputerProcess* process) {
    const ProcessRoutines* r = cpp_routines(process->complete_routine);
    return r != nullptr && r->complete != nullptr ? r->complete(comp, process) : 0;
}

void computer_process_complete(ComputerPlayer* comp, ComputerProcess* process) {
    // The flags are set before the routine is called, so that a repeatable completion can clear
    // CPF_DONE again.
    process->flags |= CPF_DONE;
    process->flags &= u8(~CPF_IN_PROGRESS);
    process->change_turn = cpp_now();
    computer_process_call_completion(comp, process);
}

void computer_process_defer(ComputerPlayer* /*comp*/, ComputerProcess* process) {
    const u32 now = cpp_now();
    process->failure_turn = 0;
    // A deferral replaces a failure, so the process waits the 100 turns of the former. The new
    // change_turn also restarts the waits of the entrance process.
    process->deferral_turn = now;
    process->change_turn = now;
    process->flags &= u8(~CPF_IN_PROGRESS);
}

void computer_process_reset(ComputerPlayer* /*comp*/, ComputerProcess* process) {
    // Unlike a deferral this leaves no waiting turn, so the process is fresh at the next choice.
    process->failure_turn = 0;
    process->deferral_turn = 0;
    process->change_turn = cpp_now();
    process->flags &= u8(~CPF_IN_PROGRESS);
}

void computer_process_pause(ComputerPlayer* comp, ComputerProcess* process) {
    const ProcessRoutines* r = cpp_routines(process->pause_routine);
    if (r != nullptr && r->pause != nullptr) r->pause(comp, process);
}

int computer_process_is_room_builder(const ComputerProcess* process) {
    // Decided by the set-up word, so the any-room rows count as builders as well as those of one
    // kind.
    return process->setup_routine == CPRT_ROOM || process->setup_routine == CPRT_ANY_ROOM ||
           process->setup_routine == CPRT_ANY_ROOM_REPEAT;
}

s32 computer_processes_enable_from_row(ComputerPlayer* comp, s32 row, int clear_failure) {
    if (row < 0 || row >= COMPUTER_PROCESS_ROWS) return 0;
    s32 found = 0;
    for (s32 slot = 0; slot < COMPUTER_PROCESSES_MAX; ++slot) {
        ComputerProcess* process = &comp->processes[slot];
        if (process->flags & CPF_LIST_END) break;
        // The source is the row plus 1, as with names, so a slot with 0 never matches. The search
        // goes on after a match because several slots may come from one row.
        if (process->source != row + 1) continue;
        // CPF_FINISHED is left alone, so a process that ended for good does not come back. The
        // failure turn goes only if the caller asks for it; otherwise a failed process still
        // serves its wait.
        process->flags &= u8(~(CPF_OFF | CPF_DONE));
        process->deferral_turn = 0;
        if (clear_failure) process->failure_turn = 0;
        ++found;
    }
    return found;
}
