/*
 * Moves invading creatures from state to state: a handler runs for one creature, sets up a walk or
 * a fight, and leaves in continue_state what follows on arrival. The seeking handler first settles
 * on a player, then turns the creature's objective into a trip to a room, a creature or a gate, or
 * into a fight with the heart. What must last between turns (target player and room, check stamps,
 * timers) sits in the creature's control record. Helpers answer 0 when nothing could be set up, so
 * that their callers can choose another aim. Guarding a post and laying down gold are separate
 * small cycles.
 */
#include "game/creatures/good.h"

#include <algorithm>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/scrsupp.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/creatures/instance.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"

namespace {

constexpr const char* HERO_MODULE = "good";
// Turns between a hero's checks that its target can still be reached.
constexpr u32 HERO_TARGET_CHECK_TURNS = 400;
// Turns between a hero's choices of a target player.
constexpr u32 HERO_RETARGET_TURNS = 64;
// Turns during which a hero that has no target and found no slab to wander to tries just to
// wander, without looking for a target.
constexpr u32 HERO_IDLE_TURNS = 16;
// A heart object in this state still exists as a thing but no longer counts as standing.
constexpr u8 HEART_DESTROYED_STATE = 3;
constexpr s32 ANNOUNCE_ROOM_ATTACKED = 15;
constexpr s32 HERO_PLAYERS = 5;
// A list cannot hold more members than there are things, so a longer walk means the links form a
// loop.
constexpr u32 HERO_LIST_LIMIT = THINGS_COUNT;

CreatureControl* hero_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// The centre lies half a subtile past the corner: with 256 units to a subtile, subtile 10 gives 10
// * 256 + 128 = 2688. The height is left at 0.
MapPosition hero_subtile_centre(s32 x, s32 y) {
    return MapPosition{static_cast<u16>(x * SUBTILE_UNITS + SUBTILE_UNITS / 2),
                       static_cast<u16>(y * SUBTILE_UNITS + SUBTILE_UNITS / 2), 0};
}

// A walk to the subtile with the continue state: 1 when it was set up.
int hero_walk_to(Thing* creature, s32 x, s32 y, s32 continue_state) {
    if (!creature_move_to_subtile(creature, x, y, 0)) return 0;
    creature->continue_state = static_cast<u8>(continue_state);
    return 1;
}

// Steps to a random neighbouring slab and comes back to the seeking state there, so wandering is a
// chain of short walks with a new decision after each.
int hero_wander(Thing* creature) {
    if (!creature_move_to_random_adjacent_slab(creature)) return 0;
    creature->continue_state = CrSt_HERO_SEEKING_OBJECTIVE;
    return 1;
}

// The room of another owner whose slab is under the subtile, or null.
Room* hero_enemy_room_at(const Thing* creature, s32 x, s32 y) {
    Room* room = get_room_at_subtile(x, y);
    if (room == nullptr || room->owner == creature->owner) return nullptr;
    return room;
}

// The event goes to the room's owner, whoever that is; the spoken warning is played just when that
// owner is the local player.
void hero_room_attack_event(const Room* room) {
    event_create_or_refresh_near(room->centre_x * SUBTILE_UNITS + SUBTILE_UNITS / 2,
                                 room->centre_y * SUBTILE_UNITS + SUBTILE_UNITS / 2, EvK_ROOM_UNDER_ATTACK,
                                 room->owner, 0);
    if (room->owner == my_player_number) announce_play(ANNOUNCE_ROOM_ATTACKED, 400, 1);
}

// Sends the creature to the player's nearest room, leaving out the heart and the entrance. The
// owner is warned when the hero sets out, not when it arrives.
int hero_go_for_room(Thing* creature, s32 player) {
    Room* room = find_nearest_room_except_kinds(creature, player, RoK_DUNGEON_HEART, RoK_ENTRANCE, 0);
    if (room == nullptr) return 0;
    MapPosition pos{};
    if (!find_random_point_in_room(creature, room, &pos)) return 0;
    // The route to a random point of the room is tried first, so an unreachable room is refused
    // quietly; a room move that fails after this is unexpected and reported.
    if (!creature_setup_route(creature, &pos, 0)) return 0;
    if (!creature_move_to_room(creature, room, 0)) {
        report_error(HERO_MODULE, __LINE__, "Eh?");
        return 0;
    }
    hero_room_attack_event(room);
    creature->continue_state = CrSt_ATTACKING_ROOM;
    hero_cctrl(creature)->target_room = room->index;
    return 1;
}

// Draws one treasure room evenly in two passes: the first counts the eligible rooms, the second
// skips as many as were drawn. With three eligible and 1 drawn, the first is skipped and the
// second tried; if its walk cannot be set up the third is tried, but not the first.
int hero_go_to_treasure(Thing* creature, s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    auto eligible = [&](const Room* room) {
        // A room with no capacity in use is no goal for a thief; the others must be reachable at
        // their centre.
        if (room->used_capacity == 0) return false;
        const MapPosition centre = hero_subtile_centre(room->centre_x, room->centre_y);
        return creature_can_navigate_to(creature, &centre, 0) != 0;
    };
    u32 count = 0;
    for (u16 n = dungeon->room_kind_first[RoK_TREASURE], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        if (eligible(room)) ++count;
        n = room->next_of_kind;
    }
    // Leaving before the draw keeps game_random from a range of 0 and spends no random number when
    // there is nothing to choose.
    if (count == 0) return 0;
    const u32 chosen = game_random(count);
    u32 seen = 0;
    for (u16 n = dungeon->room_kind_first[RoK_TREASURE], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        Room* room = room_get(n);
        n = room->next_of_kind;
        if (!eligible(room)) continue;
        if (seen++ < chosen) continue;
        if (hero_walk_to(creature, room->centre_x, room->centre_y, CrSt_HERO_SEEKING_GOLD_HOARD)) {
            hero_cctrl(creature)->target_room = room->index;
            return 1;
        }
    }
    return 0;
}

// A member of the player's creature (workers: worker) list, by a draw among those that are
// on the map, not in a hand and reachable; the hero walks to it.
int hero_go_for_list(Thing* creature, s32 player, bool workers) {
    // Same two-pass draw as in hero_go_to_treasure, over a list chained through the control
    // records. The walk goes to the subtile where the chosen creature stands now; if it moves on
    // meanwhile, the hero simply resumes seeking at the old place.
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    const u16 first = workers ? dungeon->worker_list : dungeon->creature_list;
    auto eligible = [&](Thing* t) {
        if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP)) return false;
        return creature_can_navigate_to(creature, &t->position, 0) != 0;
    };
    u32 count = 0;
    u32 guard = 0;
    for (u16 n = first; n != 0 && guard < HERO_LIST_LIMIT; ++guard) {
        Thing* t = thing_get(n);
        n = hero_cctrl(t)->next_creature;
        if (eligible(t)) ++count;
    }
    if (count == 0) return 0;
    const u32 chosen = game_random(count);
    u32 seen = 0;
    guard = 0;
    for (u16 n = first; n != 0 && guard < HERO_LIST_LIMIT; ++guard) {
        Thing* t = thing_get(n);
        n = hero_cctrl(t)->next_creature;
        if (!eligible(t)) continue;
        if (seen++ < chosen) continue;
        if (hero_walk_to(creature, t->position.x >> 8, t->position.y >> 8, CrSt_HERO_SEEKING_OBJECTIVE)) return 1;
    }
    return 0;
}

