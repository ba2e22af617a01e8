// The prison: captives, their escape and rising as skeletons, and the beating of prisoners.
#include "game/creatures/prison.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/food.h"
#include "game/creatures/instance.h"
#include "game/creatures/moodneed.h"
#include "game/creatures/worker_jobs.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/spell.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

namespace {

// Carries a captive from its arrival in a prison through hunger, chickens and rattling to its
// rising or escape, and sends creatures to beat the captives of their own prison. Starting
// imprisonment enters the captive among the room's workers and sets the imprisoned state. Each
// turn of that state rechecks the room, then runs prison_work_turn, and the captive moves about
// when that returns 0. The two halves meet in the room's worker list, from which the beater picks
// its victim. Walks started for a captive set continue_state, so it comes back to the imprisoned
// state afterwards.
constexpr const char* PRISON_MODULE = "prison";

// Announcements of the prison's owner: the prison is full, a skeleton rose, a captive escaped.
constexpr s32 PRISON_ANNOUNCE_FULL = 26;
constexpr s32 PRISON_ANNOUNCE_SKELETON = 55;
constexpr s32 PRISON_ANNOUNCE_ESCAPE = 57;
// The captive's cycle: it walks for 200 turns, rattles the bars until 250, then walks again.
constexpr u32 PRISON_WALK_TURNS = 200;
// Both ends are open for rattling: 201 to 249 turns after state_turn it rattles, at 200 it still
// walks, and 250 restarts the clock.
constexpr u32 PRISON_RATTLE_END = 250;
// The gap must be exceeded, so sounds are at least 33 turns apart and one rattling spell holds two
// at most.
constexpr u32 PRISON_RATTLE_SOUND_GAP = 32;
constexpr s32 PRISON_SOUND_RATTLE = 4;
constexpr u32 PRISON_CHECK_PERIOD = 64; // turns between escape checks and chicken searches
constexpr s32 PRISON_SAMPLE_EAT = 112;  // 112..114
constexpr s32 PRISON_SKELETON_KIND = 15;
constexpr s32 PRISON_BODY_EFFECT = 10;
// The beating: instance 7, backing off inside 156, striking within 2048.
constexpr s32 PRISON_BEAT_INSTANCE = 7;
constexpr s32 PRISON_BEAT_TOO_CLOSE = 156;
constexpr s32 PRISON_BEAT_REACH = 2048;
constexpr s32 PRISON_SPELL_FREEZE = 3;
constexpr s32 PRISON_SPELL_INVISIBLE = 9;
constexpr s32 PRISON_SPELL_SPEED = 11;

CreatureControl* prison_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool prison_owner_is_local(s32 owner) {
    return owner == my_player_number;
}

// The prison the captive works in, when it still is one.
Room* prison_work_room(const Thing* creature) {
    const u16 number = prison_cctrl(creature)->work_room;
    if (number == 0) return nullptr;
    Room* room = room_get(number);
    // A number alone is not enough, as the room record must still be in use and still be a prison.
    // The callers answer null by sending the captive to its start state.
    if (!(room->room_flags & RoF_IN_USE) || room->kind != RoK_PRISON) return nullptr;
    return room;
}

// A creature of the prison's owner rises where the captive died.
void prison_make_skeleton(Thing* captive, const Room* room) {
    CreatureControl* cctrl = prison_cctrl(captive);
    // The skeleton is made while the captive still exists, because position and level are taken
    // from it. If creation fails, the captive is not killed here.
    Thing* skeleton = thing_new_creature(&captive->position, PRISON_SKELETON_KIND, room->owner);
    if (thing_is_invalid(skeleton)) {
        report_error(PRISON_MODULE, __LINE__, "COULDN'T CREATE SKELETON IN PRISON");
        return;
    }
    creature_set_level_full_health(skeleton, cctrl->exp_level);
    creature_set_start_state(skeleton);
    // The rule asks for the body effect of some kinds only under one installed language;
    // rules never read a local setting, so every machine takes the other languages' rule.
    if (creature_stats_of(captive).keeps_body_style) create_effects_in_thing_volume(captive, PRISON_BODY_EFFECT);
    creature_kill(captive, nullptr, -1, 1, 0, 1);
    // Owners outside the dungeon range have no dungeon record, so nothing is counted for them.
    if (room->owner >= 0 && room->owner < DUNGEONS_COUNT) dungeon_get(u32(room->owner))->skeletons_from_prison++;
}

// A chicken lying on the subtile, or null.
Thing* prison_chicken_at(s32 x, s32 y) {
    Thing* found = nullptr;
    // The guard ends the walk even if the subtile's list should loop back on itself.
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class == TCls_Object && t->model == ObM_CHICKEN) {
            found = t;
            break;
        }
    }
    return found;
}

