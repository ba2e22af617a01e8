// The computer player's type table, the set-up and restore of its records and its turn
// driver.
#include "game/computer/compturn.h"

#include <cstring>

#include "game/computer/compcheck.h"
#include "game/computer/compdig.h"
#include "game/computer/compevent.h"
#include "game/computer/compproc.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/computer/gameaction.h"
#include "game/core/structs.h"
#include "game/core/tools.h"

namespace {

// Keeps the computer players' records in step with a constant table of types and runs them turn by
// turn. Set-up copies a type's process rows, checks and event reactions into a player's record,
// and restore later writes only the routine references back into such copies, so list positions in
// the table and in a record must agree. Each turn grants a player at most one action. Events and
// checks run first, then queued tasks and the current process if the action is still unused.
// Actions made through computer_game_action are charged to that same counter.
constexpr const char* COMPTURN_MODULE = "compturn";

// ---- Names -------------------------------------------------------------------------------

constexpr const char* computer_check_names[CKN_COUNT] = {
    nullptr,                        // CKN_NONE
    "COMPUTER CHECK HATES",         // CKN_COMPUTER_CHECK_HATES
    "MOVE CREATURE TO BEST ROOM",   // CKN_MOVE_CREATURE_TO_BEST_ROOM
    "MOVE CREATURE TO BEST ROOm",   // CKN_MOVE_CREATURE_TO_BEST_ROOM_TYPE7
    "MOVE CREATURE TO TRAINING",    // CKN_MOVE_CREATURE_TO_TRAINING
    "CHECK FOR ENOUGH IMPS",        // CKN_CHECK_FOR_ENOUGH_IMPS
    "CHECK TO PRETTY",              // CKN_CHECK_TO_PRETTY
    "CHECK FOR QUICK ATTACK",       // CKN_CHECK_FOR_QUICK_ATTACK
    "CHECK FOR SPEED UP",           // CKN_CHECK_FOR_SPEED_UP
    "CHECK FOR SLAP IMP",           // CKN_CHECK_FOR_SLAP_IMP
    "CHECK FOR ENEMY ENTRANCES",    // CKN_CHECK_FOR_ENEMY_ENTRANCES
    "CHECK AVAILIABLE DOOR",        // CKN_CHECK_AVAILIABLE_DOOR
    "CHECK FOR NEUTRAL PLACES",     // CKN_CHECK_FOR_NEUTRAL_PLACES
    "CHECK AVAILIABLE TRAP",        // CKN_CHECK_AVAILIABLE_TRAP
    "CHECK EXPAND ROOM",            // CKN_CHECK_EXPAND_ROOM
    "CHECK MONEY",                  // CKN_CHECK_MONEY
};

// Indexed directly by the EVN value, so the entries must stay in the order of the enumeration.
// Entry 0 is null and belongs to EVN_NONE, the name that also ends a type's event list.
constexpr const char* computer_event_names[EVN_COUNT] = {
    nullptr,                    // EVN_NONE
    "EVENT HEART UNDER ATTACK", // EVN_HEART_UNDER_ATTACK
    "EVENT DUNGEON BREACH",     // EVN_DUNGEON_BREACH
    "EVENT ROOM ATTACK",        // EVN_ROOM_ATTACK
    "EVENT TREASURE ROOM FULL", // EVN_TREASURE_ROOM_FULL
    "EVENT LIVING SPACE FULL",  // EVN_LIVING_SPACE_FULL
    "EVENT FIGHT",              // EVN_FIGHT
    "EVENT FIGHT TEST",         // EVN_FIGHT_TEST
    "EVENT CHECK FIGHTERS",     // EVN_CHECK_FIGHTERS
    "EVENT MAGIC FOE",          // EVN_MAGIC_FOE
    "EVENT CHECK ROOMS FULL",   // EVN_CHECK_ROOMS_FULL
};

// ---- Checks of the types -----------------------------------------------------------------

// A check row: name, interval (turns), routine, three parameters, last-run turn (a first delay).
constexpr ComputerCheck ck(u32 name, s32 interval, u32 routine, s32 p1, s32 p2, s32 p3, s32 last) {
    // The three parameters go in as a group and mean whatever the named routine makes of them. The
    // last argument seeds the last-run turn, which is why some types pass a turn far into the
    // level and others 0 or a negative one.
    return ComputerCheck{name, 0, interval, routine, {p1, p2, p3}, last};
}

constexpr ComputerCheck hates(s32 interval, s32 quiet, s32 last) {
    return ck(CKN_COMPUTER_CHECK_HATES, interval, CCR_HATES, quiet, 0, 0, last);
}
// The name can be replaced because type 7 carries its own name for the same routine. Restore
// matches checks by name, so a record of type 7 only matches the row of type 7.
constexpr ComputerCheck best_room(s32 percent, u32 name = CKN_MOVE_CREATURE_TO_BEST_ROOM) {
    return ck(name, 270, CCR_MOVE_TO_BEST_ROOM, percent, 0, 0, 0);
}
constexpr ComputerCheck training() {
    return ck(CKN_MOVE_CREATURE_TO_TRAINING, 400, CCR_MOVE_TO_TRAINING, 95, 6, 0, 7000);
}
// For example, type 0 passes (203, 13, 9): interval 203, first parameter 13, second parameter 9,
// and a last-run turn of 0.
constexpr ComputerCheck imps(s32 interval, s32 least, s32 p2) {
    return ck(CKN_CHECK_FOR_ENOUGH_IMPS, interval, CCR_ENOUGH_IMPS, least, p2, 0, 0);
}
constexpr ComputerCheck pretty(s32 interval) {
    return ck(CKN_CHECK_TO_PRETTY, interval, CCR_TO_PRETTY, 7, 0, 0, 0);
}
// The arguments keep the order of the row. Type 0 passes (690, 90, 3000, 7, 9500), which gives
// interval 690, parameters 90, 3000 and 7, and a last-run turn of 9500.
constexpr ComputerCheck quick_attack(s32 interval, s32 p1, s32 p2, s32 p3, s32 last) {
    return ck(CKN_CHECK_FOR_QUICK_ATTACK, interval, CCR_QUICK_ATTACK, p1, p2, p3, last);
}
constexpr ComputerCheck speed_up(s32 interval) {
    return ck(CKN_CHECK_FOR_SPEED_UP, interval, CCR_SPEED_UP, 0, 0, 0, 0);
}
constexpr ComputerCheck slap_imp(s32 interval, s32 percent, s32 last) {
    return ck(CKN_CHECK_FOR_SLAP_IMP, interval, CCR_SLAP_IMP, percent, 0, 0, last);
}
constexpr ComputerCheck enemy_entrances(s32 interval) {
    return ck(CKN_CHECK_FOR_ENEMY_ENTRANCES, interval, CCR_ENEMY_ENTRANCES, 0, 0, 0, 0);
}
constexpr ComputerCheck door() {
    return ck(CKN_CHECK_AVAILIABLE_DOOR, 330, CCR_AVAILABLE_DOOR, 0, 0, 0, 0);
}
constexpr ComputerCheck neutral(s32 interval, s32 last) {
    return ck(CKN_CHECK_FOR_NEUTRAL_PLACES, interval, CCR_NEUTRAL_PLACES, 0, 0, 0, last);
}
constexpr ComputerCheck trap(s32 interval) {
    return ck(CKN_CHECK_AVAILIABLE_TRAP, interval, CCR_AVAILABLE_TRAP, 0, 0, 0, 0);
}
constexpr ComputerCheck expand(s32 interval) {
    return ck(CKN_CHECK_EXPAND_ROOM, interval, CCR_EXPAND_ROOM, 0, 0, 0, 0);
}
constexpr ComputerCheck money() {
    return ck(CKN_CHECK_MONEY, 100, CCR_MONEY, 500, -1000, 0, 0);
}

// ---- Event reactions of the types --------------------------------------------------------

constexpr ComputerEvent on_event(u32 name, s32 event_kind, u32 routine, s32 test, s32 process, s32 p1, s32 p2) {
    // A reaction to an event of the given kind: only the event routine is set and the periodic one
    // is CER_NONE. The process argument is a row number plus 1, so 0 can stand for no process.
    return ComputerEvent{name, 0, event_kind, routine, CER_NONE, test, process, {p1, p2, 0}, 0};
}
// The counterpart of on_event: the periodic routine is set and the event routine is CER_NONE. The
// interval sits in the same member that holds the test value of an event reaction, so that member
// must be read according to which routine is set.
constexpr ComputerEvent periodic(u32 name, s32 kind, u32 routine, s32 interval, s32 p1, s32 p2) {
    return ComputerEvent{name, kind, 0, CER_NONE, routine, interval, 0, {p1, p2, 0}, 0};
}

constexpr ComputerEvent heart() {
    return on_event(EVN_HEART_UNDER_ATTACK, 1, CER_DEFEND, -4, 0, 99, 3);
}
constexpr ComputerEvent breach() {
    return on_event(EVN_DUNGEON_BREACH, 4, CER_DEFEND, 295, 0, 75, 1);
}
// The flags land in the second parameter. Type 11 passes 3 where the other types that list this
// reaction keep 1.
constexpr ComputerEvent room_attack(s32 flags = 1) {
    return on_event(EVN_ROOM_ATTACK, 19, CER_DEFEND, 295, 0, 75, flags);
}
// The process reference is the row + 1: row 8 BUILD A TREASURE ROOM, row 11 BUILD A LAIR ROOM.
constexpr ComputerEvent treasure_full() {
    // The + 1 matches the source number that computer_player_setup gives each copied process: row
    // 8 is copied with source 9, and this reaction refers to 9.
    return on_event(EVN_TREASURE_ROOM_FULL, 11, CER_ROOM_FULL, 1195, 8 + 1, 0, 0);
}
constexpr ComputerEvent living_full() {
    return on_event(EVN_LIVING_SPACE_FULL, 17, CER_ROOM_FULL, 1195, 11 + 1, 0, 0);
}
// The percent becomes the first parameter. Type 5 lowers it to 25, the other types that list this
// reaction use 75.
constexpr ComputerEvent fight(s32 percent = 75) {
    return on_event(EVN_FIGHT, 2, CER_DEFEND, -2, 0, percent, 1);
}
constexpr ComputerEvent fight_test() {
    return periodic(EVN_FIGHT_TEST, 1, CER_FIGHT_TEST, 10, 75, 1);
}
constexpr ComputerEvent check_fighters() {
    return periodic(EVN_CHECK_FIGHTERS, 1, CER_CHECK_FIGHTERS, 100, 5, 0);
}
constexpr ComputerEvent magic_foe() {
    return periodic(EVN_MAGIC_FOE, 2, CER_MAGIC_FOE, 100, 1, 5);
}
constexpr ComputerEvent rooms_full() {
    return periodic(EVN_CHECK_ROOMS_FULL, 3, CER_CHECK_ROOMS_FULL, 400, 0, 0);
}

// Expands to eleven separate initialisers inside a type's event braces. The order is the order of
// the record's event slots, and restore compares slot by slot. A type that needs a different value
// or order writes its list out in full.
#define STANDARD_EVENTS                                                                            \
    heart(), breach(), room_attack(), heart(), treasure_full(), living_full(), fight(), fight_test(), \
        check_fighters(), magic_foe(), rooms_full()

#define BUILD_AND_DEFEND "Build and defend Computer"
#define ASSIST "Computer Assist"
// Ends each process list. Set-up and restore stop at a row outside 0 to COMPUTER_PROCESS_ROWS - 1,
// so the mark must lie outside that range. A list without it would run on into the zeroed rest of
// the array and copy row 0 again and again.
#define END_LIST COMPUTER_PROCESS_LIST_END

} // namespace

