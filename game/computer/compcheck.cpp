// Computer checks: the runner and the routine of each check.
#include "game/computer/compcheck.h"

#include <cstring>

#include "game/computer/compdig.h"
#include "game/computer/compproc.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/computer/gameaction.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/door.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/interface/sound.h"

namespace {

constexpr s32 CHECK_HATE_CHANCE = 20; // in 100, once past the quiet turn
constexpr s32 CHECK_CALL_LEVEL = 1;
constexpr s32 CHECK_CALL_CASTS = 3;
constexpr u32 CHECK_CALL_STEP = 25; // turns between the steps of a call to arms
constexpr s32 CHECK_SPEED_LEVEL = 8;
constexpr s32 CHECK_SPEED_CASTS = 3;
constexpr s32 CHECK_DOOR_WALK = 4; // slabs of claimed floor a door is looked for along
constexpr u32 CHECK_MONEY_DEFERRAL_AGE = 20;
constexpr s32 ANNOUNCE_ATTACK_FIRST = 110; // 110..117
constexpr s32 ANNOUNCE_ATTACKS = 8;

// Room kinds that CHECK FOR SPEED UP hurries, and the growth limits of CHECK EXPAND ROOM.
const u8 check_speed_up_room_kinds[5] = {RoK_RESEARCH, RoK_RESEARCH, RoK_WORKSHOP, RoK_TRAINING, RoK_SCAVENGER};
// The limit is exclusive for the test in cck_expand_room: a room of 44 slabs with a limit of 45
// may still take one more, a room of 45 may not.
struct RoomGrowthLimit {
    u8 kind;
    s32 largest; // slabs
};
// Rows are tried from the top and the first room that can grow ends the check, so their order is a
// preference. The RoK_NONE row ends the loop and must stay last.
const RoomGrowthLimit check_room_growth_limits[] = {
    {RoK_TREASURE, 45}, {RoK_LAIR, 45},     {RoK_GARDEN, 45},   {RoK_RESEARCH, 45}, {RoK_TRAINING, 35},
    {RoK_WORKSHOP, 45}, {RoK_SCAVENGER, 30}, {RoK_PRISON, 30},  {RoK_TEMPLE, 25},   {RoK_TORTURE, 35},
    {RoK_GRAVEYARD, 30}, {RoK_BARRACKS, 35}, {RoK_NONE, 0},
};

// Slab steps north, east, south, west.
const s32 check_dir_dx[4] = {0, 1, 0, -1};
// Shares its index with check_dir_dx: direction 0 is (0, -1), so north means a smaller y.
const s32 check_dir_dy[4] = {-1, 0, 1, 0};

s32 cck_abs(s32 v) {
    return v < 0 ? -v : v;
}

u32 cck_now() {
    return game.GameTurn;
}

// The length of a creature list (creature or worker list of a dungeon), bounded by the pool.
s32 cck_list_length(u32 head) {
    s32 n = 0;
    for (u32 t = head; t != 0 && n < THINGS_COUNT; ++n) {
        const Thing* creature = thing_get(t);
        // The break skips the increment, so a broken link ends the count with the things already
        // passed and the bad one is left out.
        if (thing_is_invalid(creature)) break;
        t = creature_control_get(creature->control_number)->next_creature;
    }
    return n;
}

// Another player in the game, of kind 1, that the checks look at: players allied both ways
// are left out unless one of them is the neutral player.
bool cck_rival(s32 player, s32 other) {
    if (other == player) return false;
    const Player* p = player_get(u32(other));
    if (!(p->player_flags & PLF_IN_USE) || p->player_kind != 1) return false;
    const s32 neutral = game.neutral_player_number;
    // An alliance held by one side only does not count, so those two players still see each other
    // as rivals.
    if (player != neutral && other != neutral && players_allied_both_ways(player, other)) return false;
    return true;
}

// The next room of the same kind and owner; null at the end.
Room* cck_next_of_kind(const Room* room) {
    // Index 0 means no further room. Callers also count their steps up to ROOMS_COUNT, so a chain
    // that runs in a circle cannot hold them.
    return room->next_of_kind != 0 ? room_get_in_use(room->next_of_kind) : nullptr;
}

bool cck_own_claimed(s32 slb_x, s32 slb_y, s32 player) {
    // This must come before the map entry is fetched. It also lets callers pass a neighbour's
    // coordinates at the map edge without testing them first.
    if (!slab_is_on_map(slb_x, slb_y)) return false;
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    // Only the low three bits of the owner are compared with the player. A slab of another kind
    // fails even when the player owns it.
    return slab->kind == SlK_CLAIMED && (slab->owner & 0x07) == player;
}

// The opponent record of a player number (the sixth for the neutral player); null outside.
computer_opponent_record* cck_opponent(ComputerPlayer* comp, s32 player) {
    if (player < 0 || player >= COMPUTER_OPPONENTS_COUNT) return nullptr;
    return &comp->opponents[player];
}

// A call to arms queued as the checks and reactions queue it, its first step due at once.
void cck_call_to_arms_task(ComputerTask* task, const MapPosition& at, s32 count, u32 duration) {
    const u32 now = cck_now();
    task->kind = CTK_MAGIC_CALL_TO_ARMS;
    task->stage = 0;
    task->position = at;
    task->count = count;
    task->step_interval = CHECK_CALL_STEP;
    // Dating the last step one interval back makes the first one due: at turn 1000 it stores 975.
    // The turn is unsigned, so during the first 25 turns it stores 0, where the subtraction would
    // wrap to a huge number.
    task->last_step_turn = now > CHECK_CALL_STEP ? now - CHECK_CALL_STEP : 0;
    task->duration = duration;
}

// ---- The routines ----------------------------------------------------------------------

using CheckRoutine = s32 (*)(ComputerPlayer* comp, ComputerCheck* check);

// "COMPUTER CHECK HATES" (parameter 1: quiet turn).
s32 cck_hates(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 player = computer_player_number(comp);
    const Dungeon* own = dungeon_get(u32(player));
    // The player's own figures are taken once, before the loop, and every rival is measured
    // against the same values.
    const s32 own_creatures = cck_list_length(own->creature_list);
    const s32 own_workers = cck_list_length(own->worker_list);
    const s32 own_rooms = own->room_count;
    const s32 own_entrances = count_rooms_of_kind(player, RoK_ENTRANCE);
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p) {
        if (!cck_rival(player, p)) continue;
        const Dungeon* theirs = dungeon_get(u32(p));
        s32 grow = 0;
        // Equal creature numbers are enough to raise hate, while workers and rooms must exceed the
        // player's by more than a sixth. With 12 own workers the rival needs 15; with fewer than 6
        // the margin truncates to 0 and one more is enough.
        if (cck_list_length(theirs->creature_list) >= own_creatures) grow += 1;
        if (cck_list_length(theirs->worker_list) > own_workers + own_workers / 6) grow += 1;
        if (s32(theirs->room_count) > own_rooms + own_rooms / 6) grow += 1;
        // More entrances weigh as much as five of the other reasons, so one run can add at most 1
        // + 1 + 1 + 5 = 8.
        if (count_entrances(comp, p) > own_entrances) grow += 5;
        // Only a rival that gave no other reason gets this chance. The random number is drawn
        // last, after the other tests pass, so reordering the conditions changes how many draws
        // are made. The 64-bit casts keep a negative parameter from being compared as a large
        // unsigned turn.
        if (grow == 0 && s64(cck_now()) > s64(check->params[0]) && s32(game_random(100)) < CHECK_HATE_CHANCE) grow = 1;
        // Hate adds up from run to run; cck_quick_attack later compares it with its own threshold.
        comp->opponents[p].hate += grow;
    }
    return CCRR_ACTED;
}