int hero_go_to_gate(Thing* creature) {
    const Thing* gate = find_hero_gate(creature);
    if (gate == nullptr) return 0;
    return hero_walk_to(creature, gate->position.x >> 8, gate->position.y >> 8, CrSt_HERO_ENTERING_GATE);
}

s32 hero_carried_gold(const Thing* creature) {
    return creature->gold_carried;
}

// Answers 1 when the objective led to a walk or a fight. When a room, gold or creature objective
// gives nothing to do, it is replaced by the attack on the heart and 0 is returned, so that attack
// starts on a later call and not in this one.
s16 hero_act_on_objective(Thing* creature, s32 target) {
    CreatureControl* cctrl = hero_cctrl(creature);
    int done = 0;
    switch (cctrl->hero_objective) {
        case HObj_ATTACK_ROOMS: done = hero_go_for_room(creature, target); break;
        case HObj_ATTACK_DUNGEON_HEART:
            // Refused for the creature's own owner, a player not in use or one without a heart.
            // The objective stays as it is, since there is no further one to fall back to.
            if (!hero_attack_heart(creature, target)) {
                report_error(HERO_MODULE, __LINE__, "Level design error - Player %d should have lost by now", target);
                return 0;
            }
            return 1;
        case HObj_STEAL_GOLD:
            // A partly laden hero goes for more; a full one turns to the gate. With a limit of
            // 500, carrying 499 leads to the treasure room and 500 to the gate.
            if (hero_carried_gold(creature) < creature_stat_u16(creature->model, CREATURE_STATS_GOLD_HOLD))
                done = hero_go_to_treasure(creature, target);
            else
                done = hero_go_to_gate(creature);
            break;
        default:
            // Objectives without a case of their own end up here as a hunt. Half the time the
            // creature list is tried first; the worker list follows when the draw went the other
            // way or no creature could be walked to.
            if (game_random(2) == 1) done = hero_go_for_list(creature, target, false);
            if (!done) done = hero_go_for_list(creature, target, true);
            break;
    }
    if (!done) {
        cctrl->hero_objective = HObj_ATTACK_DUNGEON_HEART;
        return 0;
    }
    return 1;
}

} // namespace

