// Taking worker jobs from the list (see worker_take.h).
#include "game/creatures/worker_take.h"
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
#include "game/creatures/worker_continue.h"
#include "game/creatures/worker_jobs.h"
#include "game/creatures/worker_states.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

namespace {

using namespace worker_detail;

// Gives a worker its next job by walking the entries of its dungeon's shared job list from the
// worker's own cursor. worker_find_listed_job has the list rebuilt, then worker_take_listed_job
// checks entries one after another against the live map. A job that is taken leaves the worker
// walking, with a continue state and the job's target or thing stored in its control for the
// states that follow. The list is shared, so clearing an entry hides it from the other workers
// too, while passing over one leaves it for them.
constexpr const char* TAKE_MODULE = "creature";
// Workshop item classes of the crates.
constexpr s32 TAKE_CRATE_CLASS_TRAP = 8;
constexpr s32 TAKE_CRATE_CLASS_DOOR = 9;

CreatureControl* take_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The lower bounds matter as much as the upper ones: the centre of slab 0 is subtile 1, and a
// standing place two subtiles before it is at -1.
bool take_on_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < MAP_SUBTILES && y < MAP_SUBTILES;
}

// Neither solid nor lava: a worker may stand there.
bool take_can_stand(s32 x, s32 y) {
    // This has to come first, because the element and slab lookups below have no range check of
    // their own here.
    if (!take_on_map(x, y)) return false;
    if (map_element_at(x, y)->flags & MAPFL_SOLID) return false;
    return slab_map_entry(x / 3, y / 3)->kind != SlK_LAVA;
}

// Routes toward the centre of the subtile at its floor height.
bool take_setup_route_to(Thing* worker, s32 x, s32 y) {
    MapPosition pos = room_detail::subtile_centre(x, y);
    // The height is looked up from x and y, so it can only be filled in once the centre is known.
    pos.z = u16(get_thing_floor_height_at(worker, &pos));
    return creature_setup_route(worker, &pos, 0) != 0;
}

// The first side of a slab tried for a standing place: the one facing the worker.
s32 take_first_side(const Thing* worker, s32 cx, s32 cy) {
    const s32 dx = cx - thing_stl_x(worker);
    const s32 dy = cy - thing_stl_y(worker);
    // The axis with the larger distance decides, and a tie goes to y. A worker at (10, 10) and a
    // slab centre at (16, 13) give dx 6 and dy 3, so side 3 comes first.
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? 3 : 1;
    return dy > 0 ? 0 : 2;
}

bool take_local_player(s32 player) {
    return player == my_player_number;
}

// The announcement of a missing room kind with space, for the local player when none of
// its rooms of the kind has space anywhere.
void take_announce_missing(s32 player, bool any_with_space, s32 announcement) {
    // When a room with space exists but this worker found none to go to, nothing is announced.
    if (take_local_player(player) && !any_with_space)
        announce_play(announcement, kRoomAnnounceDelay, 1);
}

// Thing and room chains use 0 for "none", so a zero head means the player has no room of the kind
// at all.
bool take_has_room_kind(const Dungeon* dungeon, s32 kind) {
    return dungeon->room_kind_first[kind] != 0;
}

// The entry is blanked in place and not removed, so the indices of the others stay put and the
// cursors of all workers stay valid. The IMP_JOB_NONE case then steps over it.
void take_clear(Dungeon* dungeon, s32 index) {
    dungeon->imp_jobs[index].job_kind = IMP_JOB_NONE;
}

bool take_walk_to(Thing* worker, s32 x, s32 y, s32 continue_state) {
    if (!creature_move_to_subtile(worker, x, y, 0)) return false;
    // Written only after the move order succeeded; a failed order leaves the old continue state
    // alone.
    worker->continue_state = u8(continue_state);
    return true;
}

// A gold trip when due: the trip turn is renewed either way.
void take_try_gold_trip(Thing* worker) {
    CreatureControl* cctrl = take_control(worker);
    // The comparison is strict: with the limit at 128, a trip is due from the 129th turn after the
    // last attempt.
    if (game.GameTurn - cctrl->gold_trip_turn > WORKER_GOLD_TRIP_TURNS) {
        worker_take_gold_to_treasury(worker);
        // Renewed even when no treasure room could be used, so a failing trip is not tried again
        // on each call.
        cctrl->gold_trip_turn = game.GameTurn;
    }
}

