// Room-job states (see room_jobs.h).
#include "game/creatures/room_jobs.h"

#include <cstdlib>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/gravyard.h"
#include "game/creatures/instance.h"
#include "game/fabric/object.h"
#include "game/creatures/workshop.h"
#include "game/fabric/effect.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/fabric/trap.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

using namespace room_detail;

namespace {

// Runs room jobs as creature states. A pick-up state checks the thing named in the creature's
// control record, chooses a room and a point in it, attaches the thing and starts a walk whose
// continue_state is the matching store state. The store state checks thing and room again, because
// both may have changed during the walk, and only then settles the job. A failed check normally
// ends in the creature's start state, and a thing still attached is then left to the state's
// clean-up routine. The timed states further down share state_timer, which each call counts down.
constexpr const char* ROOM_JOBS_MODULE = "creature";
// In map units, 256 to a subtile. The comparison is strict, so a distance of 511 is within reach
// and 512 is not.
constexpr s32 PICK_UP_REACH = 512;
constexpr s32 SOUND_KIND_CELEBRATE = 3;
constexpr s32 SOUND_KIND_ANGRY = 4;
constexpr s32 INSTANCE_CELEBRATE = CrInst_ANIMATE_11;
constexpr s32 INSTANCE_REFUSE = CrInst_ANIMATE_15;

CreatureControl* control(Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The creature gives up: its start state, and a carrying state forgets its trap.
s16 give_up(Thing* creature, bool carrying = false) {
    if (carrying) control(creature)->job_trap = 0;
    creature_set_start_state(creature);
    return 0;
}

// A thing within reach to be picked up: there, not carried or dragged, less than 2
// subtiles away (chessboard).
bool within_reach(const Thing* creature, const Thing* thing) {
    // The worker knows the thing only by a stored index, so by now it may be gone or in the hands
    // of another worker; these flags must be tested before its position means anything.
    if (!(thing->in_use_flags & TF_IN_USE) || (thing->in_use_flags & TF_CARRIED) ||
        (thing->motion_flags & TMF_TAKEN))
        return false;
    const s32 dx = std::abs(creature->position.x - thing->position.x);
    const s32 dy = std::abs(creature->position.y - thing->position.y);
    // The larger axis decides: dx 300 and dy 500 count as 500 and are in reach, although the
    // straight line is longer than 512. Height is not compared.
    return (dx > dy ? dx : dy) < PICK_UP_REACH;
}

// Turns carried_thing into a pointer, for dragged objects and carried prisoners alike. An index of
// 0 and an index whose thing is no longer in use both give null, so callers need one test only.
Thing* dragged_thing(Thing* creature) {
    const u16 n = control(creature)->carried_thing;
    if (n == 0) return nullptr;
    Thing* t = thing_get(n);
    return (t->in_use_flags & TF_IN_USE) ? t : nullptr;
}

// The store states ask this on arrival instead of relying on the room chosen at pick-up: a room
// that has changed owner or kind during the walk gives null.
Room* room_of_owner_at(const Thing* creature, s32 kind) {
    Room* room = get_room_thing_is_in(creature);
    if (room == nullptr || room->kind != kind || room->owner != creature->owner) return nullptr;
    return room;
}

// Map units become subtiles by the shift (1408 >> 8 is 5). The next state is stored only once the
// walk is accepted; on 0 the caller has to end the job itself.
int walk_backwards_to(Thing* creature, const MapPosition& pos, s32 next_state) {
    if (!creature_move_backwards_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0)) return 0;
    creature->continue_state = static_cast<u8>(next_state);
    return 1;
}

// Every 32 turns of a timed state the creature's sound of the kind plays.
void timed_sound(Thing* creature, s32 sound_kind) {
    CreatureControl* cctrl = control(creature);
    // The gap must exceed 32, so a sound on turn 100 is followed on turn 133 at the earliest. The
    // stamp is shared by all sound kinds played through here.
    if (game.GameTurn - cctrl->last_sound_turn > 32) {
        cctrl->last_sound_turn = game.GameTurn;
        creature_play_sound(creature, sound_kind, 3, 0);
    }
}

// Counts the state down; true when it reached its end.
bool count_down(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    // The test keeps the unsigned timer from going below 0. A timer of 3 gives false, false, true,
    // and one that is already 0 gives true at once and on every later call.
    if (cctrl->state_timer > 0) cctrl->state_timer--;
    return cctrl->state_timer == 0;
}

// Repeats the instance for as long as the timer runs, then waits for the last one to finish, so
// that the start state does not cut it off halfway.
s16 timed_with_instance(Thing* creature, s32 sound_kind, s32 instance) {
    timed_sound(creature, sound_kind);
    CreatureControl* cctrl = control(creature);
    // With the timer at 1 the countdown below ends it in this same call; an instance started now
    // would only hold the creature in the state longer.
    if (cctrl->instance_id == 0 && cctrl->state_timer > 1)
        instance_set_on_creature(creature, instance, nullptr);
    // The countdown stands first in the condition so that it runs even while an instance is
    // playing.
    if (count_down(creature) && cctrl->instance_id == 0) {
        creature_set_start_state(creature);
        return 1;
    }
    return 0;
}

// One of 5 tries at a walk to a random subtile within 2 of (x, y).
int random_walk_around(Thing* creature, s32 x, s32 y, s32* to_x, s32* to_y) {
    // Each offset lies between -2 and 2. A target off the map or one the move refuses uses up a
    // try, and to_x and to_y are written only on success.
    for (int i = 0; i < 5; ++i) {
        const s32 tx = x + static_cast<s32>(game_random(5)) - 2;
        const s32 ty = y + static_cast<s32>(game_random(5)) - 2;
        if (tx < 0 || ty < 0 || tx >= MAP_SUBTILES || ty >= MAP_SUBTILES) continue;
        if (creature_move_to_subtile(creature, tx, ty, 0)) {
            *to_x = tx;
            *to_y = ty;
            return 1;
        }
    }
    return 0;
}

// Carrying a creature as the prison job needs it until the hand module gives its own: the
// creature is flagged carried and follows the worker; putting it down leaves it where the
// worker stands. Objects and bodies are dragged with the object module's routines.

void job_carry(Thing* creature, Thing* carried) {
    // The index is what dragged_thing and job_put_down read later; the flag makes within_reach
    // refuse this creature to other workers.
    control(creature)->carried_thing = carried->index;
    carried->in_use_flags |= TF_CARRIED;
}


} // namespace

