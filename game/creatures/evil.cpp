/*
 * Picks what an idle creature does next and runs the states that follow: jobs, wandering, calls to
 * arms, alarms, pay, angry roaming, hunting and wrecking rooms. A state function starts a walk and
 * leaves the state to resume in continue_state, switches state at once, or falls back to the
 * creature's start state. process_choosing_activity is where several of these paths lead back to.
 * Turn stamps in CreatureControl space out repeated tries, so a failed search is not repeated on
 * each call. target_room is written once the walk to a room has started, and state_data carries
 * the quarry of a hunt between calls.
 */
#include "game/creatures/evil.h"

#include <algorithm>
#include <cstring>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/lair.h"
#include "game/creatures/prison.h"
#include "game/creatures/research.h"
#include "game/creatures/scavenge.h"
#include "game/creatures/train.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

namespace {

constexpr const char* EVIL_MODULE = "creature";

// Turns between two tries of one step of state 17, and of going to sleep.
constexpr u32 EVIL_STEP_RETRY_TURNS = 128;
constexpr u32 EVIL_SLEEP_RETRY_TURNS = 200;
// Turns a creature with nothing to do wanders about before it chooses again.
constexpr u16 EVIL_WANDER_TURNS = 128;
// The scan of the whole creature list in the hunt runs at most once in this span; between scans
// the hunter lives on the target it has kept.
constexpr u32 EVIL_HUNT_SEARCH_TURNS = 64;
constexpr u16 EVIL_TAUNT_TURNS = 20;
// Nine subtiles of 256 units each (9 * 256 = 2304), measured along the longer axis by
// evil_chessboard.
constexpr s32 EVIL_TAUNT_DISTANCE = 2304;
constexpr u32 EVIL_REST_TURNS = 200;
constexpr u16 EVIL_STAND_ANGRY_TURNS = 50;
// A door this many turns old or younger does not hold a waiting creature: one made on turn 500
// counts as a reason to wait from turn 504 on.
constexpr u32 EVIL_NEW_DOOR_TURNS = 3;
// Passed both to the room search and to the move, so that the route found and the route walked
// follow the same rule about doors.
constexpr u8 EVIL_ROUTE_IGNORING_DOORS = 1;

constexpr s32 EVIL_INSTANCE_TAUNT = 34; // also the audience's cheer
constexpr s32 EVIL_INSTANCE_DESTROY_ROOM = 37;
constexpr s32 EVIL_EFFECT_ELEMENT_PAY = 41;
constexpr s32 EVIL_SAMPLE_PAY = 32;
constexpr s32 EVIL_SAMPLE_TAUNT = 168; // 168..170
constexpr s32 EVIL_ANNOUNCE_ROOM_ATTACKED = 15;
constexpr s32 EVIL_ANNOUNCE_NO_LAIR_ROOM = 40;
constexpr s32 EVIL_ANNOUNCE_LAIR_UNREACHABLE = 36;
constexpr s32 EVIL_ANNOUNCE_LAIR_TOO_SMALL = 23;
constexpr s32 EVIL_LAIR_ANNOUNCE_DELAY = 500;
constexpr s32 EVIL_ROOM_ATTACKED_DELAY = 400;
// The two top cubes that evil_subtile_walkable refuses, so a creature making room at a door does
// not step onto them.
constexpr s32 EVIL_CUBE_LAVA_A = 40;
constexpr s32 EVIL_CUBE_LAVA_B = 41;

// North, east, south, west: the subtile steps of the four directions.
constexpr s32 evil_dir_dx[4] = {0, 1, 0, -1};
constexpr s32 evil_dir_dy[4] = {-1, 0, 1, 0};

CreatureControl* evil_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Guards the calls of dungeon_get: the neutral player has no dungeon, and a negative owner cast to
// u32 would become a huge index.
bool evil_owner_has_dungeon(s32 owner) {
    return owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number;
}

// More than `turns` game turns since the stamp.
bool evil_passed(u32 stamp, u32 turns) {
    // The unsigned difference stays right when the turn counter wraps. The comparison is strict:
    // with a stamp of 1000 and 128 turns, the first turn that passes is 1129.
    return game.GameTurn - stamp > turns;
}

// Turns since a 16-bit stamp of state_timer, modulo 65536.
u16 evil_since16(u16 stamp) {
    // The outer cast folds the difference back to 16 bits: a stamp of 65530 and low turn bits of
    // 10 give 16. Spans of 65536 turns or more fold over too, so this suits short waits.
    return u16(u16(game.GameTurn) - stamp);
}

s32 evil_subtile_x(const Thing* t) {
    return t->position.x >> 8;
}
s32 evil_subtile_y(const Thing* t) {
    return t->position.y >> 8;
}

// Returns 0 so that a state function can end with it in one statement.
s16 evil_reset(Thing* creature) {
    creature_set_start_state(creature);
    return 0;
}

// A walk to the subtile that holds the position, with the continue state: 1 when started.
int evil_walk_to_position(Thing* creature, const MapPosition& pos, s32 continue_state) {
    // The resume state is written after the move has been accepted; when it is refused, the caller
    // is told by 0 and picks another course.
    if (!creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0)) return 0;
    creature->continue_state = u8(continue_state);
    return 1;
}

int evil_walk_to_random_adjacent_slab(Thing* creature, s32 continue_state) {
    if (!creature_move_to_random_adjacent_slab(creature)) return 0;
    creature->continue_state = u8(continue_state);
    return 1;
}

int evil_walk_near_subtile(Thing* creature, s32 stl_x, s32 stl_y, s32 continue_state) {
    if (!creature_move_near_subtile(creature, stl_x, stl_y, 0)) return 0;
    creature->continue_state = u8(continue_state);
    return 1;
}

// A walk to a random wander point of the owner's list (explored 1 or 0): 1 when started.
int evil_walk_to_wander_point(Thing* creature, u8 explored, s32 continue_state) {
    MapPosition pos{};
    if (!dungeon_random_position(creature->owner, explored, creature, &pos)) return 0;
    return evil_walk_to_position(creature, pos, continue_state);
}

