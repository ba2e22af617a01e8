// Rooms: sending creatures to rooms. A room's kind decides who may work there, where the
// creature walks to and the state it takes on arrival; the arrival check switches a
// walking creature into that state once it stands in the room.
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/evil.h"
#include "game/creatures/lair.h"
#include "game/creatures/temple.h"
#include "game/creatures/research.h"
#include "game/creatures/train.h"
#include "game/fabric/room.h"
#include "game/fabric/object.h"
#include "game/fabric/room_internal.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

using namespace room_detail;

namespace {

// Picks what a creature does when it is sent to a room and starts it walking there.
// creature_send_to_room checks refusal, ownership, ability and space for the room's kind, asks for
// a walk, and stores the target room and the state to take on arrival.
// creature_in_target_room_check later compares the room underfoot with that target and switches
// the state. The small tables tie room kinds to job bits and work states, and the move helpers
// turn a room into a subtile to walk to. A result of 0 means that the creature was not sent.
constexpr s32 REFUSED_JOB_TURNS = 50;

bool local_assisted() {
    return (dungeon_get(static_cast<u32>(my_player_number))->dungeon_flags & DGF_COMPUTER_ASSIST) != 0;
}

// Announcements of a full room, with a repeat delay that depends on computer assistance.
void announce_full(s32 announcement) {
    // Messages 25 and 27 wait 500 without computer assistance and 0 with it. Message 30 has no
    // delay either way, and the others wait 500 only with assistance.
    s32 delay = 0;
    const bool assisted = local_assisted();
    if (announcement == 25 || announcement == 27)
        delay = assisted ? 0 : 500;
    else if (announcement != 30)
        delay = assisted ? 500 : 0;
    announce_play(announcement, delay, 1);
}

bool has_space(const Room* room) {
    // There must be room for one more: with a capacity of 10, a use of 9 passes and a use of 10
    // does not.
    return room->total_capacity >= room->used_capacity + 1;
}

int walk_first(Thing* creature, const Room* room) {
    return creature_move_to_room_first_point(creature, room, 0);
}
int walk_random(Thing* creature, const Room* room) {
    return creature_move_to_room(creature, room, 0);
}

// Records what creature_in_target_room_check needs: the room to reach and the state to enter
// there. Callers use it only after the walk was accepted, so a failed walk leaves both fields as
// they were. The state is kept in one byte.
int arrive_as(Thing* creature, const Room* room, s32 state) {
    creature->continue_state = static_cast<u8>(state);
    creature_control_get(creature->control_number)->target_room = room->index;
    return 1;
}

} // namespace

// Gives the job as a single bit, to be tested against a creature's refused jobs. Kinds without a
// bit give 0, so no creature can refuse them through this test; torture is one of them, although
// room_kind_of_job knows it as 64.
u16 job_of_room_kind(s32 kind) {
    switch (kind) {
        case RoK_RESEARCH: return 4;
        case RoK_TRAINING: return 8;
        case RoK_WORKSHOP: return 16;
        case RoK_SCAVENGER: return 32;
        case RoK_TEMPLE: return 4096;
        case RoK_GUARDPOST: return 512;
        default: return 0;
    }
}

s32 room_kind_of_job(u32 job) {
    // The whole value is matched, not its bits, so a mask of two jobs such as 12 gives 0.
    switch (job) {
        case 4: return RoK_RESEARCH;
        case 64: return RoK_TORTURE;
        case 8: return RoK_TRAINING;
        case 16: return RoK_WORKSHOP;
        case 32: return RoK_SCAVENGER;
        case 4096: return RoK_TEMPLE;
        case 512: return RoK_GUARDPOST;
        default: return 0;
    }
}

s32 room_kind_work_state(s32 kind) {
    switch (kind) {
        case RoK_RESEARCH: return CrSt_STARTING_RESEARCH;
        case RoK_TORTURE: return CrSt_STARTING_VOLUNTARY_TORTURE;
        case RoK_TRAINING: return CrSt_STARTING_TRAINING;
        case RoK_WORKSHOP: return CrSt_STARTING_MANUFACTURE;
        case RoK_SCAVENGER: return CrSt_STARTING_SCAVENGING;
        case RoK_TEMPLE: return CrSt_STARTING_PRAYER;
        case RoK_GUARDPOST: return CrSt_ARRIVING_AT_GUARD_POST;
        default: return 0;
    }
}

int creature_accepts_room_job(const Thing* creature, const Room* room) {
    // A room kind with no job bit gives 0 in the test and so counts as accepted.
    return (creature_stats_of(creature).job_refused & job_of_room_kind(room->kind)) ? 0 : 1;
}