// A MOVE_CREATURE_TO_ROOM task at the head for n creatures (room 0: the task picks one).
s32 cck_queue_move_to_room(ComputerPlayer* comp, s32 n, u32 room) {
    ComputerTask* task = computer_task_new(comp, 1);
    if (task == nullptr) return CCRR_NOT_NOW;
    task->kind = CTK_MOVE_CREATURE_TO_ROOM;
    task->count = n;
    task->room = room;
    return CCRR_ACTED;
}

// "MOVE CREATURE TO BEST ROOM" (parameter 1: percent).
s32 cck_move_to_best_room(ComputerPlayer* comp, ComputerCheck* check) {
    // The division truncates, so a small dungeon may have nobody to move: 7 creatures at 10
    // percent give 0. The task kind is shared with cck_move_to_training, so a queued move from
    // either check holds back both.
    const s32 n = computer_creatures_count(comp) * check->params[0] / 100;
    if (n == 0 || computer_task_find_kind(comp, CTK_MOVE_CREATURE_TO_ROOM) != nullptr) return CCRR_NOTHING;
    return cck_queue_move_to_room(comp, n, 0);
}

// "MOVE CREATURE TO TRAINING" (percent, room kind).
s32 cck_move_to_training(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 n = computer_creatures_count(comp) * check->params[0] / 100;
    if (n == 0 || computer_task_find_kind(comp, CTK_MOVE_CREATURE_TO_ROOM) != nullptr) return CCRR_NOTHING;
    const s32 kind = check->params[1];
    // The room kind is a plain check parameter, so it is tested against the range of kinds before
    // any lookup.
    if (kind <= RoK_NONE || kind >= ROOM_KINDS_TOTAL) return CCRR_NOTHING;
    s32 guard = 0;
    for (Room* room = get_first_room_of_kind(computer_player_number(comp), kind); room != nullptr && guard < ROOMS_COUNT;
         room = cck_next_of_kind(room), ++guard) {
        // The first room with a free place gets the whole group, even if n is larger than the
        // places left in it.
        if (room->used_capacity < room->total_capacity) return cck_queue_move_to_room(comp, n, room->index);
    }
    return CCRR_NOTHING;
}