// ---- The jobs -------------------------------------------------------------------------

// Whether the creature may take up the room job, by its kind and state (the gate of each
// job). The guard posts are the work of a module still to come: until it gives its gate and
// the state the creature works in there, the job is not available (no gate here) and every
// attempt at it fails.
using EvilJobGate = bool (*)(Thing* creature);

// One row ties a room job to the test a creature must pass for it. Jobs that need no room, such as
// hunting or exploring, have no row and are handled by the switches that use the table.
struct EvilRoomJob {
    u16 job;
    EvilJobGate gate; // null: the job is not available yet
};

// The kind is taken modulo CREATURE_KINDS_COUNT, so that an odd model number cannot index past
// creature_stats. The order of the rows has no effect, since they are looked up by job; the order
// of the tries is set in evil_job_roll.
constexpr EvilRoomJob evil_room_jobs[] = {
    {JOB_RESEARCH, [](Thing* c) { return creature_can_research(c); }},
    {JOB_TRAIN, [](Thing* c) { return creature_can_be_trained(c); }},
    {JOB_MANUFACTURE,
     [](Thing* c) { return game.creature_stats[c->model % CREATURE_KINDS_COUNT].manufacture_value != 0; }},
    {JOB_SCAVENGE,
     [](Thing* c) {
         return game.creature_stats[c->model % CREATURE_KINDS_COUNT].scavenge_value != 0 &&
                creature_can_scavenge(c) != 0;
     }},
    {JOB_TORTURE, [](Thing*) { return true; }},
    {JOB_GUARD, nullptr},
    {JOB_TEMPLE, [](Thing*) { return true; }},
};

const EvilRoomJob* evil_room_job(u32 job) {
    for (const EvilRoomJob& row : evil_room_jobs)
        if (row.job == job) return &row;
    return nullptr;
}

// A job without a row counts as available, because fighting, hunting, exploring and beating
// prisoners are settled outside the table; a row with a null gate makes the job unavailable.
bool evil_job_available(u32 job) {
    const EvilRoomJob* row = evil_room_job(job);
    return row == nullptr || row->gate != nullptr;
}

// The nearest room of the owner of the job's room kind with a free place that the creature
// can reach, when the job's gate lets it go.
Room* evil_room_for_job(Thing* creature, u32 job) {
    // The gate is asked before the room search, so a creature unfit for the job costs no search,
    // and the null tests must come before the call through the pointer.
    const EvilRoomJob* row = evil_room_job(job);
    if (row == nullptr || row->gate == nullptr || !row->gate(creature)) return nullptr;
    return find_nearest_room_with_spare_capacity(creature, creature->owner, room_kind_of_job(job), 0, 1);
}

// Jobs that creature_try_job can carry out. A new job must be added here as well as to its switch
// or to the room table, or it is reported as illegal and refused.
bool evil_is_valid_preference(u32 job) {
    switch (job) {
        case JOB_RESEARCH:
        case JOB_TRAIN:
        case JOB_MANUFACTURE:
        case JOB_SCAVENGE:
        case JOB_TORTURE:
        case JOB_FIGHT:
        case JOB_HUNT:
        case JOB_GUARD:
        case JOB_TEMPLE:
        case JOB_ATTACK_PRISONERS:
        case JOB_EXPLORE: return true;
        default: return false;
    }
}

// Zero as the thing number means that no target is kept.
void evil_clear_hunted(CreatureControl* cctrl) {
    std::memset(cctrl->state_data, 0, sizeof(cctrl->state_data));
}

// The beating of prisoners, when the creature may go to it.
s16 evil_start_attacking_prisoners(Thing* creature) {
    if (!creature_can_attack_prisoners(creature)) return 0;
    internal_set_creature_state(creature, CrSt_ATTACKING_PRISONERS);
    return 1;
}

s16 evil_start_hunting(Thing* creature) {
    // The state is changed first and the target cleared after it, so the hunt begins with no
    // target whatever state_data held up to then.
    internal_set_creature_state(creature, CrSt_HUNTING_ENEMIES);
    evil_clear_hunted(evil_cctrl(creature));
    return 1;
}

// The room jobs' attempt within the job roll: the gate, the nearest room, then the room's
// own sending rules.
bool evil_roll_attempt(Thing* creature, u32 job) {
    // Room jobs go through creature_send_to_room here, while creature_try_job picks a point,
    // starts the walk and sets the work state itself. The other jobs share their start helpers
    // with it.
    switch (job) {
        case JOB_HUNT: return evil_start_hunting(creature) != 0;
        case JOB_EXPLORE: internal_set_creature_state(creature, CrSt_EXPLORING_DUNGEON); return true;
        case JOB_ATTACK_PRISONERS: return evil_start_attacking_prisoners(creature) != 0;
        default: {
            Room* room = evil_room_for_job(creature, job);
            return room != nullptr && creature_send_to_room(creature, room) != 0;
        }
    }
}