// Globals: dig-job %, enabled, task interval, room-build limit, first turn, route test; then
// the process rows in slot order, the checks and the event reactions in list order.
const ComputerType computer_types[COMPUTER_TYPES_COUNT] = {
    // type 0
    {BUILD_AND_DEFEND, 60, 1, 1, 1, 100, 1,
     {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4, END_LIST},
     {hates(400, 8000, 1600), best_room(75), training(), imps(203, 13, 9), pretty(405),
      quick_attack(690, 90, 3000, 7, 9500), speed_up(200), slap_imp(250, 75, -250), enemy_entrances(290), door(),
      neutral(5580, 15000), trap(430), expand(301), money()},
     {breach(), room_attack(), heart(), treasure_full(), living_full(), fight(), fight_test(), check_fighters(),
      magic_foe(), rooms_full()}},
    // type 1
    {BUILD_AND_DEFEND, 70, 1, 8, 1, 100, 1,
     {8, 11, 10, 14, 15, 9, 13, 12, 19, 21, 2, 3, 7, 6, 5, 4, 24, END_LIST},
     {hates(500, 4000, 0), best_room(75), training(), imps(200, 11, 5), pretty(400), quick_attack(390, 60, 1, 0, 0),
      speed_up(200), slap_imp(250, 95, 0), enemy_entrances(690), door(), trap(430), expand(200), money()},
     {STANDARD_EVENTS}},
    // type 2
    {BUILD_AND_DEFEND, 90, 1, 10, 1, 100, 1,
     {8, 11, 18, 10, 14, 9, 13, 12, 22, 2, 3, 7, 6, 5, END_LIST},
     {hates(500, 40000, 2000), best_room(75), training(), imps(200, 14, 12), speed_up(200), slap_imp(250, 75, -250),
      door(), expand(101010), trap(430), quick_attack(390, 90, 1, 14, 112000), money()},
     {STANDARD_EVENTS}},
    // type 3
    {BUILD_AND_DEFEND, 70, 1, 10, 1, 100, 1,
     {16, 17, 0, 14, 18, 24, END_LIST},
     {hates(400, 4000, 2000), best_room(75), imps(200, 3, 3), speed_up(200), slap_imp(250, 75, -250), door(),
      trap(430), expand(200), money()},
     {STANDARD_EVENTS}},
    // type 4
    {BUILD_AND_DEFEND, 70, 1, 6, 1, 100, 1,
     {16, 17, 14, 18, 1, 24, END_LIST},
     {hates(400, 4000, 2000), best_room(75), imps(200, 3, 3), speed_up(200), slap_imp(250, 75, -250), door(),
      neutral(1780, 15000), trap(430), expand(210), money()},
     {STANDARD_EVENTS}},
    // type 5
    {BUILD_AND_DEFEND, 85, 1, 10, 1, 500, 1,
     {16, 17, 14, 18, 1, 24, 21, END_LIST},
     {hates(400, 4000, 2000), best_room(75), imps(200, 13, 5), pretty(400), speed_up(200), slap_imp(250, 75, -250),
      door(), neutral(1780, 20000), trap(430), expand(201), money()},
     {heart(), breach(), room_attack(), heart(), treasure_full(), living_full(), fight(25), fight_test(),
      check_fighters(), magic_foe(), rooms_full()}},
    // type 6
    {ASSIST, 95, 1, 1, 1, 100, 1,
     {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4, END_LIST},
     {hates(400, 4000, 2000), best_room(75), imps(200, 13, 2), pretty(400), quick_attack(390, 90, 0, 24, 3000),
      speed_up(200), slap_imp(250, 75, -250), enemy_entrances(290), door(), neutral(780, 0), trap(330), expand(201),
      money()},
     {STANDARD_EVENTS}},
    // type 7
    {ASSIST, 45, 1, 1, 1, 100, 1,
     {8, 11, 10, 18, 14, 9, 13, 12, 2, 3, 7, 6, 5, 4, END_LIST},
     {hates(400, 4000, 2000), best_room(75, CKN_MOVE_CREATURE_TO_BEST_ROOM_TYPE7), imps(200, 13, 2), pretty(400),
      speed_up(200), slap_imp(250, 75, -250), door(), neutral(780, 5000), trap(330), expand(201), money()},
     {STANDARD_EVENTS}},
    // type 8
    {ASSIST, 50, 1, 1, 1, 100, 1,
     {8, 11, 10, 9, 13, 12, 14, 2, 3, 7, 6, 5, 4, END_LIST},
     {trap(430), door(), expand(10)},
     {heart(), treasure_full(), living_full()}},
    // type 9
    {ASSIST, 95, 1, 1, 1, 100, 1,
     {21, 24, 23, 21, END_LIST},
     {best_room(75), training(), imps(203, 13, 9), speed_up(200), slap_imp(250, 75, -250), trap(430)},
     {heart(), breach(), heart(), room_attack(), treasure_full(), living_full(), fight(), fight_test(),
      check_fighters(), magic_foe(), rooms_full()}},
    // type 10
    {BUILD_AND_DEFEND, 90, 1, 6, 1, 200, 1,
     {8, 11, 14, 18, 10, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4, END_LIST},
     {hates(400, 8000, 1600), best_room(70), training(), imps(203, 13, 9), quick_attack(390, 90, 0, 14, 24000),
      speed_up(200), slap_imp(250, 75, -250), enemy_entrances(290), door(), neutral(5580, 25000), trap(330),
      expand(201), money()},
     {STANDARD_EVENTS}},
    // type 11
    {BUILD_AND_DEFEND, 60, 1, 1, 1, 100, 1,
     {8, 11, 10, 14, 9, 13, 12, 21, 24, 23, 2, 3, 7, 6, 5, 4, END_LIST},
     {hates(400, 8000, 1600), best_room(75), training(), imps(203, 13, 9), pretty(405),
      quick_attack(390, 90, 0, 14, 14000), speed_up(200), slap_imp(250, 75, -250), enemy_entrances(290), door(),
      neutral(5580, 0), trap(430), expand(201), money()},
     {heart(), breach(), room_attack(3), heart(), treasure_full(), living_full(), fight(), fight_test(),
      check_fighters(), magic_foe(), rooms_full()}},
    // type 12
    {BUILD_AND_DEFEND, 60, 1, 1, 1, 1, 1,
     {20, 20, 20, 20, END_LIST},
     {imps(20, 99, 9), speed_up(19), slap_imp(21, 100, -250)},
     {magic_foe()}},
};