// "CHECK FOR ENOUGH IMPS" (parameter 1: least workers).
s32 cck_enough_imps(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 player = computer_player_number(comp);
    const Dungeon* dungeon = dungeon_get(u32(player));
    if (computer_workers_count(comp) >= check->params[0]) return CCRR_NOTHING;
    // Being short of workers but unable to pay gives CCRR_NOT_NOW, which sets it apart from having
    // nothing to do.
    if (computer_can_afford_power(comp, PwK_IMP, 0, 1) != 1) return CCRR_NOT_NOW;
    const Thing* heart = thing_get(dungeon->heart_thing);
    // The heart's position may be read only after this test, since the imp is made on the heart's
    // own subtile.
    if (dungeon->heart_thing == 0 || thing_is_invalid(heart)) return CCRR_NOTHING;
    // Positions carry 8 fraction bits below the subtile: 0x2A80 >> 8 gives subtile 42.
    const s32 stl_x = heart->position.x >> 8;
    const s32 stl_y = heart->position.y >> 8;
    if (!computer_is_walkable_ground(stl_x, stl_y, player)) return CCRR_NOTHING;
    return computer_game_action(comp, GA_MAKE_IMP, 0, stl_x, stl_y, 0, 0) > 0 ? CCRR_ACTED : CCRR_NOTHING;
}

// "CHECK TO PRETTY" (parameter 1: percent).
s32 cck_to_pretty(ComputerPlayer* comp, ComputerCheck* check) {
    const Dungeon* dungeon = dungeon_get(u32(computer_player_number(comp)));
    s32 jobs = dungeon->imp_job_count;
    // The count is used as the range for indexing imp_jobs, so it must not pass the size of that
    // array.
    if (jobs > IMP_JOBS_MAX) jobs = IMP_JOBS_MAX;
    // The waiting jobs must exceed the given share of the claimed area: 200 slabs at 10 percent
    // need 21 jobs. Leaving at 0 jobs also keeps the random range and the remainder below from
    // being taken with zero.
    if (jobs <= 0 || jobs <= s32(dungeon->claimed_area) * check->params[0] / 100) return CCRR_NOTHING;
    // The scan starts at a random job and wraps round, so each job is looked at no more than once
    // and the front of the list is not always favoured.
    const s32 start = s32(game_random(u32(jobs)));
    for (s32 i = 0; i < jobs; ++i) {
        const ImpJob& job = dungeon->imp_jobs[(start + i) % jobs];
        if (job.job_kind != 1) continue;
        // A job's subtile is packed with x in the low byte and y above it: 0x1E2A is x 42, y 30.
        const s32 stl_x = job.subtile & 0xFF;
        const s32 stl_y = job.subtile >> 8;
        Thing* worker = computer_worker_for_job(comp, stl_x, stl_y);
        // The first job of kind 1 settles the check. Without a worker for it, the later jobs are
        // not tried.
        if (worker == nullptr) return CCRR_NOTHING;
        const MapPosition at{u16(stl_x << 8), u16(stl_y << 8), 0};
        return computer_task_move_creature_to_pos(comp, worker, &at) != nullptr ? CCRR_ACTED : CCRR_NOT_NOW;
    }
    return CCRR_NOTHING;
}

