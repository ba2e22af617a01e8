// Worker job continuation and the nearby search (see worker_continue.h).
#include "game/creatures/worker_continue.h"
#include "game/creatures/worker_internal.h"

#include <cstdlib>

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/creatures/train.h"
#include "game/creatures/worker_jobs.h"
#include "game/creatures/worker_take.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

namespace {

using namespace worker_detail;

constexpr const char* CONTINUE_MODULE = "creature";
// The nearby search looks at things less than this far (map units, chessboard).
constexpr s32 NEARBY_LIMIT = 768;
// The continuation searches over the dig stack and the job list take tasks closer than
// these (subtiles, chessboard).
constexpr s32 NEAREST_DIG_BOUND = 24;
constexpr s32 NEAREST_JOB_BOUND = 28;

// The ring of a slab clockwise from the side neighbour above: side, corner, side, ...
constexpr s32 cont_ring_x[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr s32 cont_ring_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// By the worker's place in its slab, (y mod 3) x 3 + (x mod 3): the direction along the wall
// in which reinforcing goes on, and the nearest side of its own slab.
constexpr s32 cont_along_wall[9] = {0, 1, 1, 0, 1, 2, 3, 3, 2};
// Sides count clockwise from 0 above to 3 on the left, and the direction along the wall is the
// nearest side plus one, modulo 4. At place 1, the top middle, the nearest side is 0 and the wall
// is followed toward 1, the right. The centre, place 4, counts as lying at the top.
constexpr s32 cont_nearest_side[9] = {3, 0, 0, 3, 0, 1, 2, 2, 1};

CreatureControl* cont_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Packs the slab's centre subtile with x in the low byte and y in the high byte. Slab (10, 4)
// gives 31 + 256 x 13 = 3359; its two bytes, 31 and 13, divided by 3 give back 10 and 4. The
// lowest result is 257, for slab (0, 0), so a centre cannot be mistaken for the 0 that means no
// reinforce target.
u16 cont_slab_centre(s32 sx, s32 sy) {
    return u16((3 * sx + 1) + 256 * (3 * sy + 1));
}

// The continue state is written only once the move is accepted, so after a refusal this function
// leaves it as it was and the caller can try its next candidate.
bool cont_walk_to(Thing* worker, s32 x, s32 y, s32 continue_state) {
    if (!creature_move_to_subtile(worker, x, y, 0)) return false;
    worker->continue_state = u8(continue_state);
    return true;
}

bool cont_walk_to_thing(Thing* worker, const Thing* thing, s32 continue_state) {
    if (!creature_move_to_position(worker, &thing->position, 0)) return false;
    worker->continue_state = u8(continue_state);
    return true;
}

// Positions hold 256 units to a subtile, so the limit of 768 is three subtiles, the width of one
// slab. A thing at exactly 768 is already too far.
bool cont_within_limit(const Thing* worker, const Thing* thing) {
    return get_chessboard_distance(&worker->position, &thing->position) < NEARBY_LIMIT;
}

bool cont_local_player(s32 player) {
    return player == my_player_number;
}

// The announcement of a room kind missing with space, under the nearby search's rule.
void cont_announce_missing(const Dungeon* dungeon, s32 player, s32 kind, bool any_with_space,
                           s32 announcement) {
    // When some room of the kind still has space, the search failed for this worker alone, and
    // nothing is announced.
    if (dungeon->room_available[kind] && cont_local_player(player) && !any_with_space)
        announce_play(announcement, kRoomAnnounceDelay, 1);
}

// ---- Digging on ---------------------------------------------------------------------------

// The slab's live task sends the worker to dig or mine it from its standing place.
bool cont_dig_slab(Thing* worker, s32 sx, s32 sy) {
    if (!slab_is_on_map(sx, sy)) return false;
    const u16 centre = cont_slab_centre(sx, sy);
    const s32 task = dig_stack_find_live(worker->owner, centre);
    if (task < 0) return false;
    s32 x = 0, y = 0;
    if (!find_dig_standing_place(worker, centre, &x, &y) || !creature_move_to_subtile(worker, x, y, 0))
        return false;
    // The control block is written only after the walk is accepted, so a refused slab leaves
    // dig_target on the last one, around which worker_dig_next_to_last searches.
    CreatureControl* cctrl = cont_control(worker);
    cctrl->dig_task_index = u16(task);
    cctrl->dig_target = centre;
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    worker->continue_state =
        dungeon->dig_stack[task].kind == DIGTASK_MINE ? CrSt_ARRIVED_TO_MINE : CrSt_ARRIVED_TO_DIG;
    return true;
}

// The four slabs beside (sx, sy), clockwise from a random side.
bool cont_dig_beside(Thing* worker, s32 sx, s32 sy) {
    const s32 first = s32(game_random(4));
    for (s32 i = 0; i < 4; ++i) {
        const s32 d = (first + i) % 4;
        if (cont_dig_slab(worker, sx + kDirX[d], sy + kDirY[d])) return true;
    }
    return false;
}

// ---- Claiming and converting --------------------------------------------------------------

enum class ClaimWork { claim, convert };

bool cont_slab_qualifies(Thing* worker, ClaimWork work, s32 sx, s32 sy) {
    return work == ClaimWork::claim ? worker_can_claim_slab(worker, sx, sy) != 0
                                    : worker_can_convert_slab(worker, sx, sy) != 0;
}

s32 cont_claim_state(ClaimWork work) {
    return work == ClaimWork::claim ? CrSt_ARRIVED_TO_CLAIM : CrSt_ARRIVED_TO_CONVERT;
}

// A worker of the dungeon arriving to convert (state 73, or a walk on to it) has the centre
// subtile as walk target and is not much farther from it than this worker.
bool cont_converter_target_taken(Thing* worker, s32 x, s32 y) {
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    for (u16 n = dungeon->worker_list; n != 0;) {
        const Thing* v = thing_get(n);
        const CreatureControl* vc = cont_control(v);
        // Advanced before the tests below, because the loop header has no step and a continue
        // would otherwise stay on the same worker. The list walks further down do the same.
        n = vc->next_creature;
        if (v == worker || (v->in_use_flags & TF_IN_HAND) || (v->motion_flags & TMF_OFF_MAP)) continue;
        const bool converting =
            v->active_state == CrSt_ARRIVED_TO_CONVERT ||
            (v->active_state == CrSt_WALKING_TO_POSITION && v->continue_state == CrSt_ARRIVED_TO_CONVERT);
        if (!converting || worker_walk_target_x(v) != x || worker_walk_target_y(v) != y) continue;
        const s32 dv = get_chessboard_distance_xy(v->position.x, v->position.y, x * 256, y * 256);
        const s32 dw = get_chessboard_distance_xy(worker->position.x, worker->position.y, x * 256, y * 256);
        // The other worker loses the target only if this one is closer by more than the margin.
        // With the other at 1000 and this one at 200 the lead is 800, so the target counts as free
        // if the margin is below 800.
        if (dw < dv && dv - dw > kTakeOverMargin) continue;
        return true;
    }
    return false;
}

// The worker's own slab, or the slab beyond one of its doors: the plain tests and a walk.
bool cont_claim_at(Thing* worker, ClaimWork work, s32 sx, s32 sy) {
    if (!slab_is_on_map(sx, sy) || !cont_slab_qualifies(worker, work, sx, sy)) return false;
    const s32 x = 3 * sx + 1, y = 3 * sy + 1;
    if (worker_target_taken(worker, x, y)) return false;
    return cont_walk_to(worker, x, y, cont_claim_state(work));
}

// Tries the eight slabs around the worker's own. Even ring indices are the side neighbours, so
// doubling the random number starts on a side and not on a corner: 3 gives first = 6 and the order
// 6, 7, 0, 1 and so on to 5. A slab that fails a test or refuses the walk passes the search on to
// the next.
bool cont_ring_search(Thing* worker, ClaimWork work) {
    const s32 sx = thing_stl_x(worker) / 3, sy = thing_stl_y(worker) / 3;
    const s32 first = 2 * s32(game_random(4));
    for (s32 i = 0; i < 8; ++i) {
        const s32 k = (first + i) % 8;
        const s32 nx = sx + cont_ring_x[k], ny = sy + cont_ring_y[k];
        if (!slab_is_on_map(nx, ny) || !cont_slab_qualifies(worker, work, nx, ny)) continue;
        const s32 x = 3 * nx + 1, y = 3 * ny + 1;
        const bool taken = work == ClaimWork::claim ? worker_target_taken(worker, x, y) != 0
                                                    : cont_converter_target_taken(worker, x, y);
        if (taken) continue;
        if (cont_walk_to(worker, x, y, cont_claim_state(work))) return true;
    }
    return false;
}

bool cont_door_of(s32 player, s32 sx, s32 sy) {
    if (!slab_is_on_map(sx, sy)) return false;
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    return (slab->owner & 7) == player && (slab_kind_raised_flags(slab->kind) & MAPFL_DOOR) != 0;
}

// Widens the search in steps: the worker's own slab, the ring, and on request the slabs behind the
// player's doors. For a worker on slab (10, 10), a door at (11, 10) leads to the slab at (12, 10),
// which the ring does not reach. cont_claim_at checks that the farther slab is on the map.
bool cont_claim_nearby(Thing* worker, ClaimWork work, bool beyond_doors) {
    const s32 sx = thing_stl_x(worker) / 3, sy = thing_stl_y(worker) / 3;
    if (cont_claim_at(worker, work, sx, sy)) return true;
    if (cont_ring_search(worker, work)) return true;
    if (!beyond_doors) return false;
    for (s32 d = 0; d < 4; ++d) {
        if (!cont_door_of(worker->owner, sx + kDirX[d], sy + kDirY[d])) continue;
        if (cont_claim_at(worker, work, sx + 2 * kDirX[d], sy + 2 * kDirY[d])) return true;
    }
    return false;
}

// ---- Reinforcing on ------------------------------------------------------------------------

s32 cont_place_in_slab(const Thing* worker) {
    // Numbers the nine subtiles of a slab row by row. Subtile (31, 14) has the remainders 1 and 2,
    // giving 2 x 3 + 1 = 7, the bottom middle.
    return (thing_stl_y(worker) % 3) * 3 + thing_stl_x(worker) % 3;
}

// A reinforceable slab to which the worker can go becomes its target.
bool cont_reinforce_slab(Thing* worker, s32 sx, s32 sy) {
    if (!slab_is_on_map(sx, sy) || worker_can_reinforce_slab(worker, sx, sy) != 1) return false;
    const u16 centre = cont_slab_centre(sx, sy);
    if (!worker_go_to_reinforce_place(worker, centre)) return false;
    CreatureControl* cctrl = cont_control(worker);
    cctrl->reinforce_step = 0;
    cctrl->reinforce_target = centre;
    return true;
}

// ---- The nearby collectors -----------------------------------------------------------------

bool cont_carry_prisoner_nearby(Thing* worker, Dungeon* dungeon) {
    const s32 player = worker->owner;
    // A player without a prison ends the search silently; the announcement below is for one who
    // has prisons but none with space. The body and spellbook searches follow the same pattern.
    if (dungeon->room_kind_first[RoK_PRISON] == 0) return false;
    if (find_nearest_room_with_spare_capacity(worker, player, RoK_PRISON, 0, 1) == nullptr) {
        cont_announce_missing(dungeon, player, RoK_PRISON,
                              find_room_with_spare_capacity(player, RoK_PRISON, 1) != nullptr,
                              kAnnounceNoPrison);
        return false;
    }
    const ThingList* creatures = thing_class_list_for(TCls_Creature);
    for (s32 n = creatures ? creatures->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (t->owner == player || t->active_state != CrSt_UNCONSCIOUS || (t->motion_flags & TMF_TAKEN))
            continue;
        if (!cont_within_limit(worker, t) || worker_target_taken(worker, thing_stl_x(t), thing_stl_y(t)))
            continue;
        // The walk is the last test: a refusal moves on to the next creature, and job_prisoner is
        // stored only for a walk that has begun.
        if (!cont_walk_to_thing(worker, t, CrSt_PICKING_UP_PRISONER)) continue;
        cont_control(worker)->job_prisoner = t->index;
        return true;
    }
    return false;
}

bool cont_carry_body_nearby(Thing* worker, Dungeon* dungeon) {
    const s32 player = worker->owner;
    if (dungeon->room_kind_first[RoK_GRAVEYARD] == 0) return false;
    if (find_nearest_room_with_spare_capacity(worker, player, RoK_GRAVEYARD, 0, 1) == nullptr) {
        cont_announce_missing(dungeon, player, RoK_GRAVEYARD,
                              find_room_with_spare_capacity(player, RoK_GRAVEYARD, 1) != nullptr,
                              kAnnounceNoGraveyard);
        return false;
    }
    const ThingList* bodies = thing_class_list_for(TCls_DeadCreature);
    for (s32 n = bodies ? bodies->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        // The lookup returns one body for the subtile, so where several lie together just that one
        // is considered.
        if (find_free_body_at(thing_stl_x(t), thing_stl_y(t)) != t) continue;
        if (!cont_within_limit(worker, t) || worker_target_taken(worker, thing_stl_x(t), thing_stl_y(t)))
            continue;
        if (!cont_walk_to_thing(worker, t, CrSt_PICKING_UP_BODY)) continue;
        cont_control(worker)->job_thing = t->index;
        return true;
    }
    return false;
}

bool cont_on_player_slab(const Thing* thing, s32 player) {
    return (slab_map_entry(thing_stl_x(thing) / 3, thing_stl_y(thing) / 3)->owner & 7) == player;
}

bool cont_carry_spellbook_nearby(Thing* worker, Dungeon* dungeon) {
    const s32 player = worker->owner;
    if (dungeon->room_kind_first[RoK_RESEARCH] == 0) return false;
    if (find_nearest_room_with_spare_storage(worker, player, RoK_RESEARCH, 0) == nullptr) {
        cont_announce_missing(dungeon, player, RoK_RESEARCH,
                              find_room_with_spare_storage(player, RoK_RESEARCH) != nullptr,
                              kAnnounceNoLibrary);
        return false;
    }
    const ThingList* objects = thing_class_list_for(TCls_Object);
    for (s32 n = objects ? objects->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (!(object_is_spellbook(t) || object_is_special_box(t)) || t->owner == player ||
            (t->in_use_flags & TF_CARRIED) || !cont_on_player_slab(t, player))
            continue;
        if (!cont_within_limit(worker, t) || worker_target_taken(worker, thing_stl_x(t), thing_stl_y(t)))
            continue;
        if (!cont_walk_to_thing(worker, t, CrSt_PICKING_UP_SPELLBOOK)) continue;
        event_create_or_refresh_near(t->position.x, t->position.y,
                                     object_is_special_box(t) ? kEventSpecialBox : kEventSpellbook,
                                     player, t->index);
        cont_control(worker)->job_thing = t->index;
        return true;
    }
    return false;
}

bool cont_in_workshop(const Thing* thing) {
    const Room* room = get_room_thing_is_in(thing);
    return room != nullptr && room->kind == RoK_WORKSHOP;
}

bool cont_carry_crate_nearby(Thing* worker, Dungeon* dungeon) {
    const s32 player = worker->owner;
    if (dungeon->room_kind_first[RoK_WORKSHOP] == 0) return false;
    const ThingList* objects = thing_class_list_for(TCls_Object);
    for (s32 n = objects ? objects->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (!object_is_workshop_box(t) || (t->in_use_flags & TF_CARRIED) || !cont_on_player_slab(t, player) ||
            cont_in_workshop(t) || !cont_within_limit(worker, t))
            continue;
        // A trap crate goes to an empty trap in preference to a workshop, and needs no storage
        // space for that. While such a trap is found the crate is not offered to the workshop,
        // even if the walk to it is refused; without one it falls through to the storage test.
        if (object_is_trap_box(t)) {
            if (Thing* trap = find_empty_trap(worker, workshop_box_kind_of_model[t->model])) {
                if (cont_walk_to_thing(worker, t, CrSt_PICKING_UP_TRAP_CRATE)) {
                    cont_control(worker)->job_thing = t->index;
                    cont_control(worker)->job_trap = trap->index;
                    return true;
                }
                continue;
            }
        }
        // Tested for each crate and not once up front, since full workshops must not keep a later
        // trap crate from an empty trap. For the same reason a failure continues with the next
        // crate instead of returning.
        if (find_nearest_room_with_spare_storage(worker, player, RoK_WORKSHOP, 0) == nullptr) {
            cont_announce_missing(dungeon, player, RoK_WORKSHOP,
                                  find_room_with_spare_storage(player, RoK_WORKSHOP) != nullptr,
                                  kAnnounceNoWorkshop);
            continue;
        }
        if (crate_taken_by_other_worker(worker, t) ||
            !cont_walk_to_thing(worker, t, CrSt_PICKING_UP_WORKSHOP_CRATE))
            continue;
        event_create_or_refresh_near(t->position.x, t->position.y,
                                     object_is_trap_box(t) ? kEventTrapCrate : kEventDoorCrate,
                                     player, t->index);
        cont_control(worker)->job_thing = t->index;
        return true;
    }
    return false;
}

// A crate of the trap's model lying free on the player's ground, sent for.
bool cont_fetch_crate_for(Thing* worker, Thing* trap, bool in_room_only, const Room* room) {
    const s32 player = worker->owner;
    const ThingList* objects = thing_class_list_for(TCls_Object);
    for (s32 n = objects ? objects->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (!object_is_trap_box(t) || workshop_box_kind_of_model[t->model] != trap->model ||
            (t->in_use_flags & TF_CARRIED))
            continue;
        // Distance is not limited here: cont_arm_trap_nearby needs the trap to be close, but its
        // crate may lie anywhere on the player's ground.
        if (in_room_only ? get_room_thing_is_in(t) != room : !cont_on_player_slab(t, player)) continue;
        if (crate_taken_by_other_worker(worker, t) ||
            !cont_walk_to_thing(worker, t, CrSt_PICKING_UP_TRAP_CRATE))
            continue;
        cont_control(worker)->job_thing = t->index;
        cont_control(worker)->job_trap = trap->index;
        return true;
    }
    return false;
}

bool cont_arm_trap_nearby(Thing* worker) {
    const ThingList* traps = thing_class_list_for(TCls_Trap);
    for (s32 n = traps ? traps->first : 0; n != 0;) {
        Thing* trap = thing_get(u32(n));
        n = trap->next_of_class;
        if (trap->owner != worker->owner || trap->trap_shots != 0 || !cont_within_limit(worker, trap))
            continue;
        if (trap_taken_by_other_worker(worker, trap)) continue;
        if (cont_fetch_crate_for(worker, trap, false, nullptr)) return true;
    }
    return false;
}

bool cont_pick_up_gold_nearby(Thing* worker) {
    const s32 player = worker->owner;
    const s32 hold = game.creature_stats[worker->model % CREATURE_KINDS_COUNT].gold_hold;
    if (worker->gold_carried >= hold) return false;
    const ThingList* objects = thing_class_list_for(TCls_Object);
    for (s32 n = objects ? objects->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (!object_is_loose_gold(t) || (t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP))
            continue;
        const s32 x = thing_stl_x(t), y = thing_stl_y(t);
        const s32 owner = slab_map_entry(x / 3, y / 3)->owner & 7;
        // The ground must be revealed to the player and belong to them or to the neutral player,
        // so gold on a rival's slabs is left alone.
        if (!subtile_revealed_to(x, y, player) ||
            (owner != player && owner != s32(game.neutral_player_number)))
            continue;
        if (!cont_within_limit(worker, t) || worker_target_taken(worker, x, y)) continue;
        if (cont_walk_to_thing(worker, t, CrSt_PICKING_UP_GOLD)) return true;
    }
    return false;
}

bool cont_arm_trap_from_workshop(Thing* worker) {
    const Room* room = get_room_thing_is_in(worker);
    // The worker must already stand in a workshop of its own player. Crates are then taken from
    // that one room, without the distance limit of the nearby searches.
    if (room == nullptr || room->kind != RoK_WORKSHOP || room->owner != worker->owner) return false;
    const ThingList* objects = thing_class_list_for(TCls_Object);
    for (s32 n = objects ? objects->first : 0; n != 0;) {
        Thing* t = thing_get(u32(n));
        n = t->next_of_class;
        if (!object_is_trap_box(t) || (t->in_use_flags & TF_CARRIED) || get_room_thing_is_in(t) != room)
            continue;
        Thing* trap = find_empty_trap(worker, workshop_box_kind_of_model[t->model]);
        if (trap == nullptr || crate_taken_by_other_worker(worker, t)) continue;
        if (!cont_walk_to_thing(worker, t, CrSt_PICKING_UP_TRAP_CRATE)) continue;
        cont_control(worker)->job_thing = t->index;
        cont_control(worker)->job_trap = trap->index;
        return true;
    }
    return false;
}

// ---- Training ------------------------------------------------------------------------------

s32 cont_continue_training(Thing* worker) {
    CreatureControl* cctrl = cont_control(worker);
    const s32 player = worker->owner;
    const Dungeon* dungeon = dungeon_get(u32(player));
    const s32 cost = game.creature_stats[worker->model % CREATURE_KINDS_COUNT].training_cost;
    // The gold is only compared here, not deducted; a total equal to the cost is enough.
    if (creature_can_be_trained(worker) && dungeon->gold_total >= cost) {
        Room* room = find_nearest_room_with_spare_capacity(worker, player, RoK_TRAINING, 0, 1);
        if (room != nullptr && creature_move_to_room(worker, room, 0)) {
            worker->continue_state = CrSt_STARTING_TRAINING;
            cctrl->target_room = room->index;
            return 1;
        }
        // Silent when a room was found but the walk failed, or when some training room still has
        // space: the message means that no training room of the player has any.
        if (room == nullptr && cont_local_player(player) &&
            find_room_with_spare_capacity(player, RoK_TRAINING, 1) == nullptr)
            announce_play(kAnnounceNoTraining, 0, 1);
    }
    cctrl->job_class = WORKER_CLASS_NONE;
    return 0;
}

s32 cont_set_class(Thing* worker, u8 job_class) {
    cont_control(worker)->job_class = job_class;
    return 1;
}

// Class 2 and what follows on from digging: claiming and converting about the worker, then
// the nearest claim job of the list, then (not after digging) the nearest dig task.
s32 cont_continue_claiming(Thing* worker, bool from_digging) {
    if (worker_convert_nearby(worker, 0) || worker_claim_nearby(worker, 0))
        return cont_set_class(worker, WORKER_CLASS_CLAIMING);
    // The list has to be rebuilt before worker_take_nearest_claim_job reads it. That is done only
    // when the slabs around the worker gave nothing.
    rebuild_imp_job_list(worker);
    if (worker_take_nearest_claim_job(worker)) return cont_set_class(worker, WORKER_CLASS_CLAIMING);
    // After digging, worker_continue_job_class has already searched the dig stack, so the flag
    // avoids repeating that search.
    if (!from_digging && worker_take_nearest_dig_task(worker))
        return cont_set_class(worker, WORKER_CLASS_DIGGING);
    cont_control(worker)->job_class = WORKER_CLASS_NONE;
    return 0;
}

// Stores the class it is given, so the two reinforcing classes share this path and each stays what
// it is on success. The job list is read as it stands: worker_continue_job_class rebuilds it
// beforehand for WORKER_CLASS_REINFORCING but not for the nearby class.
s32 cont_continue_reinforcing(Thing* worker, u8 job_class) {
    if (worker_reinforce_near_last(worker) || worker_take_nearest_reinforce_job(worker))
        return cont_set_class(worker, job_class);
    cont_control(worker)->job_class = WORKER_CLASS_NONE;
    return 0;
}

} // namespace

// Only starts the walk: dig_target and dig_task_index are not touched here. Returns 0 when no
// standing place is found or the walk is refused.
s32 worker_go_to_dig_place(Thing* worker, u16 position) {
    s32 x = 0, y = 0;
    if (!find_dig_standing_place(worker, position, &x, &y)) return 0;
    return cont_walk_to(worker, x, y, CrSt_ARRIVED_TO_DIG) ? 1 : 0;
}

// Leaves reinforce_target and reinforce_step alone, because worker_reinforce_near_last also uses
// it to return to the present target. For a new wall cont_reinforce_slab sets both afterwards.
s32 worker_go_to_reinforce_place(Thing* worker, u16 position) {
    s32 x = 0, y = 0;
    if (!find_reinforce_standing_place(worker, position, &x, &y)) return 0;
    return cont_walk_to(worker, x, y, CrSt_ARRIVED_TO_REINFORCE) ? 1 : 0;
}

s32 worker_dig_next_to_last(Thing* worker) {
    const u16 target = cont_control(worker)->dig_target;
    return cont_dig_beside(worker, (target & 0xFF) / 3, (target >> 8) / 3) ? 1 : 0;
}

s32 worker_dig_next_to_self(Thing* worker) {
    return cont_dig_beside(worker, thing_stl_x(worker) / 3, thing_stl_y(worker) / 3) ? 1 : 0;
}

// Picks from the dig stack the task nearest to the last dig target, not to the worker, so digging
// goes on in the same area. One pass keeps the best candidate and the walk is asked for once at
// the end; if that is refused the result is 0, without trying the second best.
s32 worker_take_nearest_dig_task(Thing* worker) {
    CreatureControl* cctrl = cont_control(worker);
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    const s32 tx = cctrl->dig_target & 0xFF, ty = cctrl->dig_target >> 8;
    s32 best = -1, best_distance = NEAREST_DIG_BOUND, best_x = 0, best_y = 0;
    for (s32 i = 0; i < dungeon->dig_stack_count && i < DIG_STACK_SIZE; ++i) {
        const DigStackEntry& e = dungeon->dig_stack[i];
        if (e.kind != DIGTASK_DIG && e.kind != DIGTASK_MINE) continue;
        const u16 position = e.subtile;
        const s32 distance = get_chessboard_distance_xy(position & 0xFF, position >> 8, tx, ty);
        // The best distance starts at the bound of 24, so a task at 23 passes and one at 24 does
        // not; at equal distance the earlier entry stays. The standing place is looked up
        // afterwards, and a task without one leaves the best unchanged.
        if (distance >= best_distance) continue;
        s32 x = 0, y = 0;
        if (!find_dig_standing_place(worker, position, &x, &y)) continue;
        best = i;
        best_distance = distance;
        best_x = x;
        best_y = y;
    }
    if (best < 0 || !creature_move_to_subtile(worker, best_x, best_y, 0)) return 0;
    cctrl->dig_task_index = u16(best);
    cctrl->dig_target = dungeon->dig_stack[best].subtile;
    worker->continue_state =
        dungeon->dig_stack[best].kind == DIGTASK_MINE ? CrSt_ARRIVED_TO_MINE : CrSt_ARRIVED_TO_DIG;
    return 1;
}

s32 worker_convert_nearby(Thing* worker, u8 beyond_doors) {
    return cont_claim_nearby(worker, ClaimWork::convert, beyond_doors != 0) ? 1 : 0;
}

s32 worker_claim_nearby(Thing* worker, u8 beyond_doors) {
    return cont_claim_nearby(worker, ClaimWork::claim, beyond_doors != 0) ? 1 : 0;
}

// Takes the claim or convert job nearest to the worker from the list as it stands;
// cont_continue_claiming rebuilds the list before the call and stores the class after it. A
// candidate must be allowed, untaken and reachable by a route before it replaces the best, so a
// nearer job that fails does not hide a farther one that would do.
s32 worker_take_nearest_claim_job(Thing* worker) {
    Dungeon* dungeon = dungeon_get(u32(worker->owner));
    const s32 wx = thing_stl_x(worker), wy = thing_stl_y(worker);
    s32 best = -1, best_distance = NEAREST_JOB_BOUND;
    MapPosition best_pos{};
    for (s32 i = 0; i < dungeon->imp_job_count && i < IMP_JOBS_MAX; ++i) {
        ImpJob& job = dungeon->imp_jobs[i];
        if (job.job_kind != IMP_JOB_CLAIM_PATH && job.job_kind != IMP_JOB_CONVERT_GROUND) continue;
        const s32 x = job.subtile & 0xFF, y = job.subtile >> 8;
        const s32 distance = get_chessboard_distance_xy(wx, wy, x, y);
        if (distance >= best_distance) continue;
        const bool ok = job.job_kind == IMP_JOB_CLAIM_PATH
                            ? worker_can_claim_slab(worker, x / 3, y / 3) != 0
                            : worker_can_convert_slab(worker, x / 3, y / 3) != 0;
        if (!ok) {
            // Struck from the dungeon's shared list, so later searches skip it without repeating
            // the slab test. A job whose target is taken or out of reach is only passed over,
            // because it may still suit another worker.
            job.job_kind = IMP_JOB_NONE;
            continue;
        }
        if (worker_target_taken(worker, x, y)) continue;
        MapPosition pos = room_detail::subtile_centre(x, y);
        pos.z = u16(get_thing_floor_height_at(worker, &pos));
        if (!creature_setup_route(worker, &pos, 0)) continue;
        best = i;
        best_distance = distance;
        best_pos = pos;
    }
    if (best < 0) return 0;
    const bool claim = dungeon->imp_jobs[best].job_kind == IMP_JOB_CLAIM_PATH;
    // A route to this point was found above, so a refusal here is unexpected and is reported. No
    // second-best job is tried.
    if (!creature_move_to_position(worker, &best_pos, 0)) {
        report_error(CONTINUE_MODULE, __LINE__, "IMP CAN NAVIGATE BUT NOT MOVE TO??");
        return 0;
    }
    worker->continue_state = claim ? CrSt_ARRIVED_TO_CLAIM : CrSt_ARRIVED_TO_CONVERT;
    return 1;
}

// Goes on at the last wall while the worker is within two slabs of it on both axes: with the
// target in column 10, a worker in column 12 passes and one in 13 does not. It tries the same
// slab, then its neighbours along the wall, and finally the ring around the worker. A target out
// of range is kept, and only the ring is tried.
s32 worker_reinforce_near_last(Thing* worker) {
    CreatureControl* cctrl = cont_control(worker);
    const u16 target = cctrl->reinforce_target;
    if (target != 0) {
        const s32 tsx = (target & 0xFF) / 3, tsy = (target >> 8) / 3;
        const s32 wsx = thing_stl_x(worker) / 3, wsy = thing_stl_y(worker) / 3;
        if (std::abs(wsx - tsx) < 3 && std::abs(wsy - tsy) < 3) {
            if (worker_can_reinforce_slab(worker, tsx, tsy) == 1 &&
                worker_go_to_reinforce_place(worker, target))
                return 1;
            if (worker_reinforce_along_wall(worker)) return 1;
            // Neither the target nor its neighbours gave work, so it is forgotten, and later calls
            // go straight to the ring until a new target is set.
            cctrl->reinforce_target = 0;
        }
    }
    return worker_reinforce_ring(worker);
}

// Moves one slab on from the target, not from the worker, whose place in its own slab only
// supplies the direction. At the top middle, place 1, the direction is 1, so the slab to the right
// of the target is tried first, then (1 + 2) % 4 = 3, the one to the left.
s32 worker_reinforce_along_wall(Thing* worker) {
    const u16 target = cont_control(worker)->reinforce_target;
    const s32 tsx = (target & 0xFF) / 3, tsy = (target >> 8) / 3;
    const s32 d = cont_along_wall[cont_place_in_slab(worker)];
    for (s32 side : {d, (d + 2) % 4})
        if (cont_reinforce_slab(worker, tsx + kDirX[side], tsy + kDirY[side])) return 1;
    return 0;
}

// Starts with the side the worker stands closest to and goes round from there: at the bottom
// middle, place 7, the order is 2, 3, 0, 1. Corners are left out, unlike in worker_reinforce_ring.
s32 worker_reinforce_next_to_self(Thing* worker) {
    const s32 sx = thing_stl_x(worker) / 3, sy = thing_stl_y(worker) / 3;
    const s32 d = cont_nearest_side[cont_place_in_slab(worker)];
    for (s32 i = 0; i < 4; ++i) {
        const s32 side = (d + i) % 4;
        if (cont_reinforce_slab(worker, sx + kDirX[side], sy + kDirY[side])) return 1;
    }
    return 0;
}

// Tries the eight slabs around the worker, corners included. The start is fixed at the slab above,
// whereas cont_ring_search begins on a random side.
s32 worker_reinforce_ring(Thing* worker) {
    const s32 sx = thing_stl_x(worker) / 3, sy = thing_stl_y(worker) / 3;
    for (s32 k = 0; k < 8; ++k)
        if (cont_reinforce_slab(worker, sx + cont_ring_x[k], sy + cont_ring_y[k])) return 1;
    return 0;
}

// Searches like worker_take_nearest_claim_job, with two differences. The walk goes to a standing
// place for the wall, while the distance is measured to the wall itself. No route is set up for
// each candidate, so a refused walk at the end simply gives 0.
s32 worker_take_nearest_reinforce_job(Thing* worker) {
    CreatureControl* cctrl = cont_control(worker);
    Dungeon* dungeon = dungeon_get(u32(worker->owner));
    const s32 wx = thing_stl_x(worker), wy = thing_stl_y(worker);
    s32 best = -1, best_distance = NEAREST_JOB_BOUND, best_x = 0, best_y = 0;
    for (s32 i = 0; i < dungeon->imp_job_count && i < IMP_JOBS_MAX; ++i) {
        ImpJob& job = dungeon->imp_jobs[i];
        if (job.job_kind != IMP_JOB_REINFORCE) continue;
        const s32 x = job.subtile & 0xFF, y = job.subtile >> 8;
        const s32 distance = get_chessboard_distance_xy(wx, wy, x, y);
        if (distance >= best_distance) continue;
        if (worker_can_reinforce_slab(worker, x / 3, y / 3) != 1) {
            job.job_kind = IMP_JOB_NONE;
            continue;
        }
        s32 px = 0, py = 0;
        if (!find_reinforce_standing_place(worker, job.subtile, &px, &py)) continue;
        best = i;
        best_distance = distance;
        best_x = px;
        best_y = py;
    }
    if (best < 0) return 0;
    MapPosition pos = room_detail::subtile_centre(best_x, best_y);
    pos.z = u16(get_thing_floor_height_at(worker, &pos));
    if (!creature_move_to_position(worker, &pos, 0)) return 0;
    worker->continue_state = CrSt_ARRIVED_TO_REINFORCE;
    // The new wall starts at step 0. The target is the job's subtile and not the standing place,
    // because worker_reinforce_near_last and worker_reinforce_along_wall work out the slab from
    // it.
    cctrl->reinforce_step = 0;
    cctrl->reinforce_target = dungeon->imp_jobs[best].subtile;
    return 1;
}

// Looks for another job of the class the worker has been doing. A result of 1 means that a walk
// has begun; 0 means nothing was found and job_class is then none. The class can change on the
// way: digging with no task left goes on to claiming, and claiming can lead back to digging.
s32 worker_continue_job_class(Thing* worker) {
    CreatureControl* cctrl = cont_control(worker);
    switch (cctrl->job_class) {
        case WORKER_CLASS_NONE: return 0;
        case WORKER_CLASS_DIGGING:
            if (worker_dig_next_to_last(worker) || worker_take_nearest_dig_task(worker))
                return cont_set_class(worker, WORKER_CLASS_DIGGING);
            return cont_continue_claiming(worker, true);
        case WORKER_CLASS_CLAIMING: return cont_continue_claiming(worker, false);
        case WORKER_CLASS_REINFORCING: {
            // Rebuilt first, because both tests below look at the list. Reinforcing goes on if the
            // worker's job_list_turn matches the list's turn or if the list opens with a reinforce
            // job. Otherwise the class ends, even if reinforce jobs stand further down.
            rebuild_imp_job_list(worker);
            const Dungeon* dungeon = dungeon_get(u32(worker->owner));
            const bool same_list = cctrl->job_list_turn == dungeon->imp_jobs_turn;
            const bool reinforce_first =
                dungeon->imp_job_count > 0 && dungeon->imp_jobs[0].job_kind == IMP_JOB_REINFORCE;
            if (same_list || reinforce_first)
                return cont_continue_reinforcing(worker, WORKER_CLASS_REINFORCING);
            cctrl->job_class = WORKER_CLASS_NONE;
            return 0;
        }
        case WORKER_CLASS_TRAINING: return cont_continue_training(worker);
        case WORKER_CLASS_REINFORCING_NEARBY:
            return cont_continue_reinforcing(worker, WORKER_CLASS_REINFORCING_NEARBY);
        default: cctrl->job_class = WORKER_CLASS_NONE; return 0;
    }
}

// Runs the nearby searches in order of priority and stops at the first that starts a walk.
// Carrying, arming traps and gold return 1 with job_class as it was. Digging, claiming and
// reinforcing store their class, so that worker_continue_job_class can go on with the same work.
s32 worker_find_job_nearby(Thing* worker) {
    Dungeon* dungeon = dungeon_get(u32(worker->owner));
    if (cont_carry_prisoner_nearby(worker, dungeon) || cont_carry_body_nearby(worker, dungeon) ||
        cont_carry_spellbook_nearby(worker, dungeon) || cont_carry_crate_nearby(worker, dungeon) ||
        cont_arm_trap_nearby(worker))
        return 1;
    if (worker_dig_next_to_self(worker)) return cont_set_class(worker, WORKER_CLASS_DIGGING);
    // The 1 includes the slabs beyond the player's own doors, which cont_continue_claiming leaves
    // out.
    if (worker_convert_nearby(worker, 1) || worker_claim_nearby(worker, 1))
        return cont_set_class(worker, WORKER_CLASS_CLAIMING);
    if (cont_pick_up_gold_nearby(worker)) return 1;
    if (worker_reinforce_next_to_self(worker)) return cont_set_class(worker, WORKER_CLASS_REINFORCING_NEARBY);
    if (cont_arm_trap_from_workshop(worker)) return 1;
    // Nothing was found, so the class is cleared and worker_continue_job_class returns 0 at once
    // until a new job sets it.
    cont_control(worker)->job_class = WORKER_CLASS_NONE;
    return 0;
}