// The job roll of state 17: a draw of 0..511 against a running sum that grows by one step
// (512 over the bit length of the mask) for each job of the mask passed over; the jobs are
// tried in a fixed order once the sum is below the draw. 1 when a job was taken up.
bool evil_job_roll(Thing* creature) {
    // This order decides which job wins when several are possible, since the first successful
    // attempt ends the roll; the values of the mask bits play no part in it.
    static constexpr u16 order[] = {JOB_TRAIN,   JOB_RESEARCH, JOB_MANUFACTURE,      JOB_SCAVENGE,
                                    JOB_TORTURE, JOB_GUARD,    JOB_ATTACK_PRISONERS, JOB_HUNT,
                                    JOB_EXPLORE, JOB_TEMPLE};
    const u32 mask = creature_stats_of(creature).job_others;
    if (mask == 0) return false;
    s32 bits = 0;
    // Counts up to the highest set bit, not the number of set bits: a mask of binary 10100 gives 5
    // and a step of 512 / 5 = 102. The test for an empty mask above keeps the division from
    // dividing by zero.
    for (u32 m = mask; m != 0; m >>= 1) ++bits;
    const s32 step = 512 / bits;
    const s32 r = s32(game_random(512));
    s32 sum = step;
    for (u16 job : order) {
        if (!(mask & job)) continue;
        // The sum starts at one step and never shrinks, so a draw at or below it tries nothing:
        // with a step of 102, draws 0 to 102 pass over the whole list and 103 to 511 start trying
        // at the first job of the mask. A failed attempt leaves the sum alone, so the next job is
        // tried under the same draw.
        if (sum >= r) {
            if (job != JOB_TEMPLE) sum += step;
            continue;
        }
        if (evil_roll_attempt(creature, job)) return true;
        // After a failed try at the prisoners the jobs behind it need a higher draw: with a step
        // of 102 the sum becomes 204, and draws 103 to 204 end there.
        if (job == JOB_ATTACK_PRISONERS) sum += step;
    }
    // Now and then a creature goes to pray whatever it likes (the draw is made whether or not
    // the temple is available).
    if (game_random(100) == 0) {
        // The table has a row for the temple, so the pointer needs no null test. The creature's
        // job mask is not asked here, but an empty mask has already ended the roll.
        const EvilRoomJob* temple = evil_room_job(JOB_TEMPLE);
        if (temple->gate != nullptr) {
            Room* room = find_nearest_room_with_spare_capacity(creature, creature->owner, RoK_TEMPLE, 0, 1);
            if (room != nullptr && creature_send_to_room(creature, room)) return true;
        }
    }
    return false;
}

// ---- State 17 -------------------------------------------------------------------------

// The lair step: 1 when the creature set off to make its lair.
bool evil_choose_lair(Thing* creature, CreatureControl* cctrl) {
    const CreatureStats& stats = creature_stats_of(creature);
    // Shares lair_try_turn with evil_go_to_lair. The two do not compete for it, since this step
    // needs lair_room to be 0 and the other needs it set.
    if (cctrl->lair_room != 0 || stats.lair_size == 0 ||
        !evil_passed(cctrl->lair_try_turn, EVIL_STEP_RETRY_TURNS))
        return false;
    // Stamped before the search, so a failure also waits out the interval and the announcement
    // below is not asked for again on the next call.
    cctrl->lair_try_turn = game.GameTurn;
    if (find_nearest_room_with_spare_capacity(creature, creature->owner, RoK_LAIR, 0, stats.lair_size)) {
        internal_set_creature_state(creature, CrSt_HEADING_FOR_LAIR);
        return true;
    }
    // Must precede the dungeon_get below, which has no entry to give for a neutral owner.
    if (!evil_owner_has_dungeon(creature->owner)) return false;
    const bool has_lair_room = dungeon_get(u32(creature->owner))->room_kind_first[RoK_LAIR] != 0;
    if (creature->owner == my_player_number) {
        // Narrows down the reason for the failure: no lair at all, a lair with enough room that
        // the creature cannot reach, or, when neither holds, lairs without enough space. The
        // second search takes no creature and so does not depend on where this one stands.
        s32 announcement = EVIL_ANNOUNCE_LAIR_TOO_SMALL;
        if (!has_lair_room)
            announcement = EVIL_ANNOUNCE_NO_LAIR_ROOM;
        else if (find_room_with_spare_capacity(creature->owner, RoK_LAIR, stats.lair_size))
            announcement = EVIL_ANNOUNCE_LAIR_UNREACHABLE;
        announce_play(announcement, EVIL_LAIR_ANNOUNCE_DELAY, 1);
    }
    // The event is raised for whichever keeper owns the creature, unlike the announcement, which
    // is for the local player; without a lair room there is no event.
    if (has_lair_room)
        event_create_or_refresh_near(creature->position.x, creature->position.y, EvK_LAIR_SPACE_NEEDED,
                                     creature->owner, creature->index);
    return false;
}

bool evil_go_to_lair(Thing* creature, CreatureControl* cctrl) {
    if (cctrl->lair_room == 0 || !evil_passed(cctrl->lair_try_turn, EVIL_STEP_RETRY_TURNS)) return false;
    cctrl->lair_try_turn = game.GameTurn;
    const Room* room = room_get_in_use(cctrl->lair_room);
    if (room == nullptr || !creature_move_to_room(creature, room, 0)) return false;
    // On arrival the creature chooses afresh, so the visit to its lair is a walk and not a lasting
    // state.
    creature->continue_state = CrSt_CHOOSING_ACTIVITY;
    return true;
}

bool evil_go_to_sleep(Thing* creature, CreatureControl* cctrl) {
    const CreatureStats& stats = creature_stats_of(creature);
    if (stats.heal_requirement == 0 || stats.lair_size == 0 ||
        !evil_passed(cctrl->sleep_try_turn, EVIL_SLEEP_RETRY_TURNS))
        return false;
    cctrl->sleep_try_turn = game.GameTurn;
    if (!creature_can_go_to_sleep(creature)) return false;
    // A creature without a lair must be given a lair room first; when none is found it does not go
    // to sleep, and the stamp already set delays the next try.
    if (cctrl->lair_room == 0 && choose_lair_room(creature) == nullptr) return false;
    return external_set_creature_state(creature, CrSt_GOING_TO_SLEEP) != 0;
}

bool evil_try_job_mask(Thing* creature, CreatureControl* cctrl) {
    if (!evil_passed(cctrl->job_mask_turn, EVIL_STEP_RETRY_TURNS)) return false;
    // Stamped before the roll, so a roll that takes up nothing also has to wait more than 128
    // turns.
    cctrl->job_mask_turn = game.GameTurn;
    return evil_job_roll(creature);
}

// ---- Other helpers ---------------------------------------------------------------------