// "CHECK FOR QUICK ATTACK" (percent, duration, least creatures).
s32 cck_quick_attack(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 n = computer_creatures_count(comp) * check->params[0] / 100;
    // This one parameter is used three times below: as the number the attack group must exceed,
    // the hate an enemy must exceed, and the number of creatures able to walk to the target that
    // must be exceeded.
    const s32 least = check->params[2];
    if (least >= n) return CCRR_NOTHING;
    if (computer_can_afford_power(comp, PwK_CALL_TO_ARMS, CHECK_CALL_LEVEL, CHECK_CALL_CASTS) != 1) return CCRR_NOTHING;
    if (computer_call_to_arms_state(comp) != 1 || computer_attack_task_queued(comp)) return CCRR_NOTHING;
    s32 order[PLAYERS_COUNT] = {};
    MapPosition targets[PLAYERS_COUNT] = {};
    s32 has_target[PLAYERS_COUNT] = {};
    s32 count = computer_players_by_hate(comp, order, targets, has_target);
    // Keeps the loop inside the three local arrays, whatever count comes back.
    if (count > PLAYERS_COUNT) count = PLAYERS_COUNT;
    for (s32 i = 0; i < count; ++i) {
        const s32 enemy = order[i];
        const computer_opponent_record* opponent = cck_opponent(comp, enemy);
        // Enemies without a target or with too little hate are passed over, and the search goes on
        // with the next in the order.
        if (!has_target[i] || opponent == nullptr || opponent->hate <= least) continue;
        const Room* room = computer_attack_target_room(comp, enemy);
        if (room == nullptr) continue;
        const MapPosition centre{u16(room->centre_x << 8), u16(room->centre_y << 8), 0};
        // This returns instead of continuing: once an enemy qualifies but too few creatures can
        // walk there, the enemies after it are not considered in this run.
        if (computer_count_creatures_can_walk_to(comp, &centre) <= least) return CCRR_NOTHING;
        ComputerTask* task = computer_task_new(comp, 0);
        if (task == nullptr) return CCRR_NOT_NOW;
        // Played only after the task has been obtained, so no attack is announced that was not
        // queued.
        announce_play(ANNOUNCE_ATTACK_FIRST + s32(local_random(ANNOUNCE_ATTACKS)), 0, 1);
        cck_call_to_arms_task(task, centre, n, u32(check->params[1]));
        return CCRR_ACTED;
    }
    return CCRR_NOTHING;
}

// "CHECK FOR SPEED UP" (parameter 1: start in the room kinds, or 0 for a random one).
s32 cck_speed_up(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 player = computer_player_number(comp);
    if (computer_can_afford_power(comp, PwK_SPEED, CHECK_SPEED_LEVEL, CHECK_SPEED_CASTS) != 1) return CCRR_NOTHING;
    s32 start = check->params[0];
    // Any non-zero parameter is folded into 0..4, negative ones too: 7 gives 2 and -2 gives 3.
    // Since 0 asks for a random start, a fixed start at the first entry has to be written as 5 or
    // another multiple of it.
    start = start != 0 ? ((start % 5) + 5) % 5 : s32(game_random(5));
    for (s32 i = 0; i < 5; ++i) {
        // Only the first room of each kind is searched. Research fills two of the five table
        // places, so a random start begins with it two times in five.
        const Room* room = get_first_room_of_kind(player, check_speed_up_room_kinds[(start + i) % 5]);
        if (room == nullptr) continue;
        s32 guard = 0;
        for (u32 t = room->first_room_worker; t != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* creature = thing_get(t);
            if (thing_is_invalid(creature)) break;
            const CreatureControl* cctrl = creature_control_get(creature->control_number);
            // The creature must be at work and not yet under the speed spell, so repeated runs
            // move on to other workers.
            if (thing_affected_by_spell(creature, SplK_SPEED) == 0 &&
                get_creature_state_info(creature)->category == CrStC_WORK) {
                // The first suitable creature ends the check, whether or not the action succeeds.
                return computer_game_action(comp, GA_SPEED, CHECK_SPEED_LEVEL, creature->position.x >> 8,
                                            creature->position.y >> 8, s32(t), 0) > 0
                           ? CCRR_ACTED
                           : CCRR_NOTHING;
            }
            // Room workers are chained through next_room_worker, a different link from the
            // next_creature chain that cck_list_length follows.
            t = cctrl->next_room_worker;
        }
    }
    return CCRR_NOTHING;
}