#undef STANDARD_EVENTS
#undef BUILD_AND_DEFEND
#undef ASSIST
#undef END_LIST

// Indexed by the assist choice minus 1: choice 1 gives type 6 and choice 4 gives type 9.
const s32 computer_assist_types[COMPUTER_ASSIST_CHOICES] = {6, 7, 8, 9};

// Null for CKN_NONE and for a number past the table, so a caller must be ready for null before
// printing the name.
const char* computer_check_name(u32 name) {
    return name < CKN_COUNT ? computer_check_names[name] : nullptr;
}

const char* computer_event_name(u32 name) {
    return name < EVN_COUNT ? computer_event_names[name] : nullptr;
}

// Null for a number outside the table. For a valid number it returns the record whether or not it
// was ever set up.
ComputerPlayer* computer_player_get(s32 player) {
    if (player < 0 || player >= COMPUTER_PLAYERS_COUNT) return nullptr;
    return &game.computer_players[player];
}

// The inverse of computer_player_get, worked out from the record's place in the array. It holds
// only for a pointer into game.computer_players; a copy of a record elsewhere would give a
// meaningless number.
s32 computer_player_number(const ComputerPlayer* comp) {
    return static_cast<s32>(comp - game.computer_players);
}

namespace {

// The position of a room kind in room_kind_build_order, -1 when it is not there.
s32 build_order_position(s32 room_kind) {
    // The elements are one byte each, so sizeof is also their number. With a wider element type
    // the loop would run past the end.
    for (s32 i = 0; i < static_cast<s32>(sizeof room_kind_build_order); ++i)
        if (room_kind_build_order[i] == room_kind) return i;
    return -1;
}

// Whether a type's process list holds an attack process (ATTACK PLAN 1 or ATTACK SAFE ATTACK).
bool computer_type_attacks(s32 computer_type) {
    // A type number outside the table counts as not attacking, so the number can come straight
    // from a record that was never checked.
    if (computer_type < 0 || computer_type >= COMPUTER_TYPES_COUNT) return false;
    for (s8 row : computer_types[computer_type].processes) {
        if (row == COMPUTER_PROCESS_LIST_END) break;
        // Only these two process rows count. Type 2 has a quick attack check but neither row, so
        // it is judged as not attacking, while type 4 passes through row 24.
        if (row == 23 || row == 24) return true;
    }
    return false;
}

// The player is played by the computer from now on: in the game, of kind 1.
bool player_in_game_of_kind_1(s32 player) {
    const Player* p = player_get(static_cast<u32>(player));
    return (p->player_flags & PLF_IN_USE) && p->player_kind == 1;
}

} // namespace