// An enemy door on the slab of the subtile, or null.
Thing* evil_enemy_door_on_slab(const Thing* creature, s32 stl_x, s32 stl_y) {
    // Must come before the division: -1 / 3 is 0 in C++, so a subtile just off the map would
    // otherwise be taken for the first slab.
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    // Doors are looked up at the middle subtile of their slab: subtiles 9, 10 and 11 all give 3 *
    // 3 + 1 = 10.
    Thing* door = find_door_at(3 * (stl_x / 3) + 1, 3 * (stl_y / 3) + 1);
    if (thing_is_invalid(door) || door->owner == creature->owner) return nullptr;
    return door;
}

bool evil_subtile_walkable(s32 x, s32 y) {
    // Checked before map_elements is indexed, since the callers pass neighbours that may lie off
    // the map.
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return false;
    if (game.map_elements[y * MAP_SUBTILES + x].flags & MAPFL_SOLID) return false;
    const s32 cube = get_top_cube_at(x, y);
    return cube != EVIL_CUBE_LAVA_A && cube != EVIL_CUBE_LAVA_B;
}

// The longer of the two axis distances: points 600 apart in x and 200 in y are 600 apart here, not
// 800.
s32 evil_chessboard(const MapPosition& a, const MapPosition& b) {
    const s32 dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    const s32 dy = a.y > b.y ? a.y - b.y : b.y - a.y;
    return dx > dy ? dx : dy;
}

// The hunted creature kept in state_data: its thing number and its creation turn.
u16 evil_hunted(const CreatureControl* cctrl) {
    u16 n = 0;
    // Bytes 0 and 1 hold the thing number and bytes 2 to 5 the creation turn. They are copied with
    // memcpy because a u32 at offset 2 may not be aligned; evil_set_hunted must keep the same
    // layout.
    std::memcpy(&n, cctrl->state_data, sizeof(n));
    return n;
}
u32 evil_hunted_creation(const CreatureControl* cctrl) {
    u32 turn = 0;
    std::memcpy(&turn, cctrl->state_data + 2, sizeof(turn));
    return turn;
}
// The creation turn is stored with the number because thing slots are reused: the number alone
// could come to mean another thing after the target is gone.
void evil_set_hunted(CreatureControl* cctrl, const Thing* target) {
    const u16 n = target->index;
    const u32 turn = target->creation_turn;
    std::memcpy(cctrl->state_data, &n, sizeof(n));
    std::memcpy(cctrl->state_data + 2, &turn, sizeof(turn));
}

// The continue state counts too, so a creature stepping aside to a new waiting place is still seen
// as one of the waiters.
bool evil_in_locked_door_wait(const Thing* t) {
    return t->active_state == CrSt_WAITING_AT_LOCKED_DOOR || t->continue_state == CrSt_WAITING_AT_LOCKED_DOOR;
}

} // namespace

// ---- Jobs --------------------------------------------------------------------------------

int creature_likes_job(const Thing* creature, u32 job) {
    const CreatureStats& stats = creature_stats_of(creature);
    // The primary job is compared as a whole value, the others as bits of a mask.
    return (job == stats.job_primary || (stats.job_others & job) != 0) ? 1 : 0;
}

// Returns 1 once the creature is on its way or in the new state, 0 when nothing came of it.
// process_choosing_activity relies on that 0 to stamp its retry turns.
int creature_try_job(Thing* creature, u32 job) {
    CreatureControl* cctrl = evil_cctrl(creature);
    // These values are turned down quietly; they must be caught before the preference test, which
    // would report them.
    if (job == JOB_NULL || job == 0x0001 || job == 0x0002) return 0;
    if (!evil_is_valid_preference(job)) {
        report_error(EVIL_MODULE, __LINE__, "Illegal Job Preference %d (T%d C%d M%d)", s32(job),
                     s32(creature->index), s32(creature->thing_class), s32(creature->model));
        // Dropped so that an illegal assignment is not tried and reported again at each later
        // choice.
        cctrl->assigned_job = 0;
        return 0;
    }
    if (!evil_job_available(job)) return 0;
    switch (job) {
        case JOB_FIGHT: {
            // Fighting means walking to the owner's battle event and choosing again there. The
            // event holds full positions, hence the shift down to subtiles.
            const Event* event = event_find_of_kind(EvK_BATTLE, creature->owner);
            if (event == nullptr) return 0;
            if (!creature_move_to_subtile(creature, event->x >> 8, event->y >> 8, 0)) return 0;
            creature->continue_state = CrSt_CHOOSING_ACTIVITY;
            return 1;
        }
        case JOB_HUNT: return evil_start_hunting(creature);
        case JOB_EXPLORE: internal_set_creature_state(creature, CrSt_EXPLORING_DUNGEON); return 1;
        case JOB_ATTACK_PRISONERS: return evil_start_attacking_prisoners(creature);
        default: break;
    }
    Room* room = evil_room_for_job(creature, job);
    MapPosition pos{};
    if (room == nullptr || !find_random_point_in_room(creature, room, &pos)) return 0;
    // Found before the walk starts, so that a creature is not sent to a room in which it would
    // have no state to work in.
    const s32 work_state = room_kind_work_state(room->kind);
    if (work_state == 0) {
        report_error(EVIL_MODULE, __LINE__, "No arrive at state for room(%d)", s32(room->kind));
        creature_set_start_state(creature);
        return 0;
    }
    if (!creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0)) return 0;
    creature->continue_state = u8(work_state);
    // Written last: an attempt that fails earlier leaves the previous target room as it was.
    cctrl->target_room = room->index;
    return 1;
}

// The route may lead up to a door the creature cannot pass. check_taking_pay notices the blocking
// door on the way and turns the walk into a wait.
int walk_to_pay_room_ignoring_doors(Thing* creature, const Room* room) {
    MapPosition pos{};
    if (!find_random_point_in_room(creature, room, &pos)) return 0;
    if (!creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, EVIL_ROUTE_IGNORING_DOORS)) return 0;
    creature->continue_state = CrSt_TAKING_PAY;
    evil_cctrl(creature)->target_room = room->index;
    return 1;
}

