// The creature state table: one row per state with its routines and properties, and
// the routines of the rows this module owns (neutral wandering, leaving lava, the
// tunneller's break-in check and the clean-up of states held away from home). The move
// states 14, 28 and 71 are the movement module's (game/navigation/move.h).
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/navigation/routes.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/combat.h"
#include "game/creatures/entrance.h"
#include "game/creatures/evil.h"
#include "game/creatures/food.h"
#include "game/creatures/good.h"
#include "game/creatures/group.h"
#include "game/creatures/lair.h"
#include "game/creatures/prison.h"
#include "game/creatures/research.h"
#include "game/creatures/room_jobs.h"
#include "game/creatures/scavenge.h"
#include "game/creatures/temple.h"
#include "game/creatures/torture.h"
#include "game/creatures/train.h"
#include "game/creatures/worker_states.h"
#include "game/creatures/workshop.h"
#include "game/fabric/room.h"
#include "game/fabric/event.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

// Event kind of a tunneller breaking into a dungeon, and its announcement.
constexpr s32 EVENT_BREACH = 4;
// An announcement number for announce_play, separate from the event kind above: the kind goes to
// event_create_or_refresh_near for whichever player was broken into, while this one is played only
// when that player is the local one. The two values are not interchangeable.
constexpr s32 ANNOUNCE_BREACH = 7;

// State 48: a walk to a random adjacent slab, then wandering again.
s16 process_neutral_wandering(Thing* creature) {
    // The move call both picks the slab and starts the walk, and a zero result means no walk was
    // started. Returning here, before the continue state is written, keeps this routine from
    // marking a walk that does not exist. The 0 passes the failure on to the caller.
    if (!creature_move_to_random_adjacent_slab(creature)) return 0;
    // The continue state is the one the creature goes on with when its walk is over. Naming this
    // same state closes the loop: row 48 starts a walk, the walk ends, and row 48 runs again and
    // picks another slab. Without the line the creature would carry on with whatever continue
    // state it had after the move call. It is set after the call, so a value the call may have
    // left there does not win.
    creature->continue_state = CrSt_NEUTRAL_WANDERING;
    // A walk is under way and will come back to this state. The two results keep apart a started
    // walk (1) and a failed one (0).
    return 1;
}

// State 143: led out of lava, the creature starts afresh.
s16 process_leaving_lava(Thing* creature) {
    // The routine names no follow-up state itself: the choice is left to creature_set_start_state,
    // so a change to how creatures begin also changes what they do after lava. Nothing from before
    // the lava is restored here, neither an earlier job nor a target. Row 143 has no clean-up
    // routine either, so leaving the state undoes nothing by itself.
    creature_set_start_state(creature);
    // The result is 0 although the state has just been set afresh; unlike the wandering routine
    // above, this one does not report through its result that something was started.
    return 0;
}