// Builds the record from nothing, so calling it during a level drops the player's tasks, current
// process, waits and hatred of others. An invalid player or type is reported and leaves the record
// as it was.
void computer_player_setup(s32 player, s32 computer_type) {
    ComputerPlayer* comp = computer_player_get(player);
    if (comp == nullptr || computer_type < 0 || computer_type >= COMPUTER_TYPES_COUNT) {
        report_error(COMPTURN_MODULE, __LINE__, "Invalid computer player %d type %d", int(player), int(computer_type));
        return;
    }
    const ComputerType& type = computer_types[computer_type];
    // The tasks of the record being replaced go back to the pool (else they stay in use,
    // chained to nothing, for the rest of the level).
    if (comp->task_chain_head != 0) computer_tasks_release(comp);
    // Must come after the release above, since it wipes the head of the task chain. The zeros also
    // matter later: a process slot with source 0 holds no copy, and an event slot with name 0 is
    // empty.
    std::memset(comp, 0, sizeof *comp);
    comp->dungeon = player;
    comp->computer_type = computer_type;
    comp->dig_job_percent = type.dig_job_percent;
    comp->enabled = type.enabled;
    comp->task_interval = type.task_interval;
    comp->room_build_limit = type.room_build_limit;
    comp->first_turn = type.first_turn;
    comp->route_test = type.route_test;
    // The first turn goes straight to choosing a process. Restore takes a process_state of 0 as a
    // record never set up, so the value written here must not be 0.
    comp->process_state = CPS_CHOOSING;
    comp->dig_steps = 1;
    comp->current_process = COMPUTER_NO_PROCESS;
    for (computer_opponent_record& opponent : comp->opponents) opponent.hate = 0;
    // The lowest possible value puts the player itself below any other in an order by hate, so it
    // does not come up as its own worst enemy.
    comp->opponents[player].hate = INT32_MIN;

    int slot = 0;
    for (; slot < COMPUTER_TYPE_PROCESSES; ++slot) {
        const s8 row = type.processes[slot];
        if (row < 0 || row >= COMPUTER_PROCESS_ROWS) break;
        ComputerProcess& copy = comp->processes[slot];
        copy = computer_processes[row];
        // Stored as row + 1 so that row 0 differs from a cleared slot. Restore uses it to tell
        // whether the slot really holds a copy of the row.
        copy.source = row + 1;
        // The table names a neighbouring room by its kind, while computer_place_room takes a
        // position in room_kind_build_order. Only the copy is converted, so the table can be used
        // again for the next player. A negative value is kept, and a kind missing from the order
        // becomes -1, which there means a random start.
        if (computer_process_is_room_builder(&copy) && copy.params[3] >= 0)
            copy.params[3] = build_order_position(copy.params[3]);
    }
    // The loop leaves slot one past the last copied process, and that slot carries the end mark.
    // With a list of six rows, slots 0 to 5 are filled and slot 6 is marked.
    comp->processes[slot].flags |= CPF_LIST_END;

    int check = 0;
    // Stopping at COMPUTER_CHECKS_MAX - 1 keeps one entry free for the end mark set after the
    // loop.
    for (; check < COMPUTER_CHECKS_MAX - 1 && type.checks[check].name != CKN_NONE; ++check)
        comp->checks[check] = type.checks[check];
    comp->checks[check].flags |= CCF_LIST_END;

    // No end mark is set here, so all COMPUTER_EVENTS_MAX entries can be used. Entries past the
    // list keep the name EVN_NONE from the clearing above.
    for (int event = 0; event < COMPUTER_EVENTS_MAX && type.events[event].name != EVN_NONE; ++event)
        comp->events[event] = type.events[event];
}