// The captive eats a chicken on its subtile, or walks to one in the prison: 1 when it did.
bool prison_eat_chicken(Thing* captive, const Room* room) {
    if (creature_stats_of(captive).eats == 0) return false;
    CreatureControl* cctrl = prison_cctrl(captive);
    // A chicken underfoot is eaten at once, on any turn; the periodic search further down is for
    // chickens elsewhere in the room.
    if (Thing* chicken = prison_chicken_at(thing_stl_x(captive), thing_stl_y(captive))) {
        sound_on_thing(captive, PRISON_SAMPLE_EAT + s32(game_random(3)), 100, 0, 3, 0, 2, 256);
        // This can run during a walk, since prison_work_turn is also the check routine of walks.
        // The walk is ended first, so that the captive eats as a prisoner standing still.
        if (captive->active_state == CrSt_WALKING_TO_POSITION) internal_set_creature_state(captive, CrSt_IMPRISONED);
        instance_set_on_creature(captive, CrInst_EAT, nullptr);
        thing_delete(chicken, 0);
        if (room->owner >= 0 && room->owner < DUNGEONS_COUNT) dungeon_get(u32(room->owner))->chickens_eaten++;
        return true;
    }
    // Adding the thing number spreads the searches over the turns: captive 10 searches on turns
    // 54, 118 and so on.
    if ((captive->index + game.GameTurn) % PRISON_CHECK_PERIOD != 0) return false;
    // A chicken still lies where the captive is heading, so the walk is left alone instead of
    // being aimed at another one.
    if (prison_chicken_at(cctrl->move_target.x >> 8, cctrl->move_target.y >> 8) != nullptr) return false;
    Thing* chicken = find_random_thing_in_room(TCls_Object, ObM_CHICKEN, room);
    // The straight line to the chicken must stay inside this room, which keeps the walk from being
    // aimed across ground outside the prison.
    if (chicken == nullptr || (chicken->in_use_flags & TF_CONTROLLED) ||
        !line_stays_in_room(&captive->position, &chicken->position, room->index))
        return false;
    if (!creature_move_to_subtile(captive, thing_stl_x(chicken), thing_stl_y(chicken), 0)) return false;
    captive->continue_state = CrSt_IMPRISONED;
    // The chicken is marked after the move was accepted, so a failed move leaves it unmarked for
    // others.
    mark_food_targeted(chicken);
    return true;
}

// The captive walks about its cell and rattles the bars at times.
s16 prisoner_movement(Thing* captive, const Room* room) {
    CreatureControl* cctrl = prison_cctrl(captive);
    if (cctrl->instance_id != CrInst_NONE) return 0;
    // With state_turn 1000 the captive walks up to turn 1200, may rattle from 1201 to 1249 and
    // starts over at 1250. A walk that lasts past the whole window skips the rattling of that
    // cycle.
    const u32 d = game.GameTurn - cctrl->state_turn;
    if (d > PRISON_WALK_TURNS && d < PRISON_RATTLE_END) {
        instance_set_on_creature(captive, CrInst_ANIMATE_15, nullptr);
        if (game.GameTurn - cctrl->prison_rattle_turn > PRISON_RATTLE_SOUND_GAP) {
            creature_play_sound(captive, PRISON_SOUND_RATTLE, 2, 0);
            cctrl->prison_rattle_turn = game.GameTurn;
        }
        return 1;
    }
    // The clock restarts and a new walk is tried in the same turn.
    if (d >= PRISON_RATTLE_END) cctrl->state_turn = game.GameTurn;
    if (creature_move_within_room(captive, room)) captive->continue_state = CrSt_IMPRISONED;
    return 0;
}