// State 28, on entering a slab: the tunneller breaks into every dungeon whose heart it
// can reach from a subtile that dungeon sees.
s16 tunneller_break_in_check(Thing* creature) {
    // The record of which dungeons this tunneller has already broken into lives in its control
    // block, not in the dungeons. It therefore lasts from one slab to the next, and each tunneller
    // has a record of its own. The pointer is not const because the loop writes that record.
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    // All four player numbers are tried and no success ends the loop, so a single step onto a new
    // slab can count as a break-in for several dungeons at once. The number also serves as the bit
    // position in broken_into: players 0 to 3 use the bits 1, 2, 4 and 8, which fit its eight
    // bits.
    for (s32 player = 0; player < 4; ++player) {
        const Player* p = player_get(u32(player));
        // A player slot counts only when it is in use and its kind is 1. The test stands before
        // the dungeon is looked at, so the heart and counters of other slots play no part.
        if (!(p->player_flags & PLF_IN_USE) || p->player_kind != 1) continue;
        const Dungeon* dungeon = dungeon_get(u32(player));
        // Two quick reasons to pass over a dungeon, tested before the route to its heart is asked
        // for. A heart number of 0 means there is no heart to reach, and a set bit means this
        // tunneller has already been counted here. With broken_into at 5 (binary 0101), player 2
        // gives 5 & 4 = 4 and is skipped, while player 1 gives 5 & 2 = 0 and is examined further.
        if (dungeon->heart_thing == 0 || (cctrl->broken_into & (1u << player))) continue;
        // The number is known to be non-zero at this point, so the lookup is for a heart the
        // dungeon actually names. Its position is the goal of the route test that follows.
        Thing* heart = thing_get(dungeon->heart_thing);
        // Both conditions must hold: a way to the heart, and a position the dungeon's player can
        // see. A tunneller with a clear way through unrevealed ground is not yet a break-in, nor
        // is one in plain view behind solid rock. Failing leaves the bit clear, so the same
        // dungeon is tried again on the next slab entered. The shift by 8 turns a fine coordinate
        // into a subtile: 2688 >> 8 is 10, the remaining 128 being the offset inside that subtile.
        if (!creature_can_navigate_to(creature, &heart->position, 0) ||
            !subtile_revealed_to(creature->position.x >> 8, creature->position.y >> 8, player))
            continue;
        // Setting the bit is what makes a break-in count once per tunneller and dungeon; without
        // it the counter, event and announcement would repeat on every further slab that passes
        // the tests. Nothing in this routine clears it again. The OR keeps the bits of other
        // players, so 1 with player 2 added becomes 5. The cast only narrows the promoted result
        // back to eight bits, and loses nothing because the highest bit used is 8.
        cctrl->broken_into = u8(cctrl->broken_into | (1u << player));
        // The same dungeon as before, fetched again through a pointer that may be written; the one
        // used for the tests is read-only.
        Dungeon* broken = dungeon_get(u32(player));
        // The dungeon's total over all tunnellers: two of them breaking into the same dungeon
        // raise it by two, since each carries its own bits, but one tunneller raises it by one
        // however long it stays. The sum is held in sixteen bits, so 65535 would be followed by 0.
        broken->times_broken_into = u16(broken->times_broken_into + 1);
        // The event belongs to the player broken into and lies where the tunneller stands, not at
        // the heart it can reach. The coordinates are passed in full, without the shift to
        // subtiles used by the visibility test above. The creature's index goes along, tying the
        // event to this tunneller.
        event_create_or_refresh_near(creature->position.x, creature->position.y, EVENT_BREACH, player,
                                     creature->index);
        // Only the sound depends on who is playing at this machine. The bit, the counter and the
        // event above are handled alike for each player broken into, so they must stay outside
        // this condition; moving them inside would make the state of the game differ with the
        // local player.
        if (player == my_player_number) announce_play(ANNOUNCE_BREACH, 0, 1);
    }
    // The result is 0 whether or not a dungeon was broken into, so a caller learns nothing about
    // break-ins from it. What happened can be read from the creature's broken_into bits and from
    // the dungeon's times_broken_into.
    return 0;
}

// States 40, 42 and 91: the creature is no longer held away from its owner's ground.
s16 cleanup_not_away(Thing* creature) {
    // The away-from-home mark is kept on the creature's control block, so this clean-up needs
    // neither the room nor the state that is being left. That is why the three rows naming it can
    // share one routine, although two of them lead to a room and the third follows a drop from the
    // hand.
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    // Only this one flag is cleared and the other control flags keep their values. Clearing it
    // when it is already clear changes nothing, so the routine does not have to check whether the
    // state had set it. The complement is computed as a wider integer, hence the cast back to
    // eight bits. The held states proper, 41 and 43, name clean-ups of their own, so a change here
    // does not reach them.
    cctrl->control_flags = u8(cctrl->control_flags & ~CCF_AWAY_FROM_HOME);
    // The clean-up has no way to fail and reports 1 each time.
    return 1;
}

} // namespace