// The link is cleared before the thing is looked at, so a second call finds nothing to do. That
// matters because process_carrying_prisoner puts the prisoner down itself and the state's clean-up
// calls this too.
void job_put_down(Thing* creature) {
    Thing* carried = dragged_thing(creature);
    control(creature)->carried_thing = 0;
    if (carried == nullptr) return;
    carried->in_use_flags = static_cast<u8>(carried->in_use_flags & ~TF_CARRIED);
    MapPosition pos = creature->position;
    // The height is taken from the floor for the carried creature, since the worker's own z may
    // not suit it.
    pos.z = static_cast<u16>(get_thing_floor_height_at(carried, &pos));
    thing_set_position(carried, &pos);
}

// ---- Clean-ups ----------------------------------------------------------------------------

s16 cleanup_leave_room_worker(Thing* creature) {
    room_remove_creature(creature);
    return 1;
}

// Serves a store state that is left with the thing still in tow: the object stays where it is
// dropped and belongs to nobody. On success the store states drop the thing and set its owner
// before they change state.
s16 cleanup_drop_dragged(Thing* creature) {
    if (Thing* t = dragged_thing(creature)) {
        creature_drop_dragged_object(creature, t);
        t->owner = static_cast<s8>(game.neutral_player_number);
    }
    return 1;
}

s16 cleanup_put_down_prisoner(Thing* creature) {
    job_put_down(creature);
    return 1;
}

// ---- Pick-up and store pairs ----------------------------------------------------------------

s16 process_picking_up_trap_crate(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    Thing* crate = thing_get(cctrl->job_thing);
    Thing* trap = thing_get(cctrl->job_trap);
    if (!within_reach(creature, crate)) return give_up(creature, true);
    // The trap may have gone since the job was given, and its index may now name something else.
    // The crate must be of item class 8 and its kind must equal the trap's model, or it could not
    // arm this trap.
    if (!(trap->in_use_flags & TF_IN_USE) || trap->thing_class != TCls_Trap ||
        crate_item_class_of_model(crate->model) != 8 || crate_kind_of_model(crate->model) != trap->model)
        return give_up(creature, true);
    // A crate lying in its owner's workshop is counted as stock, so taking it out lowers the
    // room's counts and the owner's item list. This has to come before the drag, while the crate's
    // position still tells which room it lies in.
    if (Room* room = get_room_at_position(&crate->position);
        room != nullptr && room->kind == RoK_WORKSHOP && room->owner == crate->owner) {
        if (room->stored_amount > 0) room->stored_amount--;
        if (room->used_capacity > 0) room->used_capacity--;
        if (owner_has_dungeon(crate->owner)) workshop_remove_item(crate->owner, 8, trap->model);
    }
    creature_drag_object(creature, crate);
    if (!walk_backwards_to(creature, trap->position, CrSt_ARMING_TRAP)) return give_up(creature, true);
    return 1;
}