// "CHECK FOR SLAP IMP" (parameter 1: percent).
s32 cck_slap_imp(ComputerPlayer* comp, ComputerCheck* check) {
    // One slapping task at a time: while one is queued, no second is added.
    if (computer_task_find_kind(comp, CTK_SLAP_IMPS) != nullptr) return CCRR_NOTHING;
    ComputerTask* task = computer_task_new(comp, 0);
    if (task == nullptr) return CCRR_NOT_NOW;
    task->kind = CTK_SLAP_IMPS;
    task->count = computer_workers_count(comp) * check->params[0] / 100;
    return CCRR_ACTED;
}

// "CHECK FOR ENEMY ENTRANCES": every rival's entrance not yet remembered is written into
// its opponent record's ring.
s32 cck_enemy_entrances(ComputerPlayer* comp, ComputerCheck* /*check*/) {
    const s32 player = computer_player_number(comp);
    s32 noted = 0;
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p) {
        if (!cck_rival(player, p)) continue;
        computer_opponent_record* opponent = &comp->opponents[p];
        s32 guard = 0;
        for (Room* room = get_first_room_of_kind(p, RoK_ENTRANCE); room != nullptr && guard < ROOMS_COUNT;
             room = cck_next_of_kind(room), ++guard) {
            const MapPosition centre{u16(room->centre_x << 8), u16(room->centre_y << 8), 0};
            bool known = false;
            // The height is left out of the comparison; a place is known by the x and y of the
            // room's centre alone.
            for (const MapPosition& pos : opponent->positions)
                if (pos.x == centre.x && pos.y == centre.y) known = true;
            if (known) continue;
            // The remainder brings the stored ring position into range before it is used as an
            // index. When the ring is full, the next entrance overwrites the place at that
            // position.
            const u16 ring = u16(opponent->ring_position % COMPUTER_OPPONENT_PLACES);
            opponent->positions[ring] = centre;
            opponent->ring_position = u16((ring + 1) % COMPUTER_OPPONENT_PLACES);
            opponent->last_update_turn = cck_now();
            ++noted;
        }
    }
    return noted > 0 ? CCRR_NOTED : CCRR_NOTHING;
}

// One direction of the door search from a room's centre: out of the room, then along own
// claimed floor; a door of the model where one may stand with claimed floor behind it.
s32 cck_door_in_direction(ComputerPlayer* comp, const Room* room, s32 dir, s32 model) {
    const s32 player = computer_player_number(comp);
    // Room centres are in subtiles, three to a slab: subtile 31 lies in slab 10.
    s32 sx = room->centre_x / 3;
    s32 sy = room->centre_y / 3;
    s32 guard = 0;
    // Steps until the slab no longer belongs to this room, which leaves sx, sy on the first slab
    // outside it. That slab may be off the map; cck_own_claimed below refuses it.
    while (slab_is_on_map(sx, sy) && slab_map_entry(sx, sy)->room == room->index && guard++ < MAP_SLABS) {
        sx += check_dir_dx[dir];
        sy += check_dir_dy[dir];
    }
    for (s32 step = 0; step < CHECK_DOOR_WALK; ++step) {
        // The claimed floor must be unbroken from the room's edge; any other slab ends this
        // direction.
        if (!cck_own_claimed(sx, sy, player)) return CCRR_NOTHING;
        // The middle subtile of the slab: slab 10 gives 31.
        const s32 stl_x = sx * 3 + 1;
        const s32 stl_y = sy * 3 + 1;
        if (can_place_door_at(player, stl_x, stl_y) != 0 && find_door_at(stl_x, stl_y) == nullptr) {
            const s32 nx = sx + check_dir_dx[dir];
            const s32 ny = sy + check_dir_dy[dir];
            // The slab beyond must be own claimed floor without a door, so two doors are not set
            // one behind the other. These tests stand before the action so that it is tried only
            // on a fitting place.
            if (cck_own_claimed(nx, ny, player) && find_door_at(nx * 3 + 1, ny * 3 + 1) == nullptr &&
                computer_game_action(comp, GA_PLACE_DOOR, 0, stl_x, stl_y, model, 0) > 0)
                return CCRR_ACTED;
            // The first slab that could take a door decides for this direction; slabs further out
            // are not tried.
            return CCRR_NOTHING;
        }
        sx += check_dir_dx[dir];
        sy += check_dir_dy[dir];
    }
    return CCRR_NOTHING;
}