// ---- Destroying rooms ----------------------------------------------------------------------

int creature_try_destroy_room_at(Thing* creature, s32 stl_x, s32 stl_y) {
    Room* room = get_room_at_subtile(stl_x, stl_y);
    if (room == nullptr || room->owner == creature->owner) return 0;
    // Portals, hearts and bridges are left out, so a creature standing beside one of them does not
    // try to wreck it.
    if (room->kind == RoK_ENTRANCE || room->kind == RoK_DUNGEON_HEART || room->kind == RoK_BRIDGE) return 0;
    MapPosition pos{};
    // Reach is tested before the move, which is why a refused move afterwards is reported as an
    // error and not taken as an ordinary failure.
    if (!find_first_point_in_room(creature, room, &pos) || !creature_can_navigate_to(creature, &pos, 0))
        return 0;
    if (!creature_move_to_room_first_point(creature, room, 0)) {
        report_error(EVIL_MODULE, __LINE__, "Cannot do this 'destroy room' stuff");
        return 0;
    }
    // The middle of the centre subtile in position units: subtile 5 gives 5 * 256 + 128 = 1408.
    // The event goes to the keeper whose room it is, not to the creature's owner.
    event_create_or_refresh_near(room->centre_x * 256 + 128, room->centre_y * 256 + 128,
                                 EvK_ROOM_UNDER_ATTACK, room->owner, room->index);
    if (room->owner == my_player_number)
        announce_play(EVIL_ANNOUNCE_ROOM_ATTACKED, EVIL_ROOM_ATTACKED_DELAY, 1);
    creature->continue_state = CrSt_DESTROYING_ENEMY_ROOM;
    evil_cctrl(creature)->target_room = room->index;
    return 1;
}

int creature_try_destroy_adjacent_room(Thing* creature) {
    // A random first direction keeps the creature from favouring north; the mask wraps the rest,
    // so a start of 3 tries west, north, east, south.
    const u32 start = game_random(4);
    const s32 x = evil_subtile_x(creature), y = evil_subtile_y(creature);
    for (u32 k = 0; k < 4; ++k) {
        const u32 d = (start + k) & 3;
        // Three subtiles make one slab, so each try looks at the neighbouring slab and not at the
        // creature's own.
        if (creature_try_destroy_room_at(creature, x + 3 * evil_dir_dx[d], y + 3 * evil_dir_dy[d])) return 1;
    }
    return 0;
}

// ---- Self spells ---------------------------------------------------------------------------

s32 creature_choose_self_spell(Thing* creature) {
    // The first usable instance in this order wins. A set spell flag rules out its instance, so
    // that a spell already at work is not cast again.
    const CreatureControl* cctrl = evil_cctrl(creature);
    auto usable = [creature](s32 instance) {
        return creature_has_instance(creature, instance) && creature_instance_is_ready(creature, instance);
    };
    if (!(cctrl->spell_flags & 0x40) && usable(25)) return 25;
    // Below two thirds of full health, in whole numbers: with a maximum of 300, health 199
    // qualifies (597 < 600) and 200 does not.
    if (creature->health * 3 < s32(cctrl->max_health) * 2 && usable(11)) return 11;
    // A walking creature is judged by the state it walks towards, so being on the move does not
    // hide an imprisonment.
    const s32 state = creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state
                                                                         : creature->active_state;
    // A range over the state numbers: states inserted between these two are caught as well. The
    // two instances above stay open to such creatures, the ones below do not.
    if (state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED) return 0;
    if ((cctrl->state_flags & 0x04) && usable(22)) return 22;
    if (!(cctrl->spell_flags & 0x02) && usable(15)) return 15;
    if (!(cctrl->spell_flags & 0x10) && usable(24)) return 24;
    if (!(cctrl->spell_flags & 0x20) && usable(13)) return 13;
    return 0;
}

void creature_cast_self_spell(Thing* creature) {
    const CreatureControl* cctrl = evil_cctrl(creature);
    if ((creature->in_use_flags & TF_CONTROLLED) || creature->active_state == CrSt_UNCONSCIOUS) return;
    // A running instance must finish first, since setting a new one would replace it.
    if ((cctrl->immobile_flags & 0x02) || cctrl->instance_id != 0) return;
    if (get_creature_state_info(creature)->category == CrStC_NONE) return;
    const s32 instance = creature_choose_self_spell(creature);
    if (instance != 0) instance_set_on_creature(creature, instance, creature);
}

// ---- The states ----------------------------------------------------------------------------

s16 process_choosing_activity(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    const CreatureStats& stats = creature_stats_of(creature);
    // Comes before all other choices: with this flag set the creature takes up neither lair nor
    // work.
    if (cctrl->state_flags & 0x10) {
        internal_set_creature_state(creature, CrSt_ROAMING_ANGRILY);
        return 1;
    }
    if (evil_choose_lair(creature, cctrl)) return 1;
    // The stamp is written after a failure and not after a success, so a creature that comes back
    // from the job can take it up again at its next choice.
    if (cctrl->assigned_job != 0 && evil_passed(cctrl->assigned_job_turn, EVIL_STEP_RETRY_TURNS)) {
        if (creature_try_job(creature, cctrl->assigned_job)) return 1;
        cctrl->assigned_job_turn = game.GameTurn;
    }
    if (stats.job_primary != 0 && evil_passed(cctrl->primary_job_turn, EVIL_STEP_RETRY_TURNS)) {
        if (creature_try_job(creature, stats.job_primary)) return 1;
        cctrl->primary_job_turn = game.GameTurn;
    }
    // The three options are tried in rotation from a random start, so none is favoured: a start of
    // 2 gives job roll, lair, sleep. Each keeps its own interval and simply declines when it is
    // not due.
    const u32 start = game_random(3);
    for (u32 k = 0; k < 3; ++k) {
        switch ((start + k) % 3) {
            case 0:
                if (evil_go_to_lair(creature, cctrl)) return 1;
                break;
            case 1:
                if (evil_go_to_sleep(creature, cctrl)) return 1;
                break;
            default:
                if (evil_try_job_mask(creature, cctrl)) return 1;
                break;
        }
    }
    if (evil_passed(cctrl->explore_try_turn, EVIL_STEP_RETRY_TURNS)) {
        cctrl->explore_try_turn = game.GameTurn;
        if (evil_walk_to_wander_point(creature, 1, CrSt_CHOOSING_ACTIVITY)) return 1;
    }
    internal_set_creature_state(creature, CrSt_WANDERING_AIMLESSLY);
    // The starting stamp for process_wandering_aimlessly, which measures its 128 turns from here.
    evil_cctrl(creature)->state_timer = u16(game.GameTurn);
    return 0;
}