s32 computer_player_set_assist_type(s32 player, s32 assist_choice) {
    // Choices count from 1. An invalid choice or player returns 0 before anything is changed.
    if (assist_choice < 1 || assist_choice > COMPUTER_ASSIST_CHOICES || computer_player_get(player) == nullptr)
        return 0;
    // Replaces the whole record but leaves the dungeon's assist flag alone, so this does not
    // switch assistance on or off.
    computer_player_setup(player, computer_assist_types[assist_choice - 1]);
    return 1;
}

void computer_players_init() {
    analyse_gold_areas();
    // The pool serves all computer players, so it is cleared once before the loop and not per
    // player.
    std::memset(game.computer_tasks, 0, sizeof game.computer_tasks);
    for (s32 p = 0; p < COMPUTER_PLAYERS_COUNT; ++p) {
        if (!player_in_game_of_kind_1(p)) continue;
        // A player the computer plays from the start (a computer opponent set up before this)
        // keeps a type that attacks; every other player gets the assistant type 7, idle until
        // assistance is switched on.
        const Player* player = player_get(static_cast<u32>(p));
        s32 type = 7;
        if (player->player_flags & PLF_LEFT_GAME) {
            // The type has to be read before the set-up below clears the record. An own type of 4
            // is kept because it has row 24; an own type of 2 is replaced by
            // COMPUTER_OPPONENT_TYPE.
            const s32 own = game.computer_players[p].computer_type;
            type = computer_type_attacks(own) ? own : COMPUTER_OPPONENT_TYPE;
        }
        computer_player_setup(p, type);
    }
}

