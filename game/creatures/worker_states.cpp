// The worker states (see worker_states.h).
#include "game/creatures/worker_states.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/instance.h"
#include "game/creatures/worker_continue.h"
#include "game/creatures/worker_jobs.h"
#include "game/creatures/worker_take.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

namespace {

// One chance in this many, each turn without a job, that the worker plays about.
constexpr u32 WS_IDLE_CHANCE = 64;
// Loaded into state_timer when idling starts and counted down by process_worker_idling, one each
// turn.
constexpr u16 WS_IDLE_TURNS = 200;
// Added on each turn of idling and capped at the creature's maximum.
constexpr s32 WS_IDLE_HEALTH_REGAINED = 10;
// Announcements and events of the treasury and of converting an enemy room.
constexpr s32 WS_ANNOUNCE_ROOM_LOST = 15;
// This and the next two tell apart why gold cannot be stored: the treasuries are full, one has
// space but was not found from where the worker is, or there is none.
constexpr s32 WS_ANNOUNCE_TREASURY_FULL = 24;
constexpr s32 WS_ANNOUNCE_TREASURY_UNREACHABLE = 35;
constexpr s32 WS_ANNOUNCE_NO_TREASURY = 39;
constexpr s32 WS_ANNOUNCE_ROOM_LOST_DELAY = 400;
constexpr s32 WS_ANNOUNCE_TREASURY_DELAY = 1000;
constexpr s32 WS_EVENT_TREASURY_FULL = 11;
constexpr s32 WS_EVENT_ROOM_UNDER_ATTACK = 19;
constexpr s32 WS_EVENT_NO_TREASURY = 20;
// Samples of gold dropped on a hoard: 32, 33 or 34.
constexpr s32 WS_SAMPLE_GOLD_STORED = 32;
// Effect elements a conjured worker leaves as it falls, by owner (players 0 to 5).
constexpr s32 ws_landing_sparkles[6] = {54, 79, 80, 81, 82, 82};

// The result is used without a test throughout, so these functions must be given a creature that
// has a control record.
CreatureControl* ws_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The low byte is x and the high byte is y. A subtile is 256 units wide, so 128 leads to its
// middle: subtile (31, 61) gives (8064, 15744).
MapPosition ws_subtile_centre(u16 position) {
    return MapPosition{u16((position & 0xFF) * 256 + 128), u16((position >> 8) * 256 + 128), 0};
}

// The worker stands on the subtile its last walk went to.
bool ws_on_walk_target(const Thing* worker) {
    // The working states ask this every turn. A worker that has been moved off its spot must not
    // go on working from the wrong place.
    return thing_stl_x(worker) == worker_walk_target_x(worker) &&
           thing_stl_y(worker) == worker_walk_target_y(worker);
}

// The work is over: the blow is cut short and state 8 chooses what comes next.
s16 ws_stop(Thing* worker) {
    creature_clear_instance(worker);
    internal_set_creature_state(worker, CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 0;
}

// A new blow is started only when this holds. Starting one every turn would cut off the blow
// already running.
bool ws_no_instance(const Thing* worker) {
    return ws_control(worker)->instance_id == CrInst_NONE;
}

bool ws_local(s32 player) {
    return player == my_player_number;
}

// State 1, step 3: one chance in 64 of playing about for a while.
bool ws_maybe_idle(Thing* worker) {
    // 63 of 64 draws end here, and the caller goes on to wandering.
    if (game_random(WS_IDLE_CHANCE) != 0) return false;
    internal_set_creature_state(worker, CrSt_WORKER_IDLING);
    // process_worker_idling reads this when the time is up, and so sends the worker back to
    // looking for work.
    worker->continue_state = CrSt_WORKER_SEEKING_JOB;
    ws_control(worker)->state_timer = WS_IDLE_TURNS;
    return true;
}

// States 9 and 73: the slab under the worker still wants the work.
s16 ws_arrived_to_work(Thing* worker, bool claim) {
    const s32 sx = thing_stl_x(worker) / 3, sy = thing_stl_y(worker) / 3;
    const bool ok =
        claim ? worker_can_claim_slab(worker, sx, sy) != 0 : worker_can_convert_slab(worker, sx, sy) != 0;
    // The slab may have changed, or another worker may have begun on it, during the walk. The job
    // is therefore tested again before the work starts.
    internal_set_creature_state(worker, ok ? (claim ? CrSt_CLAIMING_GROUND : CrSt_CONVERTING_GROUND)
                                           : CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 1;
}

// The owner of an enemy room slab being converted hears of it.
void ws_room_attack_alarm(s32 sx, s32 sy) {
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    // Plain claimed ground raises no alarm. Only a slab that belongs to a room has an owner's room
    // to warn about.
    if (slab_kind_category(slab->kind) != SlC_ROOM || slab->room == 0) return;
    const Room* room = room_get(slab->room);
    event_create_or_refresh_near(room->centre_x * 256 + 128, room->centre_y * 256 + 128,
                                 WS_EVENT_ROOM_UNDER_ATTACK, room->owner, 0);
    // The event above is raised for whichever player owns the room, but the spoken warning is only
    // for the local one.
    if (ws_local(room->owner)) announce_play(WS_ANNOUNCE_ROOM_LOST, WS_ANNOUNCE_ROOM_LOST_DELAY, 1);
}

} // namespace

// Gives 1 only when the worker has set off. On 0 it still carries the gold, and the caller has to
// decide what becomes of it.
s32 worker_take_gold_to_treasury(Thing* worker) {
    if (worker->gold_carried <= 0) return 0;
    const s32 player = worker->owner;
    if (Room* room = find_nearest_room_with_spare_capacity(worker, player, RoK_TREASURE, 0, 1)) {
        // A room was found but the walk could not start. This gives 0 without any announcement.
        if (!creature_move_to_room_gold_space(worker, room)) return 0;
        worker->continue_state = CrSt_DROPPING_GOLD_IN_TREASURY;
        return 1;
    }
    const Dungeon* dungeon = dungeon_get(u32(player));
    if (dungeon->room_kind_first[RoK_TREASURE] != 0) {
        // This search does not start from the worker. If it finds space where the search above
        // found none, the trouble is the way there and not the capacity.
        if (find_room_with_spare_capacity(player, RoK_TREASURE, 1) != nullptr) {
            if (ws_local(player))
                announce_play(WS_ANNOUNCE_TREASURY_UNREACHABLE, WS_ANNOUNCE_TREASURY_DELAY, 1);
            return 0;
        }
        if (ws_local(player)) announce_play(WS_ANNOUNCE_TREASURY_FULL, WS_ANNOUNCE_TREASURY_DELAY, 1);
        event_create_or_refresh_near(0, 0, WS_EVENT_TREASURY_FULL, player, 0);
        return 0;
    }
    if (ws_local(player)) announce_play(WS_ANNOUNCE_NO_TREASURY, WS_ANNOUNCE_TREASURY_DELAY, 1);
    event_create_or_refresh_near(0, 0, WS_EVENT_NO_TREASURY, player, 0);
    return 0;
}

// Work of the same class comes first, then the job list, then a chance of playing about. Wandering
// to a neighbouring slab is the last resort, and the worker looks again on arrival.
s16 process_worker_seeking_job(Thing* creature) {
    if (worker_continue_job_class(creature)) return 1;
    if (worker_find_listed_job(creature)) return 1;
    if (ws_maybe_idle(creature)) return 1;
    if (creature_move_to_random_adjacent_slab(creature)) {
        creature->continue_state = CrSt_WORKER_SEEKING_JOB;
    } else if (creature->owner >= 0 && creature->owner < DUNGEONS_COUNT) {
        Dungeon* dungeon = dungeon_get(u32(creature->owner));
        // Counts one for each turn on which a worker has neither work nor a neighbouring slab to
        // walk to.
        dungeon->workers_stuck = dungeon->workers_stuck + 1;
    }
    return 1;
}

// The job list is not consulted here. Only work of the same or the following class is tried before
// the creature goes back to its start state.
s16 process_worker_choosing_next_job(Thing* creature) {
    if (worker_continue_job_class(creature)) return 1;
    creature_set_start_state(creature);
    return 0;
}

s16 process_arrived_to_dig(Thing* creature) {
    // One function serves both arrival states, so the kind of work is read before the state is
    // changed.
    const bool mine = creature->active_state == CrSt_ARRIVED_TO_MINE;
    const s32 x = thing_stl_x(creature), y = thing_stl_y(creature);
    // A digger and a miner take up the spot alike, so both states are looked for whichever kind of
    // work this worker has.
    if (!other_creature_on_subtile_in_state(creature, x, y, CrSt_DIGGING) &&
        !other_creature_on_subtile_in_state(creature, x, y, CrSt_MINING)) {
        internal_set_creature_state(creature, mine ? CrSt_MINING : CrSt_DIGGING);
        return 1;
    }
    s32 px = 0, py = 0;
    if (find_dig_standing_place(creature, ws_control(creature)->dig_target, &px, &py) &&
        creature_move_to_subtile(creature, px, py, 0)) {
        // The walk to another place beside the same target ends in this state again, so the new
        // spot gets the same test for a rival.
        creature->continue_state = mine ? CrSt_ARRIVED_TO_MINE : CrSt_ARRIVED_TO_DIG;
        return 1;
    }
    internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 1;
}

s16 process_digging(Thing* creature) {
    CreatureControl* cctrl = ws_control(creature);
    const Dungeon* dungeon = dungeon_get(u32(creature->owner));
    const u16 target = cctrl->dig_target;
    // The index is tested before the stack is read, so a worker without a valid task stops here.
    if (cctrl->dig_task_index >= DIG_STACK_SIZE) return ws_stop(creature);
    const DigStackEntry& task = dungeon->dig_stack[cctrl->dig_task_index];
    // The slot may have been given to another slab since the worker set off. The subtile shows
    // whether it is still the same task.
    if (task.subtile != target) return ws_stop(creature);
    if (!ws_on_walk_target(creature)) return ws_stop(creature);
    // At gems, surplus gold falls at the worker's feet. Once the pile there is full the digging
    // has to stop.
    if (slab_map_entry((target & 0xFF) / 3, (target >> 8) / 3)->kind == SlK_GEMS &&
        gold_pile_is_full_at(thing_stl_x(creature), thing_stl_y(creature)))
        return ws_stop(creature);
    const MapPosition centre = ws_subtile_centre(target);
    // Anything but 0 means that it is still turning. No blow is started until it faces the target.
    if (creature_turn_to_face_position(creature, &centre) != 0) return 1;
    if (task.kind == DIGTASK_NONE) return ws_stop(creature);
    const bool mine = task.kind == DIGTASK_MINE;
    if (ws_no_instance(creature)) instance_set_on_creature(creature, CrInst_DIG, nullptr, &centre);
    const s32 hold = creature_stats_of(creature).gold_hold;
    if (mine && creature->gold_carried > hold) {
        // A trip to the treasury is tried only after enough turns have passed since the last mark.
        // Until then the surplus is dropped and mining goes on.
        if (game.GameTurn - cctrl->gold_trip_turn > WORKER_GOLD_TRIP_TURNS) {
            if (worker_take_gold_to_treasury(creature)) return 1;
            // The mark is set after a failed try, so the search and its announcements are not
            // repeated on every turn.
            cctrl->gold_trip_turn = game.GameTurn;
        }
        // Only the part above the limit is dropped. With a hold of 250 and 310 carried, 60 fall to
        // the floor and 250 are kept.
        gold_pile_drop(creature->gold_carried - hold, &creature->position);
        creature->gold_carried = hold;
    }
    return 1;
}

s16 process_arrived_to_claim(Thing* creature) {
    return ws_arrived_to_work(creature, true);
}

s16 process_arrived_to_convert(Thing* creature) {
    return ws_arrived_to_work(creature, false);
}

s16 process_claiming_ground(Thing* creature) {
    const s32 sx = thing_stl_x(creature) / 3, sy = thing_stl_y(creature) / 3;
    // Tested on every turn and not only on arrival, so the work ends as soon as the slab stops
    // being claimable.
    if (!ws_on_walk_target(creature) || !worker_can_claim_slab(creature, sx, sy)) return ws_stop(creature);
    if (ws_no_instance(creature)) instance_set_on_creature(creature, CrInst_CLAIM_GROUND, nullptr);
    return 1;
}

// Conversion can take two stages. While the slab still belongs to another owner it is converted,
// and if it has become bare path the same worker goes on to claim it without a new walk.
s16 process_converting_ground(Thing* creature) {
    if (!ws_on_walk_target(creature)) return ws_stop(creature);
    const s32 sx = thing_stl_x(creature) / 3, sy = thing_stl_y(creature) / 3;
    if (worker_can_convert_slab(creature, sx, sy)) {
        if (ws_no_instance(creature)) {
            instance_set_on_creature(creature, CrInst_CONVERT_GROUND, nullptr);
            // The alarm goes with the start of a blow, so it is not raised on every turn in
            // between.
            ws_room_attack_alarm(sx, sy);
        }
        return 1;
    }
    if (worker_can_claim_slab(creature, sx, sy)) {
        // A blow of another kind still running is replaced at once. The test only keeps a claiming
        // blow from being restarted each turn.
        if (ws_control(creature)->instance_id != CrInst_CLAIM_GROUND)
            instance_set_on_creature(creature, CrInst_CLAIM_GROUND, nullptr);
        return 1;
    }
    return ws_stop(creature);
}

s16 process_arrived_to_reinforce(Thing* creature) {
    if (!other_creature_on_subtile_in_state(creature, thing_stl_x(creature), thing_stl_y(creature),
                                            CrSt_REINFORCING_WALL)) {
        internal_set_creature_state(creature, CrSt_REINFORCING_WALL);
        return 1;
    }
    // The spot is taken, so another place beside the same wall is tried. The arrival there comes
    // back to this function.
    if (!worker_go_to_reinforce_place(creature, ws_control(creature)->reinforce_target))
        internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 1;
}

s16 process_reinforcing_wall(Thing* creature) {
    if (!ws_on_walk_target(creature)) return ws_stop(creature);
    CreatureControl* cctrl = ws_control(creature);
    const u16 target = cctrl->reinforce_target;
    const s32 r = worker_can_reinforce_slab(creature, (target & 0xFF) / 3, (target >> 8) / 3);
    if (r == 1) {
        const MapPosition centre = ws_subtile_centre(target);
        // Turning comes first in the condition, so the worker keeps turning each turn even while a
        // blow is still running.
        if (creature_turn_to_face_position(creature, &centre) == 0 && ws_no_instance(creature))
            instance_set_on_creature(creature, CrInst_REINFORCE_WALL, nullptr, &centre);
        return 1;
    }
    if (r < 0) {
        // The player tagged the wall for digging meanwhile: the reinforcer digs instead.
        cctrl->job_class = WORKER_CLASS_DIGGING;
        const s32 sx = thing_stl_x(creature) / 3, sy = thing_stl_y(creature) / 3;
        // The slab underfoot becomes the last one dug. Going on with the digging class then looks
        // for tagged slabs beside it.
        cctrl->dig_target = u16((3 * sx + 1) + 256 * (3 * sy + 1));
    }
    // This also covers the tagged wall: the next state goes by the job class, which has just been
    // set to digging.
    return ws_stop(creature);
}

// Takes no more than still fits. With a hold of 250 and 200 carried it asks for 50, and a full
// worker leaves the gold where it is.
s16 process_picking_up_gold(Thing* creature) {
    const s32 room = creature_stats_of(creature).gold_hold - creature->gold_carried;
    if (room > 0)
        creature->gold_carried += take_gold_from_subtile(thing_stl_x(creature), thing_stl_y(creature), room);
    internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 0;
}

s16 process_dropping_gold_in_treasury(Thing* creature) {
    if (creature->gold_carried <= 0) {
        creature_set_start_state(creature);
        return 0;
    }
    Room* room = get_room_thing_is_in(creature);
    // The room may have been lost or sold during the walk, so it must still be a treasury of the
    // worker's own player.
    if (room == nullptr || room->kind != RoK_TREASURE || room->owner != creature->owner) {
        internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
        return 0;
    }
    // A hoard is looked for and made at the centre of the slab, wherever on the slab the worker
    // stands. Subtile 32 is in slab 10, whose centre is 31.
    const s32 cx = 3 * (thing_stl_x(creature) / 3) + 1, cy = 3 * (thing_stl_y(creature) / 3) + 1;
    if (Thing* hoard = gold_hoard_find_at(cx, cy)) {
        // Only what the hoard accepted is taken off the load. The rest stays with the worker for
        // the next slab.
        creature->gold_carried -= gold_hoard_add(hoard, room, creature->gold_carried);
    } else {
        const MapPosition pos{u16(cx * 256 + 128), u16(cy * 256 + 128), creature->position.z};
        Thing* made = gold_hoard_create(room, &pos, creature->gold_carried);
        // Without a hoard nothing is taken off, so the worker keeps all its gold.
        if (made == nullptr) {
            internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
            return 0;
        }
        creature->gold_carried -= s32(made->gold_amount);
    }
    // The sample is picked with local_random, so the choice of a sound does not use up a draw of
    // game_random.
    sound_on_thing(creature, WS_SAMPLE_GOLD_STORED + s32(local_random(3)), 100, 0, 3, 0, 2, 256);
    // What is left over goes to another slab of the same room while it has capacity, and this
    // state runs again on arrival.
    if (creature->gold_carried > 0 && room->used_capacity < room->total_capacity &&
        creature_move_to_room_gold_space(creature, room)) {
        creature->continue_state = CrSt_DROPPING_GOLD_IN_TREASURY;
        return 1;
    }
    internal_set_creature_state(creature, CrSt_WORKER_CHOOSING_NEXT_JOB);
    return 1;
}

s16 process_worker_idling(Thing* creature) {
    CreatureControl* cctrl = ws_control(creature);
    // Both must hold: the time is up and the last animation has finished. The state may therefore
    // last a little longer than the timer.
    if (cctrl->state_timer == 0 && ws_no_instance(creature)) {
        const u8 next = creature->continue_state != CrSt_NO_STATE ? creature->continue_state
                                                                  : u8(CrSt_WORKER_SEEKING_JOB);
        internal_set_creature_state(creature, next);
        return 1;
    }
    // The timer is unsigned, so taking one from 0 would wrap round to a very long wait.
    if (cctrl->state_timer > 0) cctrl->state_timer = u16(cctrl->state_timer - 1);
    // No animation is started on the turn the timer reaches 0. Of eight draws, seven pick the
    // first animation and one the second.
    if (cctrl->state_timer > 0 && ws_no_instance(creature))
        instance_set_on_creature(creature, game_random(8) != 0 ? CrInst_ANIMATE_6 : CrInst_ANIMATE_5,
                                 nullptr);
    if (creature->health < cctrl->max_health) {
        const s32 health = creature->health + WS_IDLE_HEALTH_REGAINED;
        // The sum is made in a wider type and capped before it is stored. At 95 of 100, adding 10
        // gives 105, which is stored as 100.
        creature->health = s16(health < cctrl->max_health ? health : cctrl->max_health);
    }
    return 1;
}

// While it falls the worker spins and sheds an effect element every second turn. Once it touches
// the floor it looks for work close by.
s16 process_new_worker_landing(Thing* creature) {
    if (!thing_touching_floor(creature)) {
        const u32 age = game.GameTurn - creature->creation_turn;
        if (age % 2 == 0) {
            // Owners outside 0 to 5 use the last entry, so the table is never read past its end.
            const s32 owner = creature->owner >= 0 && creature->owner < 6 ? creature->owner : 5;
            thing_new_effect_element(&creature->position, ws_landing_sparkles[owner], creature->owner);
            const u32 rate = game.creature_stats[CREATURE_MODEL_IMP].turn_rate;
            // The angle grows with age, and the mask keeps it within one turn of 2048 steps. At a
            // rate of 100, age 22 gives 2200, which becomes 152.
            creature_turn_to_face_angle(creature, s32((age * rate) & 2047));
        }
        return 0;
    }
    // Only the slabs about it are tried here. If they offer nothing, the start state takes over.
    if (!worker_find_job_nearby(creature)) creature_set_start_state(creature);
    return 1;
}