s16 process_wandering_aimlessly(Thing* creature) {
    // The stamp is not renewed between walks, so the time limit covers the whole spell of
    // wandering and not a single walk.
    if (evil_since16(evil_cctrl(creature)->state_timer) >= EVIL_WANDER_TURNS) return evil_reset(creature);
    evil_walk_to_random_adjacent_slab(creature, CrSt_WANDERING_AIMLESSLY);
    return 1;
}

s16 process_exploring_dungeon(Thing* creature) {
    // Unexplored points come first; explored ones serve when no walk to an unexplored one could be
    // started.
    if (evil_walk_to_wander_point(creature, 0, CrSt_CHOOSING_ACTIVITY)) return 1;
    if (evil_walk_to_wander_point(creature, 1, CrSt_CHOOSING_ACTIVITY)) return 1;
    return evil_reset(creature);
}

Thing* creature_find_enemy_door_nearby(Thing* creature) {
    const s32 x = evil_subtile_x(creature), y = evil_subtile_y(creature);
    const u32 start = game_random(4);
    Thing* door = nullptr;
    // Stops at the first enemy door among the four neighbouring slabs; the creature's own slab is
    // looked at after them.
    for (u32 k = 0; k < 4 && door == nullptr; ++k) {
        const u32 d = (start + k) & 3;
        door = evil_enemy_door_on_slab(creature, x + 3 * evil_dir_dx[d], y + 3 * evil_dir_dy[d]);
    }
    if (door == nullptr) door = evil_enemy_door_on_slab(creature, x, y);
    return door;
}

s16 process_answering_call_to_arms(Thing* creature) {
    if (!evil_owner_has_dungeon(creature->owner)) return evil_reset(creature);
    const Dungeon* dungeon = dungeon_get(u32(creature->owner));
    if (dungeon->call_to_arms_active == 0) return evil_reset(creature);
    // Doors come before rooms, and both before walking, so a creature answering the call fights
    // its way through what stands next to it.
    Thing* door = creature_find_enemy_door_nearby(creature);
    if (door != nullptr) {
        creature_start_door_combat(creature, door);
        return 2;
    }
    const s32 bx = dungeon->call_to_arms_x, by = dungeon->call_to_arms_y;
    if (creature_try_destroy_room_at(creature, bx, by)) return 1;
    // About one pass in seven heads for the called place itself and the rest drift to a
    // neighbouring slab. Both walks end in process_call_to_arms_arrived, which leads back here
    // until the call is switched off.
    if (game_random(7) == 0 && evil_walk_near_subtile(creature, bx, by, CrSt_CALL_TO_ARMS_ARRIVED)) return 1;
    evil_walk_to_random_adjacent_slab(creature, CrSt_CALL_TO_ARMS_ARRIVED);
    return 1;
}

s16 process_call_to_arms_arrived(Thing* creature) {
    // Closes the loop with process_answering_call_to_arms, where the call is checked again.
    internal_set_creature_state(creature, CrSt_ANSWERING_CALL_TO_ARMS);
    return 1;
}

s16 process_attending_audience(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    const s32 speed = cctrl->move_speed < 256 ? cctrl->move_speed : 256;
    // state_turn is a phase here, not a time: 0 while walking to the spot, 1 once the cheer has
    // been started, and all bits set when a new spot is due. The instance must have ended before
    // the creature moves on.
    if (cctrl->state_turn == 0xFFFFFFFFu && cctrl->instance_id == 0) {
        const Room* room = get_room_thing_is_in(creature);
        MapPosition pos{};
        if (room != nullptr && find_random_point_in_room(creature, room, &pos))
            evil_walk_to_position(creature, pos, CrSt_ATTENDING_AUDIENCE);
        // Set whether or not a walk began; without a new spot the creature goes on with its
        // present move target and cheers there again.
        cctrl->state_turn = 0;
        return 1;
    }
    const s32 step = creature_step_towards(creature, &cctrl->move_target, speed, 0, 0);
    if (step == -1) {
        report_error(EVIL_MODULE, __LINE__, "Hope we never get here...");
        return evil_reset(creature);
    }
    if (step == 1) {
        if (cctrl->state_turn == 0) {
            cctrl->state_turn = 1;
            instance_set_on_creature(creature, EVIL_INSTANCE_TAUNT, nullptr);
        } else if (cctrl->state_turn == 1 && cctrl->instance_id == 0) {
            cctrl->state_turn = 0xFFFFFFFFu;
        }
    }
    return 1;
}

s16 cleanup_attending_audience(Thing* creature) {
    evil_cctrl(creature)->move_speed = get_creature_speed(creature);
    return 1;
}