// Rebinds records that already hold a game in progress. Routine references come from the type
// table again, while parameters, intervals, flags, last-run turns and the current state stay as
// the record has them. Unlike computer_player_setup it can therefore run without losing progress.
void computer_players_restore() {
    for (s32 p = 0; p < COMPUTER_PLAYERS_COUNT; ++p) {
        ComputerPlayer* comp = &game.computer_players[p];
        // The dungeon reference is the player's own number; a record never set up keeps its
        // cleared bytes, as every machine holds them.
        if (comp->process_state != 0) comp->dungeon = p;
        if (!player_in_game_of_kind_1(p)) continue;
        if (comp->computer_type < 0 || comp->computer_type >= COMPUTER_TYPES_COUNT) {
            report_error(COMPTURN_MODULE, __LINE__, "Invalid computer type %d of player %d", int(comp->computer_type),
                         int(p));
            continue;
        }
        // Bind the routines again from the type's rows, slot by slot in list order; a slot
        // that holds no copy of its row (a record never set up) is left as it is.
        const ComputerType& type = computer_types[comp->computer_type];
        // Stops at the same row condition as set-up, so slot numbers here and there refer to the
        // same rows.
        for (int slot = 0; slot < COMPUTER_TYPE_PROCESSES; ++slot) {
            const s8 row = type.processes[slot];
            if (row < 0 || row >= COMPUTER_PROCESS_ROWS) break;
            const ComputerProcess& from = computer_processes[row];
            ComputerProcess& copy = comp->processes[slot];
            if (copy.source != row + 1) continue;
            copy.check_routine = from.check_routine;
            copy.setup_routine = from.setup_routine;
            copy.run_routine = from.run_routine;
            copy.complete_routine = from.complete_routine;
            copy.pause_routine = from.pause_routine;
        }
        // Position and name must both agree before a routine is written. A check that differs from
        // the type's row keeps its own routine.
        for (int check = 0; check < COMPUTER_CHECKS_MAX - 1 && type.checks[check].name != CKN_NONE; ++check)
            if (comp->checks[check].name == type.checks[check].name)
                comp->checks[check].routine = type.checks[check].routine;
        for (int event = 0; event < COMPUTER_EVENTS_MAX && type.events[event].name != EVN_NONE; ++event) {
            if (comp->events[event].name != type.events[event].name) continue;
            comp->events[event].event_routine = type.events[event].event_routine;
            comp->events[event].periodic_routine = type.events[event].periodic_routine;
            // The process reference is renewed along with the routines, because it depends on the
            // row numbers of the process table.
            comp->events[event].process = type.events[event].process;
        }
        // An index past the process slots would be used to read the array, so it is replaced by
        // the value for no process.
        if (comp->current_process != COMPUTER_NO_PROCESS && comp->current_process >= COMPUTER_PROCESSES_MAX)
            comp->current_process = COMPUTER_NO_PROCESS;
    }
}