// An unconscious creature of another player on the subtile, not being dragged.
Thing* take_find_prisoner_at(const Thing* worker, s32 x, s32 y) {
    for (u16 n = mapwho_first_thing(x, y); n != 0;) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_Creature && t->owner != worker->owner &&
            t->active_state == CrSt_UNCONSCIOUS && !(t->motion_flags & TMF_TAKEN))
            return t;
    }
    return nullptr;
}

// A spell book or special box of another owner on the subtile, not being dragged; only on
// the player's own slabs.
Thing* take_find_spellbook_at(const Thing* worker, s32 x, s32 y) {
    // The owner is in the low three bits of the slab's field, so the other bits must be masked off
    // before the comparison.
    if ((slab_map_entry(x / 3, y / 3)->owner & 7) != worker->owner) return nullptr;
    for (u16 n = mapwho_first_thing(x, y); n != 0;) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_Object && (object_is_spellbook(t) || object_is_special_box(t)) &&
            t->owner != worker->owner && !(t->in_use_flags & TF_CARRIED))
            return t;
    }
    return nullptr;
}

// A workshop crate of the player or the neutral player on the subtile, not being dragged.
Thing* take_find_crate_at(const Thing* worker, s32 x, s32 y) {
    for (u16 n = mapwho_first_thing(x, y); n != 0;) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_Object && object_is_workshop_box(t) &&
            (t->owner == worker->owner || t->owner == s8(game.neutral_player_number)) &&
            !(t->in_use_flags & TF_CARRIED))
            return t;
    }
    return nullptr;
}

// A loose gold object on the subtile.
Thing* take_find_gold_at(s32 x, s32 y) {
    for (u16 n = mapwho_first_thing(x, y); n != 0;) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_Object && object_is_loose_gold(t)) return t;
    }
    return nullptr;
}

} // namespace

// Being named in job_trap is not enough to count as busy with the trap, since the field can still
// hold an earlier job's value. The worker's state has to confirm it.
s32 trap_taken_by_other_worker(const Thing* worker, const Thing* trap) {
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    for (u16 n = dungeon->worker_list; n != 0;) {
        const Thing* v = thing_get(n);
        const CreatureControl* vc = take_control(v);
        n = vc->next_creature;
        if (v == worker || vc->job_trap != trap->index) continue;
        s32 state = v->active_state;
        // While walking, the active state only says that it walks; what it will do on arrival is
        // in continue_state, so that is the one tested.
        if (state == CrSt_WALKING_TO_POSITION || state == CrSt_BACKING_TO_POSITION) state = v->continue_state;
        if (state == CrSt_PICKING_UP_TRAP_CRATE || state == CrSt_ARMING_TRAP) return 1;
    }
    return 0;
}

namespace {

// Kinds 4, 5 and 6: a carrying job to a room of the kind; shared shape of their checks.
s32 take_carry_job(Thing* worker, Dungeon* dungeon, s32 index, s32 x, s32 y, Thing* thing,
                   s32 continue_state) {
    // The checks stop at the first failure, so a null thing never leads to a move order. Any
    // result but -1 therefore tells the caller that the thing exists and its index may be read. A
    // target already taken clears the entry here, unlike in the claiming and gold jobs, which only
    // pass over it.
    if (thing == nullptr || worker_target_taken(worker, x, y) ||
        !take_walk_to(worker, x, y, continue_state)) {
        take_clear(dungeon, index);
        return -1;
    }
    return 1;
}

} // namespace

s32 worker_walk_target_x(const Thing* worker) {
    // Positions hold 256 units to a subtile, so the shift drops the fraction: 2688 gives subtile
    // 10.
    return take_control(worker)->move_target.x >> 8;
}

s32 worker_walk_target_y(const Thing* worker) {
    return take_control(worker)->move_target.y >> 8;
}