bool prison_prisoner_frozen(const Thing* prisoner) {
    return (prison_cctrl(prisoner)->immobile_flags & CIF_FROZEN) != 0;
}

} // namespace

s16 process_starting_imprisonment(Thing* creature) {
    CreatureControl* cctrl = prison_cctrl(creature);
    cctrl->target_room = 0;
    Room* room = get_room_thing_is_in(creature);
    if (room != nullptr && room->kind == RoK_PRISON) {
        // A refusal by the room is treated as a full prison: the owner hears of it if local, and
        // the creature is let go to its start state below.
        if (room_add_creature(creature, room)) {
            cctrl->state_turn = game.GameTurn;
            cctrl->control_flags |= CCF_AWAY_FROM_HOME;
            internal_set_creature_state(creature, CrSt_IMPRISONED);
            // Zero puts the last rattle far in the past, so the first one of this stay is not held
            // back by the sound gap.
            cctrl->prison_rattle_turn = 0;
            // Speed and invisibility do not last into captivity; each is ended if its flag shows
            // it active.
            if (cctrl->spell_flags & CSPF_SPEED) spell_terminate_on_thing(creature, PRISON_SPELL_SPEED);
            if (cctrl->spell_flags & CSPF_INVISIBLE) spell_terminate_on_thing(creature, PRISON_SPELL_INVISIBLE);
            if (creature->light_number != 0) {
                light_delete(creature->light_number);
                // The number is cleared with the light, so that it can't refer to a deleted light
                // later.
                creature->light_number = 0;
            }
            return 1;
        }
        if (prison_owner_is_local(room->owner)) announce_play(PRISON_ANNOUNCE_FULL, 0, 1);
        cctrl->control_flags = u8(cctrl->control_flags & ~CCF_AWAY_FROM_HOME);
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_imprisoned(Thing* creature) {
    Room* room = prison_work_room(creature);
    // The captive must stand in the very room it is registered with; being carried or moved into
    // another prison ends this stay too.
    if (room == nullptr || get_room_thing_is_in(creature) != room) {
        creature_set_start_state(creature);
        return 0;
    }
    // A prison filled exactly to capacity keeps its captives: 6 of 6 holds, 7 of 6 lets this one
    // go. This matters when the room loses capacity after they were taken in.
    if (room->used_capacity > room->total_capacity) {
        if (prison_owner_is_local(room->owner)) announce_play(PRISON_ANNOUNCE_FULL, 0, 1);
        creature_set_start_state(creature);
        return 0;
    }
    const s16 result = prison_work_turn(creature);
    // Movement is for a result of 0, since otherwise the captive is eating, was reset or has just
    // been replaced by a skeleton.
    if (result == 0) prisoner_movement(creature, room);
    return result;
}

s16 cleanup_imprisoned(Thing* creature) {
    CreatureControl* cctrl = prison_cctrl(creature);
    cctrl->control_flags = u8(cctrl->control_flags & ~CCF_AWAY_FROM_HOME);
    room_remove_creature(creature);
    return 1;
}

s16 prison_work_turn(Thing* creature) {
    Room* room = prison_work_room(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 1;
    }
    // Hunger comes first because it can take health, and the test for rising below must see the
    // health of this turn.
    creature_count_hunger(creature);
    // A chance of 0 or 1 means certain rising and skips the roll, so game_random is not asked for
    // a range of 0. With 4, one roll in four succeeds.
    if (creature->health < 0 && creature_stats_of(creature).becomes_skeleton &&
        (game.skeleton_chance <= 1 || game_random(game.skeleton_chance) == 0)) {
        if (prison_owner_is_local(room->owner)) announce_play(PRISON_ANNOUNCE_SKELETON, 0, 1);
        prison_make_skeleton(creature, room);
        // The captive may already be killed here, so nothing after this may use it.
        return -1;
    }
    if (prison_cctrl(creature)->instance_id == CrInst_NONE && prison_eat_chicken(creature, room)) return 1;
    // Escape is tested on the same staggered turns as the chicken search, which spares a walk over
    // all slabs of the room every turn.
    if ((creature->index + game.GameTurn) % PRISON_CHECK_PERIOD == 0 &&
        prison_touches_ground_of(room, creature->owner)) {
        if (prison_owner_is_local(room->owner)) announce_play(PRISON_ANNOUNCE_ESCAPE, 0, 1);
        creature_set_start_state(creature);
        return 1;
    }
    return 0;
}

int prison_touches_ground_of(const Room* room, s32 player) {
    if (room->owner == player) return 0;
    // A slab number is y times MAP_SLABS plus x, and 0 ends the chain. The slab count bounds the
    // loop as well.
    s32 slab = room->first_slab;
    for (s32 seen = 0; slab != 0 && seen < room->slab_count; ++seen) {
        if (slab_touches_player_ground(player, slab % MAP_SLABS, slab / MAP_SLABS)) return 1;
        slab = s32(room_next_slab(u32(slab)));
    }
    return 0;
}

Thing* choose_prisoner_to_attack(Thing* creature) {
    if (creature->owner < 0 || creature->owner >= game.neutral_player_number) return nullptr;
    Room* room = find_nearest_room_with_min_used(creature, creature->owner, RoK_PRISON, 0, 1);
    if (room == nullptr) return nullptr;
    Thing* last_free = nullptr;
    Thing* soonest = nullptr;
    s32 soonest_left = 0;
    u16 n = room->first_room_worker;
    for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* prisoner = thing_get(n);
        n = prison_cctrl(prisoner)->next_room_worker;
        if (!prison_prisoner_frozen(prisoner)) {
            // Each free prisoner overwrites the one before, so the last in the list wins, and any
            // free one is preferred to a frozen one.
            last_free = prisoner;
            continue;
        }
        const s32 left = thing_affected_by_spell(prisoner, PRISON_SPELL_FREEZE);
        // Equal times keep the earlier prisoner: with 40, 12 and 12 turns left the second is
        // chosen. A frozen prisoner with no time left on the spell is passed over.
        if (left > 0 && (soonest == nullptr || left < soonest_left)) {
            soonest = prisoner;
            soonest_left = left;
        }
    }
    return last_free != nullptr ? last_free : soonest;
}

int creature_can_attack_prisoners(Thing* creature) {
    if (!creature_has_instance(creature, PRISON_BEAT_INSTANCE)) return 0;
    if (creature->owner < 0 || creature->owner >= game.neutral_player_number) return 0;
    // The same room query as in choose_prisoner_to_attack, so the job is judged by the prison the
    // victim would come from.
    Room* room = find_nearest_room_with_min_used(creature, creature->owner, RoK_PRISON, 0, 1);
    return room != nullptr && creature_can_reach_room(creature, room, 0) ? 1 : 0;
}

s16 process_attacking_prisoners(Thing* creature) {
    CreatureControl* cctrl = prison_cctrl(creature);
    if (cctrl->instance_id != CrInst_NONE) return 1;
    // While the blow recharges the creature strolls to a neighbouring slab and returns to this
    // state.
    if (!creature_instance_is_ready(creature, PRISON_BEAT_INSTANCE)) {
        if (creature_move_to_random_adjacent_slab(creature)) creature->continue_state = CrSt_ATTACKING_PRISONERS;
        return 1;
    }
    Thing* prisoner = choose_prisoner_to_attack(creature);
    if (prisoner == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    const s32 distance = get_combat_distance(creature, prisoner);
    // At distance 100 it backs away, from 156 to 2048 it strikes if it sees the prisoner, and at
    // 3000, or without sight, it steps closer.
    if (distance < PRISON_BEAT_TOO_CLOSE) {
        creature_back_away(creature, prisoner, CrSt_ATTACKING_PRISONERS, 1);
    } else if (distance <= PRISON_BEAT_REACH && creature_sees_target_in_range(creature, prisoner, distance)) {
        instance_set_on_creature(creature, PRISON_BEAT_INSTANCE, prisoner);
    } else {
        creature_step_towards(creature, &prisoner->position, cctrl->move_speed, 0, 0);
    }
    return 1;
}