// Indexed by the category field of a state's row, this gives the creature panel's column: 0 idle,
// 1 working, 2 fighting. Digging (state 4) has category 1 and lands in column 1, sleeping (26) has
// category 3 and lands in 0, and fighting a creature, a door or an object (categories 5, 11 and
// 12) all land in 2. Answering a call to arms, category 13, counts as working. Values must stay
// below CREATURE_PANEL_COLUMNS. A category added without an entry here would silently read as 0,
// idle.
const s32 state_category_groups[CREATURE_STATE_CATEGORIES] = {0, 1, 0, 0, 0, 2, 0, 0, 1, 0, 0, 2, 2, 1, 1};

// Fields: process, clean-up, slab entered, move check, {may interrupt: eating, lair or
// prison, sleep, fighting, pay, leave lock a, leave lock b, leaving, unconscious, angry,
// object fight, door fight, called, following}, category, lock a, lock b, party
// behaviour, no icon, icon, icon always, answers calls. A row whose routines belong to
// work still to come says so; until then nothing happens in it.
// clang-format off
const CreatureStateInfo creature_states[CREATURE_STATES_COUNT] = {
    // 0 no_state: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0},
    // 1 worker_seeking_job
    {process_worker_seeking_job, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 2 arrived_to_dig
    {process_arrived_to_dig, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 3 arrived_to_mine
    {process_arrived_to_dig, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 4 digging
    {process_digging, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 5 mining
    {process_digging, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 6 reserved_6: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 7 dropping_gold_in_treasury
    {process_dropping_gold_in_treasury, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 8 worker_choosing_next_job
    {process_worker_choosing_next_job, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 9 arrived_to_claim
    {process_arrived_to_claim, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 10 claiming_ground
    {process_claiming_ground, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 11 picking_up_trap_crate
    {process_picking_up_trap_crate, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 12 arming_trap
    {process_arming_trap, cleanup_drop_dragged, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 13 picking_up_workshop_crate
    {process_picking_up_workshop_crate, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 14 walking_to_position
    {walking_to_position_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 15 reserved_15: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 16 storing_crate_in_workshop
    {process_storing_crate_in_workshop, cleanup_drop_dragged, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 17 choosing_activity
    {process_choosing_activity, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 18 going_to_eat
    {process_going_to_eat, nullptr, nullptr, nullptr, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 4, 0, 0, 1, 0, 59, 1, 1},
    // 19 arrived_at_garden
    {process_arrived_at_garden, cleanup_leave_room_worker, nullptr, creature_in_target_room_check, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 4, 0, 0, 2, 0, 59, 1, 1},
    // 20 heading_for_lair
    {process_heading_for_lair, nullptr, nullptr, nullptr, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 58, 1, 1},
    // 21 choosing_lair
    {process_choosing_lair, nullptr, nullptr, nullptr, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 58, 1, 1},
    // 22 making_lair
    {process_making_lair, nullptr, nullptr, nullptr, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 58, 1, 1},
    // 23 going_to_sulk_in_lair
    {process_going_to_sulk_in_lair, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 55, 1, 1},
    // 24 arrived_to_sulk
    {process_arrived_to_sulk, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 55, 1, 1},
    // 25 going_to_sleep
    {process_going_to_sleep, nullptr, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 0, 0, 1, 0, 54, 1, 1},
    // 26 sleeping
    {process_sleeping, cleanup_sleeping, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 0, 0, 2, 0, 54, 1, 1},
    // 27 reserved_27: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 28 tunnelling_to_position
    {tunnelling_to_position_process, nullptr, tunneller_break_in_check, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 29 reserved_29: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 30 starting_research
    {process_starting_research, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 56, 1, 1},
    // 31 researching
    {process_researching, cleanup_leave_room_worker, nullptr, research_work_turn, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 2, 0, 56, 1, 1},
    // 32 starting_training
    {process_starting_training, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 57, 1, 1},
    // 33 training
    {process_training, cleanup_leave_room_worker, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 2, 0, 57, 1, 1},
    // 34 hero_seeking_objective
    {hero_seeking_objective_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 35 taking_gold_home
    {taking_gold_home_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 36 finding_gold_drop_spot
    {finding_gold_drop_spot_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 37 dropping_gold
    {dropping_gold_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 38 in_hand
    {nullptr, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, 0, 1, 1, 0, 0, 0, 0},
    // 39 answering_call_to_arms
    {process_answering_call_to_arms, nullptr, nullptr, nullptr, {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13, 0, 0, 1, 0, 62, 1, 0},
    // 40 starting_imprisonment
    {process_starting_imprisonment, cleanup_not_away, nullptr, creature_in_target_room_check, {1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 2, 1, 0, 0, 0, 66, 1, 0},
    // 41 imprisoned
    {process_imprisoned, cleanup_imprisoned, nullptr, prison_work_turn, {1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 2, 1, 0, 0, 0, 66, 1, 0},
    // 42 starting_torture
    {process_starting_torture, cleanup_not_away, nullptr, creature_in_target_room_check, {1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 2, 1, 0, 0, 0, 65, 1, 0},
    // 43 being_tortured
    {process_being_tortured, cleanup_torture, nullptr, torture_work_turn, {1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 2, 1, 0, 0, 0, 65, 1, 0},
    // 44 starting_manufacture
    {process_starting_manufacture, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 67, 1, 1},
    // 45 manufacturing
    {process_manufacturing, cleanup_leave_room_worker, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 2, 0, 67, 1, 1},
    // 46 starting_scavenging
    {process_starting_scavenging, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 69, 1, 1},
    // 47 scavenging
    {process_scavenging, cleanup_leave_room_worker, nullptr, scavenge_work_turn, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 2, 0, 69, 1, 1},
    // 48 neutral_wandering
    {process_neutral_wandering, nullptr, nullptr, check_neutral_near_heart, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 49 fighting
    {fighting_process, fighting_cleanup, nullptr, nullptr, {1, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1}, 5, 0, 0, 1, 1, 51, 1, 0},
    // 50 leaving_dungeon
    {process_leaving_dungeon, nullptr, nullptr, nullptr, {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 1, 1, 1, 0, 61, 1, 1},
    // 51 leaving_through_portal
    {process_leaving_through_portal, nullptr, nullptr, nullptr, {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 1, 1, 1, 0, 61, 1, 1},
    // 52 attending_audience
    {process_attending_audience, cleanup_attending_audience, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 53 starting_local_wander
    {process_starting_local_wander, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 54 local_wandering
    {process_local_wandering, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 55 reserved_55: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 56 reserved_56: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 57 reserved_57: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 0},
    // 58 reserved_58: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 59 picking_fight_with_fellows
    {process_picking_fight_with_fellows, nullptr, nullptr, check_picking_fight_with_fellows, {0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 1, 0, 61, 1, 1},
    // 60 reserved_60: reserved
    {nullptr, nullptr, nullptr, nullptr, {1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 61 sulking_in_lair
    {process_sulking_in_lair, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 55, 1, 1},
    // 62 reserved_62: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 63 reserved_63: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 64 arriving_at_barracks
    {arriving_at_barracks_process, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 63, 1, 1},
    // 65 in_barracks
    {in_barracks_process, cleanup_leave_room_worker, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 63, 1, 1},
    // 66 slapped
    {process_slapped, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, 0, 1, 0, 0, 0, 0, 1},
    // 67 unconscious
    {process_unconscious, cleanup_unconscious, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 9, 0, 0, 0, 1, 0, 0, 1},
    // 68 picking_up_prisoner
    {process_picking_up_prisoner, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 69 worker_idling
    {process_worker_idling, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 70 picking_up_gold
    {process_picking_up_gold, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 71 backing_to_position
    {backing_to_position_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 72 carrying_prisoner
    {process_carrying_prisoner, cleanup_put_down_prisoner, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 73 arrived_to_convert
    {process_arrived_to_convert, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 74 converting_ground
    {process_converting_ground, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 75 seeking_pay
    {process_seeking_pay, nullptr, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 7, 0, 0, 1, 0, 52, 1, 1},
    // 76 taking_pay
    {process_taking_pay, nullptr, nullptr, check_taking_pay, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 7, 0, 0, 1, 0, 52, 1, 1},
    // 77 hero_arriving
    {hero_arriving_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 1, 0, 0, 0, 1},
    // 78 fighting_object
    {fighting_object_process, fighting_object_cleanup, nullptr, nullptr, {1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1}, 12, 0, 0, 1, 0, 51, 1, 0},
    // 79 reserved_79: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 80 sent_to_lair_room
    {process_sent_to_lair_room, nullptr, nullptr, creature_in_target_room_check, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 2, 0, 0, 1, 0, 58, 1, 1},
    // 81 new_worker_landing
    {process_new_worker_landing, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 82 starting_prayer
    {process_starting_prayer, nullptr, nullptr, creature_in_target_room_check, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 68, 1, 1},
    // 83 praying
    {process_praying, cleanup_praying, nullptr, prayer_work_turn, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 2, 0, 68, 1, 1},
    // 84 reserved_84: reserved
    {nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 85 following_leader
    {following_leader_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 14, 0, 0, 0, 0, 0, 0, 0},
    // 86 fighting_door
    {fighting_door_process, fighting_door_cleanup, nullptr, nullptr, {1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1}, 11, 0, 0, 1, 0, 51, 1, 0},
    // 87 fleeing
    {fleeing_process, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1}, 0, 0, 0, 0, 0, 53, 1, 0},
    // 88 sinking_into_altar
    {process_sinking_into_altar, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 1, 0, 0, 0, 0, 0},
    // 89 arrived_to_sleep
    {process_arrived_to_sleep, nullptr, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 3, 0, 0, 2, 0, 54, 1, 1},
    // 90 dismissed_through_portal
    {process_dismissed_through_portal, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, 0, 0, 0, 0, 61, 1, 1},
    // 91 dropped_from_hand
    {process_dropped_from_hand, cleanup_not_away, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 92 being_sacrificed
    {process_being_sacrificed, cleanup_sacrifice, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 93 changing_sides
    {process_changing_sides, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 94 arrived_by_scavenging
    {process_arrived_by_scavenging, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 95 rising_from_altar
    {process_rising_from_altar, cleanup_sacrifice, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 96 dropping_from_ceiling
    {process_dropping_from_ceiling, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 97 arrived_to_reinforce
    {process_arrived_to_reinforce, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 98 reinforcing_wall
    {process_reinforcing_wall, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 99 answering_alarm
    {process_answering_alarm, nullptr, nullptr, nullptr, {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 62, 1, 0},
    // 100 picking_up_spellbook
    {process_picking_up_spellbook, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 101 storing_spellbook
    {process_storing_spellbook, cleanup_drop_dragged, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 102 picking_up_body
    {process_picking_up_body, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 6, 0, 0, 1, 0, 0, 0, 1},
    // 103 storing_body_in_graveyard
    {process_storing_body_in_graveyard, cleanup_drop_dragged, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 104 arriving_at_guard_post
    {arriving_at_guard_post_process, nullptr, nullptr, creature_in_target_room_check, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 50, 1, 0},
    // 105 guarding
    {guarding_process, cleanup_leave_room_worker, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0, 0, 2, 0, 50, 1, 0},
    // 106 eating
    {process_eating, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 1, 1, 0, 59, 1, 1},
    // 107 leaving_room
    {process_leaving_room, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 108 waiting_at_locked_door
    {process_waiting_at_locked_door, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 7, 0, 0, 1, 0, 0, 0, 1},
    // 109 starting_voluntary_torture
    {process_starting_voluntary_torture, nullptr, nullptr, creature_in_target_room_check, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 110 enjoying_torture
    {process_enjoying_torture, cleanup_torture, nullptr, torture_anger_turn, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 111 roaming_angrily
    {process_roaming_angrily, nullptr, nullptr, nullptr, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 55, 1, 1},
    // 112 seeking_gold_hoard
    {process_seeking_gold_hoard, nullptr, nullptr, check_anger_job_door, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 55, 1, 1},
    // 113 vandalising_room
    {process_vandalising_room, nullptr, nullptr, check_anger_job_door, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 55, 1, 1},
    // 114 stealing_gold
    {process_stealing_gold, nullptr, nullptr, check_anger_job_door, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 55, 1, 1},
    // 115 hunting_enemies
    {process_hunting_enemies, cleanup_hunting_enemies, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 116 call_to_arms_arrived
    {process_call_to_arms_arrived, nullptr, nullptr, nullptr, {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 13, 0, 0, 1, 0, 62, 1, 0},
    // 117 damaging_wall
    {process_damaging_wall, nullptr, nullptr, nullptr, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 0, 0, 1},
    // 118 seeking_wall_to_damage
    {process_seeking_wall_to_damage, nullptr, nullptr, check_seeking_wall_to_damage, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 55, 1, 1},
    // 119 gathering_deserters
    {process_gathering_deserters, nullptr, nullptr, check_gathering_deserters, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 1, 0, 55, 1, 1},
    // 120 becoming_chicken
    {process_becoming_chicken, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, 1, 1, 0, 0, 0, 0, 0},
    // 121 turning_back_from_chicken
    {process_turning_back_from_chicken, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, 1, 1, 0, 0, 0, 0, 0},
    // 122 possessed
    {nullptr, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 1, 1, 1, 0, 0, 0, 0, 1},
    // 123 wandering_aimlessly
    {process_wandering_aimlessly, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 124 reacting_to_enemy_body
    {process_reacting_to_enemy_body, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 1, 0, 0, 0, 1},
    // 125 standing_angry
    {process_standing_angry, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 1, 0, 55, 1, 1},
    // 126 moving_lair
    {process_moving_lair, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 0, 0, 1},
    // 127 celebrating
    {process_celebrating, nullptr, nullptr, nullptr, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 128 hero_entering_gate
    {hero_entering_gate_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 1, 0, 0, 0, 1},
    // 129 hero_in_gate
    {hero_in_gate_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 130 attacking_room
    {attacking_room_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 131 hero_seeking_gold_hoard
    {process_seeking_gold_hoard, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 132 attacking_room_b
    {attacking_room_process, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 133 chicken_wandering
    {process_chicken_wandering, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 134 chicken_walking
    {process_chicken_walking, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 0, 1, 1, 0, 0, 0, 0, 0},
    // 135 destroying_enemy_room
    {process_destroying_enemy_room, nullptr, nullptr, check_anger_job_door, {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 0, 0, 0, 51, 1, 0},
    // 136 attacking_prisoners
    {process_attacking_prisoners, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 0, 0, 0, 0, 0, 0, 1},
    // 137 exploring_dungeon
    {process_exploring_dungeon, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
    // 138 arrived_at_food
    {process_arrived_at_food, nullptr, nullptr, nullptr, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 4, 0, 0, 2, 0, 59, 1, 1},
    // 139 fleeing_lost_dungeon
    {process_fleeing_lost_dungeon, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1}, 2, 1, 1, 1, 0, 61, 1, 0},
    // 140 refusing_job
    {process_refusing_job, nullptr, nullptr, nullptr, {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 2, 0, 0, 1, 0, 0, 0, 1},
    // 141 doing_nothing
    {process_doing_nothing, nullptr, nullptr, nullptr, {1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 0, 1, 1, 0, 0, 0, 0, 1},
    // 142 being_scavenged
    {process_being_scavenged, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 0, 0, 0, 69, 1, 0},
    // 143 leaving_lava
    {process_leaving_lava, nullptr, nullptr, nullptr, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1}, 8, 1, 0, 0, 0, 0, 1, 0},
    // 144 arrived_at_heart
    {process_arrived_at_heart, nullptr, nullptr, nullptr, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 1},
};
// clang-format on