s32 worker_target_taken(Thing* worker, s32 stl_x, s32 stl_y) {
    // An owner without a dungeon has no worker list to search, so nothing can be taken from it.
    if (worker->owner < 0 || worker->owner >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    // Both distances below are measured to the same corner of the subtile, so they compare fairly.
    const s32 tx = stl_x * 256, ty = stl_y * 256;
    for (u16 n = dungeon->worker_list; n != 0;) {
        const Thing* v = thing_get(n);
        const CreatureControl* vc = take_control(v);
        n = vc->next_creature;
        // Workers held in the hand or off the map are not on their way anywhere, so a walk target
        // left in their control must not block the spot.
        if (v == worker || (v->in_use_flags & TF_IN_HAND) || (v->motion_flags & TMF_OFF_MAP)) continue;
        // The other worker's state is not looked at: one that has arrived still holds the spot for
        // as long as its walk target stays the same.
        if (worker_walk_target_x(v) != stl_x || worker_walk_target_y(v) != stl_y) continue;
        const s32 dv = get_chessboard_distance_xy(v->position.x, v->position.y, tx, ty);
        const s32 dw = get_chessboard_distance_xy(worker->position.x, worker->position.y, tx, ty);
        // Being nearer by more than the margin only overrules this one worker. The search goes on,
        // because another with the same target may be closer.
        if (dw < dv && dv - dw > kTakeOverMargin) continue;
        return 1;
    }
    return 0;
}

s32 find_dig_standing_place(Thing* worker, u16 position, s32* out_x, s32* out_y) {
    // The low byte is x and the high byte y. Position 0x0A0E is subtile (14, 10), which lies in
    // slab (4, 3) with its centre at (13, 10).
    const s32 sx = (position & 0xFF) / 3, sy = (position >> 8) / 3;
    const s32 cx = 3 * sx + 1, cy = 3 * sy + 1;
    if (!slab_reachable_for_digging(worker->owner, sx, sy)) return 0;
    // Gem seams are remembered because their standing places get an extra check on the gold pile
    // below.
    const bool gem_seam = slab_map_entry(sx, sy)->kind == SlK_GEMS;
    const s32 first = take_first_side(worker, cx, cy);
    for (s32 i = 0; i < 4; ++i) {
        const s32 d = (first + i) % 4;
        // Two subtiles from the centre is the first one outside the slab: slab 4 covers x 12 to
        // 14, so from centre 13 the place is 15 or 11.
        const s32 bx = cx + 2 * kDirX[d], by = cy + 2 * kDirY[d];
        // The middle place speaks for the whole side: when it cannot be stood on, its two
        // neighbours are not tried either.
        if (!take_can_stand(bx, by)) continue;
        // Three places are tried on each side: -1 stands for the middle one, the other two are the
        // directions at right angles to d. For d = 0 these are 3 and 1. That lets up to three
        // workers share one side.
        const s32 along[3] = {-1, (d + 3) % 4, (d + 1) % 4};
        for (s32 a : along) {
            const s32 x = a < 0 ? bx : bx + kDirX[a];
            const s32 y = a < 0 ? by : by + kDirY[a];
            if (!take_can_stand(x, y)) continue;
            if (gem_seam && gold_pile_is_full_at(x, y)) continue;
            // Digging and mining are separate states, but either one occupies the place.
            if (other_creature_on_subtile_in_state(worker, x, y, CrSt_DIGGING) ||
                other_creature_on_subtile_in_state(worker, x, y, CrSt_MINING))
                continue;
            if (worker_target_taken(worker, x, y)) continue;
            // Comes last because it acts on the worker, so a route is only asked for toward a
            // place that passed every other check.
            if (!take_setup_route_to(worker, x, y)) continue;
            *out_x = x;
            *out_y = y;
            return 1;
        }
    }
    return 0;
}

// Unlike digging, only the middle subtile of each side is tried, so a wall slab offers at most
// four places.
s32 find_reinforce_standing_place(Thing* worker, u16 position, s32* out_x, s32* out_y) {
    const s32 sx = (position & 0xFF) / 3, sy = (position >> 8) / 3;
    const s32 cx = 3 * sx + 1, cy = 3 * sy + 1;
    const s32 first = take_first_side(worker, cx, cy);
    for (s32 i = 0; i < 4; ++i) {
        const s32 d = (first + i) % 4;
        const s32 x = cx + 2 * kDirX[d], y = cy + 2 * kDirY[d];
        // The ground must be the player's own, not merely passable. The map test comes first so
        // that the slab lookup gets valid coordinates.
        if (!take_on_map(x, y) || !slab_is_player_ground(worker->owner, x / 3, y / 3)) continue;
        // A worker already reinforcing from this place moves the search on to the next side.
        if (other_creature_on_subtile_in_state(worker, x, y, CrSt_REINFORCING_WALL)) continue;
        if (worker_target_taken(worker, x, y)) continue;
        if (!take_setup_route_to(worker, x, y)) continue;
        *out_x = x;
        *out_y = y;
        return 1;
    }
    return 0;
}

// Takes the first match in the order of the class list, not the nearest trap.
Thing* find_empty_trap(Thing* worker, s32 trap_kind) {
    const ThingList* traps = thing_class_list_for(TCls_Trap);
    if (traps == nullptr) return nullptr;
    for (s32 n = traps->first; n != 0;) {
        Thing* trap = thing_get(u32(n));
        n = trap->next_of_class;
        if (trap->owner == worker->owner && trap->model == trap_kind && trap->trap_shots == 0 &&
            !trap_taken_by_other_worker(worker, trap))
            return trap;
    }
    return nullptr;
}

// Returns the first match on the subtile, so with several bodies there, one job entry leads to one
// of them.
Thing* find_free_body_at(s32 stl_x, s32 stl_y) {
    for (u16 n = mapwho_first_thing(stl_x, stl_y); n != 0;) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_DeadCreature && !(t->motion_flags & TMF_TAKEN) && t->active_state == 2 &&
            t->body_in_graveyard == 0 && dead_body_is_free(t))
            return t;
    }
    return nullptr;
}