s16 process_seeking_pay(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    Room* room = find_nearest_room_with_min_used(creature, creature->owner, RoK_TREASURE, 0, 1);
    // The search that ignores doors is made when no treasure room can be reached normally. If a
    // room was found but the move to it failed, control drops to the loss of the payday below.
    if (room != nullptr) {
        if (creature_move_to_room(creature, room, 0)) {
            creature->continue_state = CrSt_TAKING_PAY;
            cctrl->target_room = room->index;
            return 1;
        }
    } else {
        room = find_nearest_room_with_min_used(creature, creature->owner, RoK_TREASURE,
                                               EVIL_ROUTE_IGNORING_DOORS, 1);
        if (room != nullptr) {
            // The result is not needed: if no walk starts, the creature is still seeking pay and
            // tries again on its next pass.
            walk_to_pay_room_ignoring_doors(creature, room);
            return 1;
        }
    }
    // One owed payday is written off in exchange for anger, and the test keeps the count from
    // going below zero.
    if (cctrl->paydays_owed > 0) {
        cctrl->paydays_owed--;
        creature_change_anger(creature, creature_stats_of(creature).anger_no_treasury, ANGER_PAY);
    }
    return evil_reset(creature);
}

s16 process_taking_pay(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    const Room* room = get_room_thing_is_in(creature);
    const bool in_treasury = room != nullptr && room->kind == RoK_TREASURE &&
                             room->owner == creature->owner && evil_owner_has_dungeon(creature->owner);
    // An empty room still pays while the keeper has reserve money. The owner test inside
    // in_treasury must come first, because the second half calls dungeon_get.
    if (!in_treasury || (room->used_capacity == 0 && dungeon_get(u32(creature->owner))->reserve_money <= 0)) {
        internal_set_creature_state(creature, CrSt_SEEKING_PAY);
        return 1;
    }
    Dungeon* dungeon = dungeon_get(u32(creature->owner));
    const s32 pay = dungeon_creature_wage(dungeon, creature);
    dungeon_take_gold(creature->owner, pay, 0);
    if (cctrl->paydays_owed > 0) cctrl->paydays_owed--;
    creature_set_start_state(creature);
    // The effect is for show and may fail to appear; the payment has been settled by then and does
    // not depend on it.
    if (Thing* figure =
            thing_new_effect_element(&creature->position, EVIL_EFFECT_ELEMENT_PAY, creature->owner))
        figure->gold_amount = u32(pay);
    sound_on_thing(creature, EVIL_SAMPLE_PAY, 100, 0, 3, 0, 2, 256);
    dungeon->gold_paid_out += u32(pay);
    return 1;
}

s16 check_taking_pay(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    // The door is checked before arrival, so a creature held up on its way waits there. The low
    // byte is the x subtile and the high byte the y: 0x1E0C is x 12, y 30. If the door has gone,
    // the check falls through to the room test.
    if (cctrl->blocking_door_subtile != 0) {
        Thing* door = find_door_at(cctrl->blocking_door_subtile & 0xFF, cctrl->blocking_door_subtile >> 8);
        if (!thing_is_invalid(door)) {
            internal_set_creature_state(creature, CrSt_WAITING_AT_LOCKED_DOOR);
            cctrl->waited_door = door->index;
            return 1;
        }
    }
    if (cctrl->target_room != 0) {
        const Room* room = get_room_thing_is_in(creature);
        // Being anywhere in the target room is enough; the creature need not reach the exact point
        // it was sent to.
        if (room != nullptr && room->index == cctrl->target_room) {
            internal_set_creature_state(creature, creature->continue_state);
            return 1;
        }
    }
    return 0;
}

s16 process_waiting_at_locked_door(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    creature_change_anger(creature, creature_stats_of(creature).anger_locked_door, ANGER_PAY);
    Thing* door = thing_get(cctrl->waited_door);
    // Goes back to seeking pay when the door is gone, unlocked or very new. The age test also
    // covers a door freshly built in the same thing slot, which is not the one the creature
    // stopped at.
    if (cctrl->waited_door == 0 || !(door->in_use_flags & TF_IN_USE) || door->thing_class != TCls_Door ||
        game.GameTurn - door->creation_turn <= EVIL_NEW_DOOR_TURNS || !door->door_locked) {
        internal_set_creature_state(creature, CrSt_SEEKING_PAY);
        return 1;
    }
    const s32 x = evil_subtile_x(creature), y = evil_subtile_y(creature);
    bool crowded = false;
    // Bounds the walk along the subtile's list, so that a damaged chain cannot loop for ever.
    u32 guard = 0;
    for (u16 n = mapwho_first_thing(x, y); n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* other = thing_get(n);
        n = other->next_on_subtile;
        // Creatures with a higher number give way to those with a lower one, so of several waiters
        // on a subtile the lowest stays put and they do not all step aside together.
        if (other->thing_class == TCls_Creature && other->index < creature->index &&
            evil_in_locked_door_wait(other)) {
            crowded = true;
            break;
        }
    }
    if (crowded) {
        const u32 start = game_random(4);
        bool moved = false;
        for (u32 k = 0; k < 4 && !moved; ++k) {
            const u32 d = (start + k) & 3;
            const s32 nx = x + evil_dir_dx[d], ny = y + evil_dir_dy[d];
            if (!evil_subtile_walkable(nx, ny)) continue;
            if (creature_move_to_subtile(creature, nx, ny, 0)) {
                creature->continue_state = CrSt_WAITING_AT_LOCKED_DOOR;
                moved = true;
            }
        }
        if (!moved) report_error(EVIL_MODULE, __LINE__, "Could not find position");
    }
    creature_turn_to_face_position(creature, &door->position);
    return 0;
}

s16 process_answering_alarm(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    // The alarm still holds on its last turn: with an end turn of 900 the creature gives up on
    // turn 901.
    if (game.GameTurn > cctrl->alarm_end_turn) return evil_reset(creature);
    if (game_random(4) == 0 && evil_walk_near_subtile(creature, cctrl->alarm_subtile[0],
                                                      cctrl->alarm_subtile[1], CrSt_ANSWERING_ALARM))
        return 1;
    evil_walk_to_random_adjacent_slab(creature, CrSt_ANSWERING_ALARM);
    return 1;
}