int creature_move_to_room(Thing* creature, const Room* room, u8 move_flags) {
    // An entrance is reached at its centre; other rooms at a random point, and the walk fails if
    // no such point is found.
    if (room->kind == RoK_ENTRANCE)
        return creature_move_to_subtile(creature, room->centre_x, room->centre_y, move_flags) ? 1 : 0;
    MapPosition pos{};
    if (!find_random_point_in_room(creature, room, &pos)) return 0;
    // Positions hold 256 units to a subtile, so the shift gives the subtile: 7808 becomes 30.
    return creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, move_flags) ? 1 : 0;
}

int creature_move_to_room_first_point(Thing* creature, const Room* room, u8 move_flags) {
    MapPosition pos{};
    if (!find_first_point_in_room(creature, room, &pos)) return 0;
    return creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, move_flags) ? 1 : 0;
}

int creature_move_within_room(Thing* creature, const Room* room) {
    MapPosition pos{};
    if (!find_point_near_creature_in_room(creature, room, &pos)) return 0;
    return creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0) ? 1 : 0;
}

// Looks for a slab with space for gold, starting the choice at a random depth in the list so that
// carriers spread out. An empty room or one with no space gives 0.
int creature_move_to_room_gold_space(Thing* creature, const Room* room) {
    const s32 n = room->slab_count;
    if (n == 0) return 0;
    // The room's capacity is shared evenly over its slabs and turned into gold. A capacity of 32
    // over 4 slabs allows 8 steps of gold on each.
    const s32 limit = (room->total_capacity / n) * gold_hoard_step();
    const s32 k = static_cast<s32>(game_random(static_cast<u32>(n)));
    s32 chosen = 0, passed = 0;
    for (s32 s = room->first_slab; s != 0 && passed < n; s = slab_entry(s)->next_in_room) {
        ++passed;
        const Thing* hoard = gold_hoard_find_at(3 * (s % MAP_SLABS) + 1, 3 * (s / MAP_SLABS) + 1);
        // Each slab with no hoard, or one below the limit, replaces the earlier choice. The walk
        // ends once k slabs are passed and something was found. With k at 3 and space on the first
        // and fourth slabs, it stops at the third and takes the first; with space on the fourth
        // alone, it goes on to that one.
        if (hoard == nullptr || static_cast<s32>(hoard->gold_amount) < limit) chosen = s;
        if (passed >= k && chosen != 0) break;
    }
    if (chosen == 0) return 0;
    return creature_move_to_subtile(creature, 3 * (chosen % MAP_SLABS) + 1, 3 * (chosen / MAP_SLABS) + 1, 0)
               ? 1
               : 0;
}

s16 creature_in_target_room_check(Thing* creature) {
    const CreatureControl* cctrl = creature_control_get(creature->control_number);
    // A target of 0 means no room was set. Standing in no room or in a different one also returns
    // 0, so the creature keeps its walking state.
    if (cctrl->target_room == 0) return 0;
    const Room* room = get_room_thing_is_in(creature);
    if (room == nullptr || room->index != cctrl->target_room) return 0;
    internal_set_creature_state(creature, creature->continue_state);
    return 1;
}

s16 process_doing_nothing(Thing* /*creature*/) {
    return 1;
}