s32 crate_taken_by_other_worker(Thing* worker, const Thing* crate) {
    const Dungeon* dungeon = dungeon_get(u32(worker->owner));
    for (u16 n = dungeon->worker_list; n != 0;) {
        const Thing* v = thing_get(n);
        const CreatureControl* vc = take_control(v);
        n = vc->next_creature;
        // job_thing also holds bodies and books for other jobs, so a match counts only together
        // with one of the crate states below.
        if (v == worker || vc->job_thing != crate->index) continue;
        s32 state = v->active_state;
        if (state == CrSt_WALKING_TO_POSITION || state == CrSt_BACKING_TO_POSITION) state = v->continue_state;
        // The trap states are included because a crate can also be on its way to an empty trap,
        // not just to a workshop.
        if (state == CrSt_PICKING_UP_WORKSHOP_CRATE || state == CrSt_STORING_CRATE_IN_WORKSHOP ||
            state == CrSt_PICKING_UP_TRAP_CRATE || state == CrSt_ARMING_TRAP)
            return 1;
    }
    return 0;
}

// Inside the switch, break passes over the entry and goes on to the next in the same call, while a
// return ends the call. An entry is cleared when its work is gone or cannot be reached, and left
// when only this worker or this moment does not suit.
s32 worker_take_listed_job(Thing* worker) {
    CreatureControl* cctrl = take_control(worker);
    const s32 player = worker->owner;
    Dungeon* dungeon = dungeon_get(u32(player));
    // A differing turn means the list was rebuilt since this worker last looked, so its cursor
    // points into old entries and must start again at 0.
    if (cctrl->job_list_turn != dungeon->imp_jobs_turn) {
        cctrl->job_cursor = 0;
        cctrl->job_list_turn = dungeon->imp_jobs_turn;
    }
    while (cctrl->job_cursor < dungeon->imp_job_count && cctrl->job_cursor < IMP_JOBS_MAX) {
        const s32 index = cctrl->job_cursor;
        // Moved on before the entry is examined, so whatever happens this worker does not meet it
        // again until the list is rebuilt.
        cctrl->job_cursor = u8(cctrl->job_cursor + 1);
        const u16 position = dungeon->imp_jobs[index].subtile;
        const s32 x = position & 0xFF, y = position >> 8;
        const s32 sx = x / 3, sy = y / 3;
        switch (dungeon->imp_jobs[index].job_kind) {
            case IMP_JOB_NONE: break;
            case IMP_JOB_CLAIM_PATH:
            case IMP_JOB_CONVERT_GROUND: {
                const bool claim = dungeon->imp_jobs[index].job_kind == IMP_JOB_CLAIM_PATH;
                if (!(claim ? worker_can_claim_slab(worker, sx, sy)
                            : worker_can_convert_slab(worker, sx, sy))) {
                    take_clear(dungeon, index);
                    break;
                }
                // Left in the list, because the job is still good and its walker may yet give it
                // up.
                if (worker_target_taken(worker, x, y)) break;
                if (!take_walk_to(worker, x, y, claim ? CrSt_ARRIVED_TO_CLAIM : CrSt_ARRIVED_TO_CONVERT)) {
                    take_clear(dungeon, index);
                    return -1;
                }
                // job_class is set only for claiming and converting, reinforcing and digging; the
                // carrying jobs leave it as it was.
                cctrl->job_class = 2;
                return 1;
            }
            case IMP_JOB_REINFORCE:
                if (game.GameTurn - cctrl->gold_trip_turn > WORKER_GOLD_TRIP_TURNS) {
                    // Steps back so that this wall is examined again after the trip. Since the
                    // trip turn is renewed below, the next look does not stop here again.
                    cctrl->job_cursor = u8(cctrl->job_cursor - 1);
                    worker_take_gold_to_treasury(worker);
                    cctrl->gold_trip_turn = game.GameTurn;
                    return 1;
                }
                // Only the result 1 allows the work; any other value, not just 0, clears the
                // entry.
                if (worker_can_reinforce_slab(worker, sx, sy) != 1) {
                    take_clear(dungeon, index);
                    break;
                }
                if (!worker_go_to_reinforce_place(worker, position)) {
                    take_clear(dungeon, index);
                    return -1;
                }
                cctrl->reinforce_step = 0;
                cctrl->job_class = 3;
                cctrl->reinforce_target = position;
                return 1;
            case IMP_JOB_CARRY_PRISONER: {
                // Without a prison, or with the low bit of tendencies unset, the entry is only
                // passed over: it is the player's situation that rules it out, not the prisoner.
                if (!take_has_room_kind(dungeon, RoK_PRISON) || !(dungeon->tendencies & 0x01)) break;
                // The nearest-room search is made for this worker, while the one in the
                // announcement asks about the player's rooms in general, so the two can differ.
                if (find_nearest_room_with_spare_capacity(worker, player, RoK_PRISON, 0, 1) == nullptr) {
                    take_announce_missing(player,
                                          find_room_with_spare_capacity(player, RoK_PRISON, 1) != nullptr,
                                          kAnnounceNoPrison);
                    take_clear(dungeon, index);
                    return -1;
                }
                Thing* prisoner = take_find_prisoner_at(worker, x, y);
                if (take_carry_job(worker, dungeon, index, x, y, prisoner, CrSt_PICKING_UP_PRISONER) < 0)
                    return -1;
                // Prisoners have a field of their own; bodies, books and crates share job_thing.
                cctrl->job_prisoner = prisoner->index;
                return 1;
            }
            case IMP_JOB_CARRY_BODY: {
                if (!take_has_room_kind(dungeon, RoK_GRAVEYARD)) break;
                if (find_nearest_room_with_spare_capacity(worker, player, RoK_GRAVEYARD, 0, 1) == nullptr) {
                    take_announce_missing(player,
                                          find_room_with_spare_capacity(player, RoK_GRAVEYARD, 1) != nullptr,
                                          kAnnounceNoGraveyard);
                    take_clear(dungeon, index);
                    return -1;
                }
                Thing* body = find_free_body_at(x, y);
                if (take_carry_job(worker, dungeon, index, x, y, body, CrSt_PICKING_UP_BODY) < 0) return -1;
                // Read only after take_carry_job succeeded, which rules out a null body.
                cctrl->job_thing = body->index;
                return 1;
            }
            case IMP_JOB_CARRY_SPELLBOOK: {
                if (!take_has_room_kind(dungeon, RoK_RESEARCH)) break;
                // Books and crates are checked against storage space, prisoners and bodies against
                // room capacity, hence the different search.
                if (find_nearest_room_with_spare_storage(worker, player, RoK_RESEARCH, 0) == nullptr) {
                    take_announce_missing(player,
                                          find_room_with_spare_storage(player, RoK_RESEARCH) != nullptr,
                                          kAnnounceNoLibrary);
                    take_clear(dungeon, index);
                    return -1;
                }
                Thing* book = take_find_spellbook_at(worker, x, y);
                if (take_carry_job(worker, dungeon, index, x, y, book, CrSt_PICKING_UP_SPELLBOOK) < 0)
                    return -1;
                // The event is placed at the centre of the subtile: x = 10 gives 10 * 256 + 128 =
                // 2688. It is raised only once the worker has set off.
                event_create_or_refresh_near(x * 256 + 128, y * 256 + 128,
                                             object_is_special_box(book) ? kEventSpecialBox
                                                                         : kEventSpellbook,
                                             player, book->index);
                cctrl->job_thing = book->index;
                return 1;
            }
            case IMP_JOB_ARM_TRAP: {
                Thing* crate = take_find_crate_at(worker, x, y);
                if (crate == nullptr) {
                    take_clear(dungeon, index);
                    break;
                }
                // A crate of another sort is still there for some other job, so the entry is not
                // cleared.
                if (!object_is_trap_box(crate)) break;
                Thing* trap = find_empty_trap(worker, workshop_box_kind_of_model[crate->model]);
                // With no empty trap of the kind free now, the entry waits; a trap may run out of
                // shots or be given up by its worker later.
                if (trap == nullptr || worker_target_taken(worker, x, y)) break;
                if (!take_walk_to(worker, x, y, CrSt_PICKING_UP_TRAP_CRATE)) {
                    take_clear(dungeon, index);
                    return -1;
                }
                cctrl->job_thing = crate->index;
                // Both ends of the job are stored: trap_taken_by_other_worker reads job_trap and
                // crate_taken_by_other_worker reads job_thing to keep other workers away.
                cctrl->job_trap = trap->index;
                return 1;
            }
            case IMP_JOB_CARRY_CRATE: {
                if (!take_has_room_kind(dungeon, RoK_WORKSHOP)) break;
                if (find_nearest_room_with_spare_storage(worker, player, RoK_WORKSHOP, 0) == nullptr) {
                    take_announce_missing(player,
                                          find_room_with_spare_storage(player, RoK_WORKSHOP) != nullptr,
                                          kAnnounceNoWorkshop);
                    take_clear(dungeon, index);
                    return -1;
                }
                Thing* crate = take_find_crate_at(worker, x, y);
                if (take_carry_job(worker, dungeon, index, x, y, crate, CrSt_PICKING_UP_WORKSHOP_CRATE) < 0)
                    return -1;
                const s32 item_class = room_detail::crate_item_class_of_model(crate->model);
                // Crates of any other class are still carried, just without an event.
                if (item_class == TAKE_CRATE_CLASS_TRAP || item_class == TAKE_CRATE_CLASS_DOOR)
                    event_create_or_refresh_near(x * 256 + 128, y * 256 + 128,
                                                 item_class == TAKE_CRATE_CLASS_TRAP ? kEventTrapCrate
                                                                                     : kEventDoorCrate,
                                                 player, crate->index);
                cctrl->job_thing = crate->index;
                return 1;
            }
            case IMP_JOB_DIG: {
                const s32 task = dig_stack_find_live(player, position);
                s32 px = 0, py = 0;
                // The order matters: a dead task never starts a search for a place, and px and py
                // are valid only when that search succeeded.
                if (task < 0 || !find_dig_standing_place(worker, position, &px, &py) ||
                    !creature_move_to_subtile(worker, px, py, 0)) {
                    take_clear(dungeon, index);
                    return -1;
                }
                cctrl->dig_task_index = u16(task);
                cctrl->dig_target = position;
                cctrl->job_class = 1;
                // Set here and not through take_walk_to, because mining and plain digging go on to
                // different arrival states.
                worker->continue_state = dungeon->dig_stack[task].kind == DIGTASK_MINE ? CrSt_ARRIVED_TO_MINE
                                                                                       : CrSt_ARRIVED_TO_DIG;
                return 1;
            }
            case IMP_JOB_PICK_UP_GOLD: {
                // The remainder keeps the model within the stats table.
                const s32 hold = game.creature_stats[worker->model % CREATURE_KINDS_COUNT].gold_hold;
                // A worker that can carry no more leaves the gold for others. It reports a job
                // taken even when the trip is not yet due.
                if (worker->gold_carried >= hold) {
                    take_try_gold_trip(worker);
                    return 1;
                }
                // Gold already gone clears the entry, while gold another worker is walking to,
                // tested next, stays listed.
                if (take_find_gold_at(x, y) == nullptr) {
                    take_clear(dungeon, index);
                    break;
                }
                if (worker_target_taken(worker, x, y)) break;
                if (!take_walk_to(worker, x, y, CrSt_PICKING_UP_GOLD)) {
                    take_clear(dungeon, index);
                    return -1;
                }
                return 1;
            }
            // An unknown kind is reported and passed over, so it does not stop the search.
            default: report_error(TAKE_MODULE, __LINE__, "INVALID STACK TYPE"); break;
        }
    }
    return 0;
}

s32 worker_find_listed_job(Thing* worker) {
    rebuild_imp_job_list(worker);
    // Both 1 and -1 end the step here, so a worker that met an undoable entry does not also start
    // a gold trip in this call.
    if (worker_take_listed_job(worker) != 0) return 1;
    CreatureControl* cctrl = take_control(worker);
    // Reached only when the cursor ran off the end of the list, so carried gold is brought home
    // when there is nothing else to do. It shares its timer with the trips tried inside the list.
    if (game.GameTurn - cctrl->gold_trip_turn > WORKER_GOLD_TRIP_TURNS) {
        worker_take_gold_to_treasury(worker);
        cctrl->gold_trip_turn = game.GameTurn;
        return 1;
    }
    return 0;
}