void hero_head_for_player(Thing* hero, s32 player, const MapPosition* pos) {
    hero_cctrl(hero)->target_player = static_cast<s8>(player);
    creature_tunnel_to_subtile(hero, pos->x >> 8, pos->y >> 8);
    hero->continue_state = CrSt_HERO_ARRIVING;
}

void hero_head_for_position(Thing* hero, const MapPosition* pos) {
    // The -1 stored as target makes hero_arriving_process hand the hero to
    // send_tunneller_to_appropriate_dungeon instead of checking a heart.
    hero_head_for_player(hero, -1, pos);
}

Thing* find_hero_gate(Thing* creature) {
    s32 n = game.thing_class_lists[TngList_Objects].first;
    for (u32 guard = 0; n > 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
        Thing* object = thing_get(static_cast<u32>(n));
        n = object->next_of_class;
        // List order decides, not distance: a nearer gate further down the list is not considered
        // once an earlier one has a route.
        if (object->model == ObM_HERO_GATE && creature_setup_route(creature, &object->position, 0)) return object;
    }
    return nullptr;
}

int hero_can_reach_player_heart(Thing* creature, s32 player) {
    if (player < 0 || player >= HERO_PLAYERS) return 0;
    const Player* p = player_get(static_cast<u32>(player));
    if (!(p->player_flags & PLF_IN_USE) || p->player_kind != 1) return 0;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
    // Thing 0 means no heart, so this must come before the lookup of the heart's thing.
    if (dungeon->heart_thing == 0) return 0;
    const Thing* heart = thing_get(dungeon->heart_thing);
    if (heart->active_state == HEART_DESTROYED_STATE) return 0;
    return creature_can_navigate_to(creature, &heart->position, 0) ? 1 : 0;
}

s32 hero_choose_target_player(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    // The permission is used up even when no heart turns out to be reachable. This keeps the
    // costly route tests rare, as hero_seeking_objective_process grants it again after more than
    // HERO_TARGET_CHECK_TURNS. The lowest player number wins: with 1 and 3 reachable, 1 is chosen.
    if (!cctrl->retarget_wanted) return -1;
    cctrl->retarget_wanted = 0;
    for (s32 player = 0; player < HERO_PLAYERS; ++player)
        if (hero_can_reach_player_heart(creature, player)) return player;
    return -1;
}