// "CHECK AVAILIABLE DOOR" (parameter 1: room kind or 0; parameter 2: the rotating kind).
s32 cck_available_door(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 player = computer_player_number(comp);
    const Dungeon* dungeon = dungeon_get(u32(player));
    for (s32 model = 0; model < DOOR_KINDS_COUNT; ++model) {
        if (dungeon->door_made[model] == 0) continue;
        s32 kind = check->params[0];
        if (kind == 0) {
            // The kind last tried is kept in the parameter itself, so the rotation carries on over
            // later runs. It moves on once for each door model in stock, not once a run. Adding
            // the total before the second remainder handles a negative start: -1 gives 0.
            check->params[1] = ((check->params[1] % ROOM_KINDS_TOTAL) + ROOM_KINDS_TOTAL + 1) % ROOM_KINDS_TOTAL;
            kind = check->params[1];
        }
        if (kind <= RoK_NONE || kind >= ROOM_KINDS_TOTAL) continue;
        s32 guard = 0;
        for (Room* room = get_first_room_of_kind(player, kind); room != nullptr && guard < ROOMS_COUNT;
             room = cck_next_of_kind(room), ++guard) {
            // All four directions are tried for each room, from a random first one.
            const s32 first = s32(game_random(4));
            for (s32 turn = 0; turn < 4; ++turn) {
                if (cck_door_in_direction(comp, room, (first + turn) % 4, model) == CCRR_ACTED) return CCRR_ACTED;
                // Once the actions are used up, further rooms and models would be searched for
                // nothing.
                if (comp->actions_left <= 0) return CCRR_NOTHING;
            }
        }
    }
    return CCRR_NOTHING;
}

// "CHECK FOR NEUTRAL PLACES": a dig from the nearest own room to the nearest remembered
// place of the neutral player.
s32 cck_neutral_places(ComputerPlayer* comp, ComputerCheck* /*check*/) {
    const s32 player = computer_player_number(comp);
    computer_opponent_record* neutral = cck_opponent(comp, game.neutral_player_number);
    if (neutral == nullptr) return CCRR_NOTHING;
    s32 best_place = -1;
    const Room* best_room = nullptr;
    s32 best_distance = 0;
    for (s32 i = 0; i < COMPUTER_OPPONENT_PLACES; ++i) {
        const MapPosition& pos = neutral->positions[i];
        // An x of 0 marks an empty place, the state that the memset below leaves behind.
        if (pos.x == 0) continue;
        const s32 px = pos.x >> 8;
        const s32 py = pos.y >> 8;
        // Room 0 is skipped because index 0 stands for no room.
        for (u32 n = 1; n < ROOMS_COUNT; ++n) {
            const Room* room = &game.rooms[n];
            if (!(room->room_flags & RoF_IN_USE) || room->owner != player) continue;
            // Distance is the sum of both axes in subtiles, ignoring what lies between: a place at
            // 40, 50 and a room centred at 30, 45 are 15 apart. On a tie the pair found first
            // stays.
            const s32 d = cck_abs(px - room->centre_x) + cck_abs(py - room->centre_y);
            if (best_room == nullptr || d < best_distance) {
                best_distance = d;
                best_room = room;
                best_place = i;
            }
        }
    }
    if (best_room == nullptr) return CCRR_NOTHING;
    ComputerTask* task = computer_task_new(comp, 0);
    if (task == nullptr) return CCRR_NOT_NOW;
    const MapPosition from{u16(best_room->centre_x << 8), u16(best_room->centre_y << 8), 0};
    // A copy, not a reference: the remembered place is cleared below while the task and planner
    // still need its value.
    const MapPosition to = neutral->positions[best_place];
    task->kind = CTK_DIG_TO_NEUTRAL;
    task->flags |= CTF_FIRST_DIGS;
    task->start = from;
    task->position = to;
    dig_planner_init(&task->planner, &from, &to);
    // The place is forgotten only once a task has it, so a failed allocation leaves it for a later
    // run. If the neutral player passes cck_rival, cck_enemy_entrances can write the same entrance
    // in again.
    std::memset(&neutral->positions[best_place], 0, sizeof(MapPosition));
    return CCRR_ACTED;
}