s16 process_roaming_angrily(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    const u32 start = game_random(PLAYERS_COUNT);
    MapPosition pos{};
    bool found = false;
    for (u32 k = 0; k < u32(PLAYERS_COUNT) && !found; ++k) {
        const Player* player = player_get((start + k) % PLAYERS_COUNT);
        if (!(player->player_flags & PLF_IN_USE)) continue;
        found = dungeon_random_position(creature->owner, 1, creature, &pos) != 0;
    }
    const bool rest = evil_passed(cctrl->rest_turn, EVIL_REST_TURNS);
    if (found && creature_can_navigate_to(creature, &pos, 0) &&
        evil_walk_to_position(creature, pos, rest ? CrSt_STANDING_ANGRY : CrSt_ROAMING_ANGRILY)) {
        // Here state_timer holds a length of 50 turns for the standing state, not a turn stamp as
        // in wandering and hunting. It is set before the walk because the creature enters that
        // state on arrival.
        if (rest) cctrl->state_timer = EVIL_STAND_ANGRY_TURNS;
        return 1;
    }
    // With no walk possible, a creature due for a rest stands where it is; otherwise it keeps this
    // state and tries again on the next pass.
    if (rest) {
        internal_set_creature_state(creature, CrSt_STANDING_ANGRY);
        cctrl->state_timer = EVIL_STAND_ANGRY_TURNS;
    }
    return 1;
}

s16 process_hunting_enemies(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    Thing* target = nullptr;
    if (const u16 kept = evil_hunted(cctrl); kept != 0) {
        Thing* t = thing_get(kept);
        // The slot must be in use and have the same creation turn; otherwise the number now
        // belongs to something else and is forgotten.
        if (!(t->in_use_flags & TF_IN_USE) || t->creation_turn != evil_hunted_creation(cctrl))
            evil_clear_hunted(cctrl);
        else
            target = t;
    }
    // Becomes true on a pass that scanned, since the distance is measured there; a target kept
    // from earlier does not count as in range.
    bool in_range = false;
    s32 distance = 0;
    if (evil_passed(cctrl->hunt_search_turn, EVIL_HUNT_SEARCH_TURNS)) {
        cctrl->hunt_search_turn = game.GameTurn;
        Thing* nearest = nullptr;
        s32 best = 0;
        u32 guard = 0;
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0 && guard < THINGS_COUNT;
             ++guard) {
            Thing* other = thing_get(n);
            n = other->next_of_class;
            // Skips the hunter's own side, itself included, and whatever it cannot fight.
            if (other->owner == creature->owner || !creature_can_fight(creature, other)) continue;
            const s32 d = evil_chessboard(creature->position, other->position);
            if (nearest == nullptr || d < best) {
                nearest = other;
                best = d;
            }
        }
        if (nearest != nullptr) {
            // The nearest enemy replaces the kept target even when it is beyond sight, so the hunt
            // shifts to whoever is closest at each scan.
            target = nearest;
            distance = best;
            // Whole subtiles against the vision range: a distance of 2559 counts as 9, 2560 as 10.
            in_range = distance / 256 <= s32(creature_stats_of(creature).vision_range);
        }
    }
    if (target != nullptr) {
        evil_set_hunted(cctrl, target);
        if (in_range) {
            if (cctrl->instance_id != 0) return 1;
            if (distance < EVIL_TAUNT_DISTANCE && evil_since16(cctrl->state_timer) < EVIL_TAUNT_TURNS) {
                instance_set_on_creature(creature, EVIL_INSTANCE_TAUNT, nullptr);
                sound_on_thing(creature, EVIL_SAMPLE_TAUNT + s32(local_random(3)), 100, 0, 3, 0, 2, 256);
                return 1;
            }
            // Three passes in four walk near the target. When the draw is 0 or that walk cannot
            // start, a neighbouring slab serves instead.
            bool walking =
                game_random(4) != 0 && evil_walk_near_subtile(creature, evil_subtile_x(target),
                                                              evil_subtile_y(target), CrSt_HUNTING_ENEMIES);
            if (!walking) walking = evil_walk_to_random_adjacent_slab(creature, CrSt_HUNTING_ENEMIES);
            if (walking) cctrl->state_timer = u16(game.GameTurn);
            return 1;
        }
        if (game_random(64) == 0)
            evil_walk_near_subtile(creature, evil_subtile_x(target), evil_subtile_y(target),
                                   CrSt_HUNTING_ENEMIES);
    } else {
        evil_clear_hunted(cctrl);
    }
    // Eleven times in twelve the search goes on at a neighbouring slab, otherwise at an explored
    // wander point. If the chosen walk cannot start, the hunt ends in a reset.
    if (game_random(12) != 0) {
        if (!evil_walk_to_random_adjacent_slab(creature, CrSt_HUNTING_ENEMIES)) return evil_reset(creature);
        return 1;
    }
    if (!evil_walk_to_wander_point(creature, 1, CrSt_HUNTING_ENEMIES)) return evil_reset(creature);
    return 1;
}

s16 cleanup_hunting_enemies(Thing* creature) {
    // Leaves no old target in state_data when the creature passes to another state.
    evil_clear_hunted(evil_cctrl(creature));
    return 1;
}

s16 process_destroying_enemy_room(Thing* creature) {
    CreatureControl* cctrl = evil_cctrl(creature);
    cctrl->target_room = 0;
    // While a room stands under the creature the wrecking goes on. Once there is none, the
    // neighbouring slabs are tried, so the creature moves from room to room until it finds no more
    // to wreck.
    if (get_room_at_subtile(evil_subtile_x(creature), evil_subtile_y(creature)) != nullptr) {
        // Started when no other instance is running, so that repeated calls do not begin the work
        // over again.
        if (cctrl->instance_id == 0)
            instance_set_on_creature(creature, EVIL_INSTANCE_DESTROY_ROOM, nullptr, &creature->position);
        return 1;
    }
    if (creature_try_destroy_adjacent_room(creature)) return 1;
    return evil_reset(creature);
}