// A player of kind 1 marked PLF_LEFT_GAME is always played by the computer. One without that mark
// is played only while its dungeon has the assist flag set.
bool computer_player_takes_turn(s32 player) {
    if (player < 0 || player >= COMPUTER_PLAYERS_COUNT) return false;
    const Player* p = player_get(static_cast<u32>(player));
    if (!(p->player_flags & PLF_IN_USE) || p->player_kind != 1) return false;
    if (p->player_flags & PLF_LEFT_GAME) return true;
    return (dungeon_get(static_cast<u32>(player))->dungeon_flags & DGF_COMPUTER_ASSIST) != 0;
}

// Players act in ascending number within a turn, so a later one already sees what the earlier ones
// did.
void computer_players_process() {
    for (s32 p = 0; p < COMPUTER_PLAYERS_COUNT; ++p)
        if (computer_player_takes_turn(p)) computer_player_turn(p);
}

void computer_player_turn(s32 player) {
    ComputerPlayer* comp = computer_player_get(player);
    if (comp == nullptr) return;
    const u32 now = game.GameTurn;
    // The budget is set afresh each turn and unused actions do not add up. Type 5 has first turn
    // 500, so its turns 0 to 499 end here without running events or checks.
    comp->actions_left = (comp->enabled != 0 && now >= comp->first_turn) ? 1 : 0;
    if (comp->actions_left == 0) return;

    // Events come before checks and so have first claim on the action. If either uses it, tasks
    // and processes wait for a later turn.
    computer_run_events(comp);
    computer_run_checks(comp);
    if (comp->actions_left > 0) {
        // The interval comes from the type or the level script; 0 would divide by zero and
        // is taken as every turn.
        const u32 interval = comp->task_interval != 0 ? comp->task_interval : 1;
        // Counted on the game turn, not from the player's first turn. Type 1, with interval 8 and
        // first turn 100, first runs its tasks at turn 104.
        if (now % interval == 0) computer_run_tasks(comp);
        switch (comp->process_state) {
            case CPS_WAITING:
                // A countdown of 3 goes to 2 and 1 on the first two turns, and on the third it
                // reaches 0 and a process is chosen. Turns on which an event or check used the
                // action do not count down.
                comp->wait_countdown -= 1;
                if (comp->wait_countdown > 0) break;
                comp->wait_countdown = comp->wait_reload;
                computer_choose_process(comp);
                break;
            case CPS_CHOOSING: computer_choose_process(comp); break;
            case CPS_RUNNING:
                // Tested before the index is used on the process slots. Moving to the waiting
                // state keeps the report from repeating every turn.
                if (comp->current_process >= COMPUTER_PROCESSES_MAX) {
                    report_error(COMPTURN_MODULE, __LINE__, "No Process for a computer player");
                    comp->process_state = CPS_WAITING;
                    break;
                }
                computer_process_run_turn(comp, &comp->processes[comp->current_process]);
                break;
            default: break;
        }
    }
    // A value below 0 means more than one successful action was charged this turn. It is only
    // reported; the actions stand.
    if (comp->actions_left < 0) report_error(COMPTURN_MODULE, __LINE__, "Computer performed more than one task");
}

// Sends an action in the name of the record's owner. The values are cut to 16 bits on the way, so
// -1 arrives as 65535. Only a result above 0 uses up the turn's action; after a refusal the caller
// can still try something else.
s32 computer_game_action(ComputerPlayer* comp, s32 action, s32 level, s32 x, s32 y, s32 target, s32 kind) {
    const s32 player = computer_player_number(comp);
    const s32 result = apply_game_action(static_cast<s8>(player), static_cast<u16>(action), static_cast<u16>(level),
                                         static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(target),
                                         static_cast<u16>(kind));
    if (result > 0) comp->actions_left -= 1;
    return result;
}

// Flips the flag, so two calls cancel out. The record is not touched, and a player whose
// assistance is switched on again continues from the state it was left in. The result is 1 even
// when the number is out of range and nothing changed.
int dungeon_toggle_computer_assist(s32 dungeon_number) {
    if (dungeon_number >= 0 && dungeon_number < DUNGEONS_COUNT)
        game.dungeons[dungeon_number].dungeon_flags ^= DGF_COMPUTER_ASSIST;
    return 1;
}