// "CHECK AVAILIABLE TRAP" (parameter 1: wait for stock; parameter 2: model or 0).
s32 cck_available_trap(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 player = computer_player_number(comp);
    const Dungeon* dungeon = dungeon_get(u32(player));
    bool more_than_one = false;
    s32 with_stock = 0;
    for (s32 m = 1; m < TRAP_KINDS_COUNT; ++m) {
        if (!dungeon->trap_allowed[m]) continue;
        if (dungeon->trap_made[m] > 1) more_than_one = true;
        if (dungeon->trap_made[m] > 0) ++with_stock;
    }
    for (s32 m = 1; m < TRAP_KINDS_COUNT; ++m) {
        if (!dungeon->trap_allowed[m] || dungeon->trap_made[m] != 0) continue;
        // An allowed model with no stock holds the check back in two cases: it is the requested
        // model, or parameter 1 is 0 and no allowed model has more than one trap. Stocks of 1, 1
        // and 0 wait; stocks of 2, 1 and 0 go on.
        if ((!more_than_one && check->params[0] == 0) || m == check->params[1]) return CCRR_NOT_NOW;
    }
    // Must stay ahead of the random pick, whose range is with_stock.
    if (with_stock == 0) return CCRR_NOTHING;
    s32 model = check->params[1];
    if (model == 0) {
        // The pick counts down over the allowed models in stock: with models 2, 3 and 5 in stock,
        // a pick of 1 passes 2 and settles on 3.
        s32 pick = s32(game_random(u32(with_stock)));
        for (s32 m = 1; m < TRAP_KINDS_COUNT; ++m) {
            if (!dungeon->trap_allowed[m] || dungeon->trap_made[m] == 0) continue;
            if (pick-- == 0) {
                model = m;
                break;
            }
        }
    }
    for (MapPosition& place : comp->trap_places) {
        if (place.x == 0) continue;
        const s32 stl_x = place.x >> 8;
        const s32 stl_y = place.y >> 8;
        const s32 sx = stl_x / 3;
        const s32 sy = stl_y / 3;
        if (cck_own_claimed(sx, sy, player)) {
            const s32 done = computer_game_action(comp, GA_PLACE_TRAP, 0, stl_x, stl_y, model, 0);
            // The place is used up by the attempt, whether or not the trap was set; after a
            // failure the loop goes on with the next place.
            std::memset(&place, 0, sizeof place);
            if (done > 0) return CCRR_ACTED;
            continue;
        }
        // A path slab, or one still in the dig stack, keeps its place for a later run, when it may
        // have become claimed floor. Places that fit none of these cases are dropped at the end of
        // the loop.
        if (slab_is_on_map(sx, sy) && slab_map_entry(sx, sy)->kind == SlK_PATH) continue;
        if (comp_slab_in_dig_stack(sx, sy, player)) continue;
        std::memset(&place, 0, sizeof place);
    }
    return CCRR_NOTHING;
}

// "CHECK EXPAND ROOM": a room below its growth limit takes the second own claimed
// neighbour of one of its slabs.
s32 cck_expand_room(ComputerPlayer* comp, ComputerCheck* /*check*/) {
    const s32 player = computer_player_number(comp);
    // While a room is still waiting to be placed, no existing room is expanded.
    if (computer_task_find_kind(comp, CTK_PLACE_ROOM) != nullptr) return CCRR_NOTHING;
    const s32 first_dir = s32(game_random(4));
    for (const RoomGrowthLimit* limit = check_room_growth_limits; limit->kind != RoK_NONE; ++limit) {
        s32 guard = 0;
        for (Room* room = get_first_room_of_kind(player, limit->kind); room != nullptr && guard < ROOMS_COUNT;
             room = cck_next_of_kind(room), ++guard) {
            if (room->slab_count >= limit->largest) continue;
            s32 slabs = 0;
            for (u32 slab = room->first_slab; slab != 0 && slabs < MAP_SLABS * MAP_SLABS; ++slabs) {
                // Slab numbers count along the rows: y times MAP_SLABS plus x.
                const s32 sx = s32(slab % MAP_SLABS);
                const s32 sy = s32(slab / MAP_SLABS);
                s32 claimed = 0;
                for (s32 d = 0; d < 4; ++d) {
                    const s32 dir = (first_dir + d) % 4;
                    const s32 nx = sx + check_dir_dx[dir];
                    const s32 ny = sy + check_dir_dy[dir];
                    if (!cck_own_claimed(nx, ny, player)) continue;
                    // A slab with a single claimed neighbour does not lead to growth. With
                    // first_dir 2 the order is south, west, north, east; if south and north are
                    // claimed, south is only counted and the room grows north.
                    if (++claimed == 2) {
                        return computer_game_action(comp, GA_PLACE_ROOM, 0, nx * 3 + 1, ny * 3 + 1, 0,
                                                    room->kind) > 0
                                   ? CCRR_ACTED
                                   : CCRR_NOTHING;
                    }
                }
                slab = slab_map_entry(sx, sy)->next_in_room;
            }
        }
    }
    return CCRR_NOTHING;
}