// Unlike hero_can_reach_player_heart, this asks neither whether the heart can be reached nor what
// state it is in; 1 says no more than that the fight was started.
int hero_attack_heart(Thing* creature, s32 player) {
    if (player < 0 || player >= HERO_PLAYERS || player == creature->owner) return 0;
    if (!(player_get(static_cast<u32>(player))->player_flags & PLF_IN_USE)) return 0;
    const u16 heart = dungeon_get(static_cast<u32>(player))->heart_thing;
    if (heart == 0) return 0;
    creature_start_object_combat(creature, thing_get(heart));
    return 1;
}

s16 hero_seeking_objective_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    const u32 now = game.GameTurn;
    if (now < cctrl->hero_idle_until) {
        hero_wander(creature);
        return 1;
    }
    // With a target, the age of target_check_turn decides. Up to 400 turns the hero wanders and
    // acts on its objective just when no wander step was found; beyond that it tests the heart and
    // acts at once if it is still reachable. With a stamp of 1000, turn 1400 still wanders and
    // turn 1401 tests.
    if (cctrl->target_player >= 0) {
        const s32 target = cctrl->target_player;
        if (player_get(static_cast<u32>(target))->victory_state == VICTORY_LOST) {
            cctrl->target_player = -1;
        } else if (now - cctrl->target_check_turn > HERO_TARGET_CHECK_TURNS) {
            if (!hero_can_reach_player_heart(creature, target)) cctrl->target_player = -1;
        } else {
            if (hero_wander(creature)) return 0;
        }
        if (cctrl->target_player >= 0) return hero_act_on_objective(creature, target);
    }
    // The permission has to be given before the choice below, so that both can happen in the same
    // turn. Without it, the choice made after each 64 turns returns -1 at once without testing a
    // route.
    if (now - cctrl->target_check_turn > HERO_TARGET_CHECK_TURNS) {
        cctrl->target_check_turn = now;
        cctrl->retarget_wanted = 1;
    }
    if (now - cctrl->retarget_turn > HERO_RETARGET_TURNS) {
        cctrl->retarget_turn = now;
        cctrl->target_player = static_cast<s8>(hero_choose_target_player(creature));
    }
    // A hero that found a target in this call does not act on it yet; the next call does.
    if (cctrl->target_player < 0 && !hero_wander(creature)) cctrl->hero_idle_until = now + HERO_IDLE_TURNS;
    return 1;
}

// Settles where a hero goes once its tunnelling is done: on to its objective if the target's heart
// can be walked to, else to another player it can reach, else into more digging or straight at a
// heart.
s16 hero_arriving_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    if (cctrl->target_player < 0) {
        send_tunneller_to_appropriate_dungeon(creature);
        return 0;
    }
    if (hero_can_reach_player_heart(creature, cctrl->target_player)) {
        internal_set_creature_state(creature, CrSt_HERO_SEEKING_OBJECTIVE);
        return 1;
    }
    // The result is also -1 when no choice is permitted at the moment, so the fallback below does
    // not prove that every heart is cut off.
    cctrl->target_player = static_cast<s8>(hero_choose_target_player(creature));
    if (cctrl->target_player < 0) {
        const s32 player = find_appropriate_dungeon(creature);
        if (player < 0 || player >= DUNGEONS_COUNT) return 1;
        const Dungeon* dungeon = dungeon_get(static_cast<u32>(player));
        MapPosition pos{};
        // As long as the dungeon has creatures or workers and offers a position, the hero digs
        // there and comes back to this state; otherwise it starts a fight with the heart.
        if ((dungeon->worker_list != 0 || dungeon->creature_list != 0) &&
            dungeon_random_position(player, 1, creature, &pos))
            hero_head_for_player(creature, player, &pos);
        else
            hero_attack_heart(creature, player);
        return 1;
    }
    internal_set_creature_state(creature, CrSt_HERO_SEEKING_OBJECTIVE);
    return 1;
}