s16 process_arming_trap(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    Thing* crate = dragged_thing(creature);
    s16 result = 0;
    // Only the crate assigned at pick-up is accepted, not whatever else the creature may be
    // dragging.
    if (crate != nullptr && crate->index == cctrl->job_thing) {
        const s32 kind = crate_kind_of_model(crate->model);
        // The trap is looked up afresh by kind on the creature's subtile, so job_trap is not
        // needed here and a trap removed during the walk is simply not found.
        Thing* trap =
            mapwho_find_thing(TCls_Trap, kind, creature->position.x >> 8, creature->position.y >> 8);
        // A trap that still has shots, perhaps armed by another worker meanwhile, does not use up
        // the crate. The range test on kind protects the index into workshop_item_stats.
        if (trap != nullptr && trap->trap_shots == 0 && kind > 0 && kind < TRAP_KINDS_COUNT) {
            trap->trap_shots = static_cast<s8>(game.workshop_item_stats[kind].shots);
            if (owner_has_dungeon(trap->owner)) dungeon_get(static_cast<u32>(trap->owner))->traps_armed++;
            // The crate is released before it is deleted, so that the creature is not left
            // attached to a deleted thing.
            creature_drop_dragged_object(creature, crate);
            thing_delete(crate, 0);
            result = 1;
        }
    }
    creature_set_start_state(creature);
    return result;
}

s16 process_picking_up_workshop_crate(Thing* creature) {
    Thing* crate = thing_get(control(creature)->job_thing);
    if (!within_reach(creature, crate)) return give_up(creature, true);
    // Room and point are settled before the drag begins, so when there is no space the crate stays
    // untouched where it lies.
    Room* room = find_nearest_room_with_spare_storage(creature, creature->owner, RoK_WORKSHOP, 0);
    MapPosition pos{};
    if (room == nullptr || !find_random_point_in_room_for_thing(crate, room, &pos))
        return give_up(creature, true);
    creature_drag_object(creature, crate);
    if (!walk_backwards_to(creature, pos, CrSt_STORING_CRATE_IN_WORKSHOP)) return give_up(creature, true);
    return 1;
}

s16 process_storing_crate_in_workshop(Thing* creature) {
    Thing* crate = dragged_thing(creature);
    // Other workers may have filled the workshop during the walk, hence the second capacity test.
    // On failure the crate is still attached and falls to cleanup_drop_dragged.
    Room* room = room_of_owner_at(creature, RoK_WORKSHOP);
    if (crate == nullptr || room == nullptr || room->used_capacity >= room->total_capacity)
        return give_up(creature, true);
    creature_drop_dragged_object(creature, crate);
    // The new owner matters later: process_picking_up_trap_crate takes a crate off the stock only
    // when the crate and the workshop have the same owner.
    crate->owner = creature->owner;
    // Both room counts and the player's item list rise together; taking a crate out for a trap
    // lowers the same three.
    room->stored_amount++;
    room->used_capacity++;
    workshop_item_add(creature->owner, crate_item_class_of_model(crate->model),
                      crate_kind_of_model(crate->model));
    control(creature)->job_trap = 0;
    creature_set_start_state(creature);
    return 1;
}