// "CHECK MONEY" (parameters: poor, very poor).
s32 cck_money(ComputerPlayer* comp, ComputerCheck* check) {
    const s32 gold = computer_gold_after_pay(comp);
    // Falling below either limit is enough, so the larger of the two decides.
    if (!(gold < check->params[0] || gold < check->params[1])) return CCRR_NOTHING;
    const u32 now = cck_now();
    for (s32 slot = 0; slot < COMPUTER_PROCESSES_MAX; ++slot) {
        ComputerProcess* process = &comp->processes[slot];
        if (process->flags & CPF_LIST_END) break;
        if (process->check_routine != CPRT_GOLD) continue;
        // Every run while gold is short raises the gold processes by one more step, so their
        // priority climbs the longer the shortage lasts.
        process->priority += 1;
        // A deferral is lifted once it is more than 20 turns old: one from turn 1000 ends at turn
        // 1021 at the earliest. The signed 64-bit difference goes negative for a deferral turn
        // still ahead, where an unsigned one would look very old.
        if (process->deferral_turn != 0 && s64(now) - s64(process->deferral_turn) > s64(CHECK_MONEY_DEFERRAL_AGE))
            process->deferral_turn = 0;
    }
    return CCRR_ACTED;
}

// The check table: one row per check routine.
const CheckRoutine computer_check_routines[CCR_COUNT] = {
    /* 0 none */ nullptr,
    /* 1 "COMPUTER CHECK HATES" */ cck_hates,
    /* 2 "MOVE CREATURE TO BEST ROOM" */ cck_move_to_best_room,
    /* 3 "MOVE CREATURE TO TRAINING" */ cck_move_to_training,
    /* 4 "CHECK FOR ENOUGH IMPS" */ cck_enough_imps,
    /* 5 "CHECK TO PRETTY" */ cck_to_pretty,
    /* 6 "CHECK FOR QUICK ATTACK" */ cck_quick_attack,
    /* 7 "CHECK FOR SPEED UP" */ cck_speed_up,
    /* 8 "CHECK FOR SLAP IMP" */ cck_slap_imp,
    /* 9 "CHECK FOR ENEMY ENTRANCES" */ cck_enemy_entrances,
    /* 10 "CHECK AVAILIABLE DOOR" */ cck_available_door,
    /* 11 "CHECK FOR NEUTRAL PLACES" */ cck_neutral_places,
    /* 12 "CHECK AVAILIABLE TRAP" */ cck_available_trap,
    /* 13 "CHECK EXPAND ROOM" */ cck_expand_room,
    /* 14 "CHECK MONEY" */ cck_money,
};

} // namespace

s32 computer_check_run_routine(ComputerPlayer* comp, ComputerCheck* check) {
    // The table's row for this value is null and must not be called. The routine number is the
    // table index, so the rows have to stay in the order of the CCR_ values.
    if (check->routine == CCR_NONE) return CCRR_NOTHING;
    if (check->routine >= CCR_COUNT) {
        report_error("compcheck", __LINE__, "Bad computer check routine %u", unsigned(check->routine));
        return CCRR_NOTHING;
    }
    return computer_check_routines[check->routine](comp, check);
}

int computer_check_is_due(const ComputerCheck* check, u32 now) {
    if (check->flags & CCF_OFF) return 0;
    // The comparison is strict: with an interval of 50 and a last run at turn 1000, the check is
    // due from turn 1051. An interval of 0 still allows only one run a turn.
    return s64(now) - s64(check->last_run_turn) > s64(check->interval) ? 1 : 0;
}

void computer_run_checks(ComputerPlayer* comp) {
    const u32 now = cck_now();
    for (s32 slot = 0; slot < COMPUTER_CHECKS_MAX; ++slot) {
        ComputerCheck* check = &comp->checks[slot];
        // The end marker stops the walk, while a check that is switched off is only passed over.
        if (check->flags & CCF_LIST_END) break;
        // Slots share one budget of actions, so earlier slots come first. Checks not reached keep
        // their last run turn and are still due next time.
        if (comp->actions_left <= 0) break;
        if (!computer_check_is_due(check, now)) continue;
        computer_check_run_routine(comp, check);
        // Set whatever the routine returned, so a check that answered CCRR_NOT_NOW also waits out
        // its full interval before it tries again.
        check->last_run_turn = s32(now);
    }
}