// Damages the room underfoot and moves on to a neighbouring slab when that one is gone.
// target_room is not consulted: a room of a different owner will do, whichever it was sent to.
s16 attacking_room_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    const s32 x = creature->position.x >> 8, y = creature->position.y >> 8;
    if (hero_enemy_room_at(creature, x, y) != nullptr) {
        // A running instance is left to finish; starting one each turn would restart the blow.
        if (cctrl->instance_id == 0) instance_set_on_creature(creature, CrInst_DAMAGE_ROOM, nullptr);
        return 1;
    }
    const s32 sx = x / SLAB_SUBTILES, sy = y / SLAB_SUBTILES;
    // The random first side keeps heroes from favouring one direction; a draw of 3 tries the sides
    // 3, 0, 1, 2.
    const u32 first = game_random(4);
    for (u32 i = 0; i < 4; ++i) {
        const u32 d = (first + i) & 3;
        // Adding 1 gives the middle of a slab's three subtiles: slab 11 gives 34. Beyond the map
        // edge slab -1 gives -2, which the range test skips.
        const s32 cx = (sx + map_sides[d][0]) * SLAB_SUBTILES + 1, cy = (sy + map_sides[d][1]) * SLAB_SUBTILES + 1;
        if (cx < 0 || cy < 0 || cx >= MAP_SUBTILES || cy >= MAP_SUBTILES) continue;
        const Room* room = hero_enemy_room_at(creature, cx, cy);
        if (room == nullptr) continue;
        if (!hero_walk_to(creature, cx, cy, CrSt_ATTACKING_ROOM)) continue;
        hero_room_attack_event(room);
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 hero_entering_gate_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    const s32 x = creature->position.x >> 8, y = creature->position.y >> 8;
    if (Thing* t = mapwho_find_thing(TCls_Object, ObM_HERO_GATE, x, y); !thing_is_invalid(t)) {
        // The loot leaves the map with the hero: it is set to zero here, not dropped or paid out.
        creature->gold_carried = 0;
        cctrl->state_timer = game.gate_time;
        // Just the low byte is kept (turn 1000 becomes 232). hero_in_gate_process cuts the gate's
        // turn the same way, so another gate put on this subtile is told apart unless its turn
        // differs by a multiple of 256.
        cctrl->gate_creation_turn = static_cast<u8>(t->creation_turn);
        thing_hide_off_map(creature);
        internal_set_creature_state(creature, CrSt_HERO_IN_GATE);
        return 1;
    }
    return 0;
}

s16 hero_in_gate_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    // The call that brings the timer to 0 goes straight on: from 3, two calls wait and the third
    // looks for the gate.
    if (cctrl->state_timer > 0) {
        cctrl->state_timer = static_cast<u16>(cctrl->state_timer - 1);
        if (cctrl->state_timer > 0) return 0;
    }
    const s32 x = creature->position.x >> 8, y = creature->position.y >> 8;
    Thing* gate = mapwho_find_thing(TCls_Object, ObM_HERO_GATE, x, y);
    if (!thing_is_invalid(gate) && static_cast<u8>(gate->creation_turn) == cctrl->gate_creation_turn) {
        thing_unhide(creature);
        creature_set_start_state(creature);
        return 1;
    }
    // With its gate gone the hero cannot come out and is killed. Gold and the carried thing are
    // cleared first, so creature_kill finds nothing on it; the result is -1 because the creature
    // is dead.
    creature->gold_carried = 0;
    if (cctrl->carried_thing != 0) {
        Thing* carried = thing_get(cctrl->carried_thing);
        cctrl->carried_thing = 0;
        if (!thing_is_invalid(carried)) thing_delete(carried, 0);
    }
    creature_kill(creature, nullptr, -1, 0, 0, 1);
    return -1;
}