s16 process_picking_up_spellbook(Thing* creature) {
    Thing* book = thing_get(control(creature)->job_thing);
    if (!within_reach(creature, book)) return give_up(creature);
    // The destination is found before the old room is touched, so a keeper without space for the
    // book takes no power away from anybody.
    Room* room = find_nearest_room_with_spare_capacity(creature, creature->owner, RoK_RESEARCH, 0, 0);
    MapPosition pos{};
    if (room == nullptr || !find_random_point_in_room_for_thing(book, room, &pos)) return give_up(creature);
    // A book in its owner's research room stands for a power that owner has. The power is lost
    // here, at pick-up, and the new owner gains it only in process_storing_spellbook.
    if (Room* from = get_room_at_position(&book->position);
        from != nullptr && from->kind == RoK_RESEARCH && from->owner == book->owner) {
        if (from->stored_amount > 0) {
            from->stored_amount--;
            if (from->used_capacity > 0) from->used_capacity--;
            power_take_from_player(book_power_of_model(book->model), from->owner);
            // The local player hears one message as the loser of the book and another as the
            // keeper whose creature takes it; the loser's message has precedence.
            if (from->owner == my_player_number)
                announce_play(50, 0, 1);
            else if (creature->owner == my_player_number)
                announce_play(47, 0, 1);
        } else {
            report_error(ROOM_JOBS_MODULE, __LINE__, "TRYING TO REMOVE SPELL FROM A ROOM WITH NO SPELL");
        }
    }
    creature_drag_object(creature, book);
    if (!creature_move_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0)) return give_up(creature);
    creature->continue_state = CrSt_STORING_SPELLBOOK;
    return 1;
}