u16 creature_send_to_room(Thing* creature, Room* room) {
    const CreatureStats& stats = creature_stats_of(creature);
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    // Refusal comes before the other checks: the creature gets angrier, enters the refusing state
    // and its timer is set to 50, while the room is left out of it.
    if (stats.job_refused & job_of_room_kind(room->kind)) {
        creature_change_anger(creature, stats.refused_job_anger, ANGER_ANNOYANCE);
        external_set_creature_state(creature, CrSt_REFUSING_JOB);
        cctrl->state_timer = REFUSED_JOB_TURNS;
        return 0;
    }
    const bool own = creature->owner == room->owner;
    const bool imp = creature->model == CREATURE_MODEL_IMP;
    const bool own_imp = own && imp;
    const s32 me = my_player_number;
    switch (room->kind) {
        case RoK_ENTRANCE:
            if (!own || imp) return 0;
            if (!creature_move_to_subtile(creature, room->centre_x, room->centre_y, 0)) return 0;
            return static_cast<u16>(arrive_as(creature, room, CrSt_DISMISSED_THROUGH_PORTAL));
        case RoK_TREASURE:
            if (!own) return 0;
            // An imp comes to deliver, so it must carry gold; others come for pay, so the treasury
            // must not be empty.
            if (imp ? creature->gold_carried <= 0 : room->used_capacity == 0) return 0;
            if (!walk_random(creature, room)) return 0;
            return static_cast<u16>(
                arrive_as(creature, room, imp ? CrSt_DROPPING_GOLD_IN_TREASURY : CrSt_TAKING_PAY));
        case RoK_RESEARCH:
            if (!own) return 0;
            if (!creature_can_research(creature)) {
                // The message is played only if this kind of creature could research at all, its
                // dungeon has no current research and the room is the local player's.
                if (!owner_is_neutral(creature->owner) && stats.research_value > 0 &&
                    owner_has_dungeon(creature->owner) &&
                    dungeon_get(static_cast<u32>(creature->owner))->research_current < 0 && room->owner == me)
                    announce_play(46, 500, 1);
                return 0;
            }
            if (!has_space(room)) {
                if (room->owner == me) announce_full(25);
                return 0;
            }
            if (!walk_first(creature, room)) return 0;
            return static_cast<u16>(arrive_as(creature, room, CrSt_STARTING_RESEARCH));
        case RoK_PRISON:
            // Own imps are kept out, but other creatures may be sent whoever owns them, and no
            // space is asked for. The away flag is set only once the walk has begun.
            if (own_imp || !walk_random(creature, room)) return 0;
            cctrl->control_flags |= CCF_AWAY_FROM_HOME;
            return static_cast<u16>(arrive_as(creature, room, CrSt_STARTING_IMPRISONMENT));
        case RoK_TORTURE:
            if (own_imp) return 0;
            if (!has_space(room)) {
                if (room->owner == me) announce_full(27);
                return 0;
            }
            if (!walk_random(creature, room)) return 0;
            cctrl->control_flags |= CCF_AWAY_FROM_HOME;
            // Only the room owner's own creature that likes job 64 goes in as a volunteer; the
            // rest are tortured against their will.
            return static_cast<u16>(arrive_as(creature, room,
                                              own && creature_likes_job(creature, 64)
                                                  ? CrSt_STARTING_VOLUNTARY_TORTURE
                                                  : CrSt_STARTING_TORTURE));
        case RoK_TRAINING:
            if (!own || !creature_can_be_trained(creature)) return 0;
            if (!has_space(room)) {
                if (creature->owner == me) announce_full(28);
                return 0;
            }
            if (!walk_first(creature, room)) return 0;
            // Imps may train, unlike in the work rooms below, and they get their job class here.
            if (imp) cctrl->job_class = 4;
            return static_cast<u16>(arrive_as(creature, room, CrSt_STARTING_TRAINING));
        case RoK_WORKSHOP:
        case RoK_SCAVENGER:
        case RoK_TEMPLE:
        case RoK_BARRACKS:
        case RoK_GUARDPOST: {
            // These five kinds share the same steps and differ in the ability test, the message
            // when full and the arrival state. A workshop or scavenger room also turns away
            // creatures whose value for that work is 0.
            if (!own || imp) return 0;
            if (room->kind == RoK_WORKSHOP && stats.manufacture_value == 0) return 0;
            if (room->kind == RoK_SCAVENGER && stats.scavenge_value == 0) return 0;
            if (!has_space(room)) {
                const s32 a = room->kind == RoK_WORKSHOP    ? 29
                              : room->kind == RoK_SCAVENGER ? 30
                              : room->kind == RoK_TEMPLE    ? 31
                              : room->kind == RoK_BARRACKS  ? 33
                                                            : 0;
                // A full guard post gives 0 here and so stays silent.
                if (a != 0 && creature->owner == me) announce_full(a);
                return 0;
            }
            if (!walk_first(creature, room)) return 0;
            const s32 state = room->kind == RoK_WORKSHOP    ? CrSt_STARTING_MANUFACTURE
                              : room->kind == RoK_SCAVENGER ? CrSt_STARTING_SCAVENGING
                              : room->kind == RoK_TEMPLE    ? CrSt_STARTING_PRAYER
                              : room->kind == RoK_BARRACKS  ? CrSt_ARRIVING_AT_BARRACKS
                                                            : CrSt_ARRIVING_AT_GUARD_POST;
            // The cure happens when the creature is sent, not when it arrives, but only after the
            // walk was accepted.
            if (room->kind == RoK_TEMPLE) temple_cure_creature(creature);
            return static_cast<u16>(arrive_as(creature, room, state));
        }
        case RoK_GARDEN:
            if (!own || imp || !walk_first(creature, room)) return 0;
            return static_cast<u16>(arrive_as(creature, room, CrSt_ARRIVED_AT_GARDEN));
        case RoK_LAIR:
            if (!own || imp) return 0;
            // The slap turns and speed are reset before the sleep test, so this happens even if
            // the creature is then not sent.
            cctrl->slap_turns = 0;
            cctrl->move_speed = get_creature_speed(creature);
            if (!creature_can_go_to_sleep(creature)) return 0;
            // A creature with a valid lair in this very room needs no new one. Only its next state
            // is set; no walk is started here and target_room is not changed. Otherwise it walks
            // to the room like a newcomer.
            if (cctrl->lair_room == room->index && creature_has_valid_lair(creature)) {
                creature->continue_state = CrSt_GOING_TO_SLEEP;
                return 1;
            }
            if (!walk_first(creature, room)) return 0;
            return static_cast<u16>(arrive_as(creature, room, CrSt_SENT_TO_LAIR_ROOM));
        default: return 0;
    }
}