s16 taking_gold_home_process(Thing* creature) {
    // Clamping keeps an owner without a dungeon from indexing outside the table.
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(std::clamp<s32>(creature->owner, 0, DUNGEONS_COUNT - 1)));
    if (dungeon->heart_thing == 0) {
        creature_set_start_state(creature);
        return 0;
    }
    const Thing* heart = thing_get(dungeon->heart_thing);
    return hero_walk_to(creature, heart->position.x >> 8, heart->position.y >> 8, CrSt_FINDING_GOLD_DROP_SPOT) ? 1 : 0;
}

// Alternates with dropping_gold_process until the gold is gone or none of the nine subtiles around
// will do; then the creature goes back to its start state.
s16 finding_gold_drop_spot_process(Thing* creature) {
    if (creature->gold_carried > 0) {
        const s32 cx = creature->position.x >> 8, cy = creature->position.y >> 8;
        const u32 first = game_random(9);
        for (u32 i = 0; i < 9; ++i) {
            const u32 k = (first + i) % 9;
            // Turns 0 to 8 into a 3 by 3 block around the creature: 4 is its own subtile, 5 gives
            // one step in x and none in y.
            const s32 x = cx + static_cast<s32>(k % 3) - 1, y = cy + static_cast<s32>(k / 3) - 1;
            if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) continue;
            if (map_element_at(x, y)->flags & MAPFL_SOLID) continue;
            if (hero_walk_to(creature, x, y, CrSt_DROPPING_GOLD)) return 1;
        }
    }
    creature_set_start_state(creature);
    return 0;
}

s16 dropping_gold_process(Thing* creature) {
    // At least 1, so that a setting of 0 still empties the load. Carrying 600 with pots of 250
    // gives pots of 250, 250 and 100 over three rounds.
    const s32 pot_amount = std::max<s32>(game.gold_constants.gold_pot_amount, 1);
    const s32 carried = creature->gold_carried; // a copy: the field is packed
    const s32 amount = std::min<s32>(carried, pot_amount);
    if (amount > 0) {
        Thing* pot = thing_new_object(&creature->position, ObM_GOLD_POT, creature->owner, -1);
        if (!thing_is_invalid(pot)) {
            pot->gold_amount = static_cast<u32>(amount);
            // Taken off just when the pot exists, so a failed creation loses no gold and the next
            // round tries again.
            creature->gold_carried -= amount;
        }
    }
    internal_set_creature_state(creature, CrSt_FINDING_GOLD_DROP_SPOT);
    return 1;
}

s16 arriving_at_guard_post_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    cctrl->target_room = 0;
    Room* room = get_room_at_subtile(creature->position.x >> 8, creature->position.y >> 8);
    // room_add_creature comes last because it changes the room; it must not run for a room of the
    // wrong kind or owner.
    if (room != nullptr && room->kind == RoK_GUARDPOST && room->owner == creature->owner &&
        room_add_creature(creature, room)) {
        internal_set_creature_state(creature, CrSt_GUARDING);
        // guarding_process walks to move_target from its first call, so it needs a value even when
        // no point was found.
        if (!find_point_near_creature_in_room(creature, room, &cctrl->move_target))
            cctrl->move_target = creature->position;
        return 1;
    }
    room_remove_creature(creature);
    creature_set_start_state(creature);
    return 0;
}

s16 guarding_process(Thing* creature) {
    CreatureControl* cctrl = hero_cctrl(creature);
    Room* room = get_room_at_subtile(creature->position.x >> 8, creature->position.y >> 8);
    if (room != nullptr && room->kind == RoK_GUARDPOST && room->owner == creature->owner &&
        room->index == cctrl->work_room) {
        const MapPosition target = cctrl->move_target;
        const s32 r = creature_step_towards(creature, &target, cctrl->move_speed, 0, 0);
        // A result other than 0, including the negative one for a missing route, ends this leg and
        // picks a new point; standing still is the fallback.
        if (r != 0 && !find_point_near_creature_in_room(creature, room, &cctrl->move_target))
            cctrl->move_target = creature->position;
        return 1;
    }
    room_remove_creature(creature);
    creature_set_start_state(creature);
    return 0;
}