s16 process_storing_spellbook(Thing* creature) {
    Thing* book = dragged_thing(creature);
    Room* room = room_of_owner_at(creature, RoK_RESEARCH);
    if (book != nullptr && room != nullptr) {
        const s32 power = book_power_of_model(book->model);
        // A book without a power, or a room already full of books, gives nothing, yet the book is
        // still dropped here and changes owner. With no book or no research room of its own the
        // creature just goes to its start state.
        if (power != 0 && room->stored_amount < room->total_capacity) {
            room->stored_amount++;
            room->used_capacity++;
            power_give_to_player(power, creature->owner);
        }
        creature_drop_dragged_object(creature, book);
        book->owner = creature->owner;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_picking_up_body(Thing* creature) {
    Thing* body = thing_get(control(creature)->job_thing);
    // The class is tested as well as the reach, because the stored index may by now belong to
    // something that is not a body.
    if (!within_reach(creature, body) || body->thing_class != TCls_DeadCreature) return give_up(creature);
    Room* room = find_nearest_room_with_spare_capacity(creature, creature->owner, RoK_GRAVEYARD, 0, 1);
    MapPosition pos{};
    if (room == nullptr || !find_random_point_in_room(creature, room, &pos)) return give_up(creature);
    creature_drag_object(creature, body);
    if (!walk_backwards_to(creature, pos, CrSt_STORING_BODY_IN_GRAVEYARD)) return give_up(creature);
    return 1;
}

s16 process_storing_body_in_graveyard(Thing* creature) {
    Thing* body = dragged_thing(creature);
    Room* room = room_of_owner_at(creature, RoK_GRAVEYARD);
    if (body == nullptr || room == nullptr || room->used_capacity >= room->total_capacity)
        return give_up(creature);
    creature_drop_dragged_object(creature, body);
    // The body gets its new owner before graveyard_add_body receives it; this routine does not
    // touch the room's counts itself.
    body->owner = creature->owner;
    graveyard_add_body(body, room);
    creature_set_start_state(creature);
    return 1;
}

s16 process_picking_up_prisoner(Thing* creature) {
    Thing* prisoner = thing_get(control(creature)->job_prisoner);
    // The prisoner must still be unconscious; one that has come round during the approach is left
    // alone.
    if (!within_reach(creature, prisoner) || prisoner->active_state != CrSt_UNCONSCIOUS)
        return give_up(creature);
    // The owner must have a dungeon before its number may be used to fetch one. The keeper must
    // also still have a prison and bit 0x01 of its tendencies set.
    if (!owner_has_dungeon(creature->owner)) return give_up(creature);
    const Dungeon* d = dungeon_get(static_cast<u32>(creature->owner));
    if (d->room_kind_first[RoK_PRISON] == 0 || !(d->tendencies & 0x01)) return give_up(creature);
    Room* room = find_nearest_room_with_spare_capacity(creature, creature->owner, RoK_PRISON, 0, 1);
    MapPosition pos{};
    if (room == nullptr || !find_random_point_in_room(creature, room, &pos)) return give_up(creature);
    // The walk is started before the prisoner is taken up, so a refused walk leaves the prisoner
    // neither flagged nor linked; give_up would not undo that.
    if (!creature_move_backwards_to_subtile(creature, pos.x >> 8, pos.y >> 8, 0)) return give_up(creature);
    job_carry(creature, prisoner);
    creature->continue_state = CrSt_CARRYING_PRISONER;
    return 1;
}

s16 process_carrying_prisoner(Thing* creature) {
    Thing* prisoner = dragged_thing(creature);
    if (prisoner != nullptr && prisoner->active_state == CrSt_UNCONSCIOUS &&
        room_of_owner_at(creature, RoK_PRISON)) {
        // Putting down comes first, so that the prisoner is no longer flagged as carried and
        // already stands on the prison floor when its imprisonment begins.
        job_put_down(creature);
        initialise_creature_state(prisoner, CrSt_STARTING_IMPRISONMENT);
        control(prisoner)->control_flags |= CCF_AWAY_FROM_HOME;
        creature_set_start_state(creature);
        return 1;
    }
    // The prisoner is still carried at this point; the clean-up of the state puts it down where
    // the worker stands.
    return give_up(creature);
}

// ---- Leaving, wandering, dropping in ------------------------------------------------------

s16 process_leaving_room(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    Room* room = get_room_thing_is_in(creature);
    // This is also the normal end: after the walk the state runs again, finds the creature outside
    // leave_room and gives up. A room without slabs is stopped here too, before its count is used
    // as a random range.
    if (room == nullptr || room->index != cctrl->leave_room || room->slab_count == 0)
        return give_up(creature);
    static constexpr s8 around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const SlabMapEntry* own = slab_map_entry(subtile_to_slab[creature->position.x >> 8],
                                             subtile_to_slab[creature->position.y >> 8]);
    // The search starts at a random slab and wraps round the room's list at most once, so
    // creatures leaving a large room spread over its edges.
    s32 slab = nth_slab(room, static_cast<s32>(game_random(room->slab_count)));
    for (s32 k = 0; k < room->slab_count && slab != 0; ++k, slab = next_slab_wrapping(room, slab)) {
        const s32 sx = slab % MAP_SLABS, sy = slab / MAP_SLABS;
        for (const auto& d : around) {
            const s32 nx = sx + d[0], ny = sy + d[1];
            if (!slab_is_on_map(nx, ny)) continue;
            const SlabMapEntry* e = slab_map_entry(nx, ny);
            if (!slab_type_is_open_ground(e->kind)) continue;
            // A neighbour of the same kind and owner as the slab underfoot is taken for the same
            // room and passed over. The owner is held in the low three bits.
            if (e->kind == own->kind && (e->owner & 7) == (own->owner & 7)) continue;
            cctrl->assigned_job = 0;
            // The target is the middle of the slab's centre subtile: slab 10 gives subtile 31 and
            // map position 31 * 256 + 128 = 8064.
            const MapPosition target{static_cast<u16>((3 * nx + 1) * 256 + 128),
                                     static_cast<u16>((3 * ny + 1) * 256 + 128), 0};
            // With no way there the creature keeps its state, and a later call tries again from
            // another random slab.
            if (!creature_can_navigate_to(creature, &target, 0)) return 1;
            if (!creature_move_to_subtile(creature, 3 * nx + 1, 3 * ny + 1, 0)) {
                report_error(ROOM_JOBS_MODULE, __LINE__, "Cannot nav outside room");
                return give_up(creature);
            }
            creature->continue_state = CrSt_LEAVING_ROOM;
            return 1;
        }
    }
    return give_up(creature);
}

s16 process_starting_local_wander(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    s32 x = 0, y = 0;
    if (!random_walk_around(creature, creature->position.x >> 8, creature->position.y >> 8, &x, &y))
        return give_up(creature);
    // The first walk is followed by up to ten more: process_local_wandering takes one off before
    // each walk and gives up once it finds 0.
    cctrl->wander_count = 10;
    // The end of the first walk becomes the fixed centre. Later targets are measured from it and
    // not from the creature, so the wandering does not drift away.
    cctrl->wander_x = static_cast<u16>(x);
    cctrl->wander_y = static_cast<u16>(y);
    creature->continue_state = CrSt_LOCAL_WANDERING;
    return 1;
}

s16 process_local_wandering(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    if (cctrl->wander_count == 0) return give_up(creature);
    cctrl->wander_count--;
    s32 x = 0, y = 0;
    if (!random_walk_around(creature, cctrl->wander_x, cctrl->wander_y, &x, &y)) return give_up(creature);
    creature->continue_state = CrSt_LOCAL_WANDERING;
    return 1;
}

s16 process_dropping_from_ceiling(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    // The unsigned field is read as signed: above 0 the creature waits, at 0 it is placed under
    // the ceiling, below 0 it falls. Taking 1 from 0 stores 65535, which reads back as -1.
    const s16 timer = static_cast<s16>(cctrl->state_timer);
    if (timer == 0) {
        MapPosition pos = creature->position;
        // The creature's top ends one unit below the ceiling: a ceiling of 2048 and a height of
        // 300 give z 1747.
        pos.z = static_cast<u16>(get_ceiling_height_at(&creature->position) - creature->height - 1);
        thing_set_position(creature, &pos);
    } else if (timer < 0) {
        // A flying creature need not reach the floor for the drop to be over.
        if (creature->position.z <= creature->floor_height || (creature->movement_flags & TMV_FLYING)) {
            if (owner_is_neutral(creature->owner))
                initialise_creature_state(creature, CrSt_NEUTRAL_WANDERING);
            else
                creature_set_start_state(creature);
        }
    }
    cctrl->state_timer = static_cast<u16>(timer - 1);
    return 0;
}

// ---- The chicken change -------------------------------------------------------------------

s16 process_becoming_chicken(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    creature_set_speed(creature, 0);
    if (cctrl->state_timer > 0) cctrl->state_timer--;
    if (cctrl->state_timer > 0) {
        creature->draw_flags |= 0x01;
        if (Thing* e = thing_new_effect_element(&creature->position, 59, creature->owner))
            e->sprite_size = static_cast<u16>(cctrl->state_timer * 1200 / 10 + 300);
        return 0;
    }
    cctrl->state_flags |= CSF_CHICKEN;
    creature->draw_flags = static_cast<u8>(creature->draw_flags & ~0x01);
    creature->sprite_size = 300;
    internal_set_creature_state(creature, CrSt_CHICKEN_WANDERING);
    return 1;
}

s16 process_turning_back_from_chicken(Thing* creature) {
    CreatureControl* cctrl = control(creature);
    creature_set_speed(creature, 0);
    if (cctrl->state_timer > 0) cctrl->state_timer--;
    if (cctrl->state_timer > 0) {
        creature->draw_flags |= 0x01;
        if (Thing* e = thing_new_effect_element(&creature->position, 59, creature->owner))
            e->sprite_size =
                static_cast<u16>((300 + cctrl->exp_level * 300 / 20) * (10 - cctrl->state_timer) / 10);
        return 0;
    }
    creature->draw_flags = static_cast<u8>(creature->draw_flags & ~0x01);
    cctrl->immobile_flags = static_cast<u8>(cctrl->immobile_flags & ~0x01);
    // The chicken flag goes before the start state is set, so that state is chosen for a creature
    // no longer marked as a chicken.
    cctrl->state_flags = static_cast<u8>(cctrl->state_flags & ~CSF_CHICKEN);
    creature->sprite_size = static_cast<u16>(300 + cctrl->exp_level * 300 / 20);
    creature_set_start_state(creature);
    return 1;
}

// ---- Timed states -------------------------------------------------------------------------

s16 process_reacting_to_enemy_body(Thing* creature) {
    sound_on_thing(creature, 171, 100, 0, 3, 1, 6, 256);
    if (count_down(creature)) {
        // The stamp marks the end of the reaction, not its beginning.
        control(creature)->last_body_reaction_turn = game.GameTurn;
        creature_set_start_state(creature);
        return 1;
    }
    return 0;
}

s16 process_standing_angry(Thing* creature) {
    timed_sound(creature, SOUND_KIND_ANGRY);
    if (count_down(creature)) {
        control(creature)->rest_turn = game.GameTurn;
        creature_set_start_state(creature);
        return 1;
    }
    return 0;
}

s16 process_celebrating(Thing* creature) {
    return timed_with_instance(creature, SOUND_KIND_CELEBRATE, INSTANCE_CELEBRATE);
}

// Shares its sound with process_standing_angry but, unlike that state, also waits for its instance
// to finish.
s16 process_refusing_job(Thing* creature) {
    return timed_with_instance(creature, SOUND_KIND_ANGRY, INSTANCE_REFUSE);
}
