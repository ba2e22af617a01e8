// Hunger and the hatchery: the walk of a hungry creature to a garden and to its chickens,
// the eating, the eggs' hatching, the chickens' own life in and out of their garden, and
// the creatures turned into chickens.
#include "game/creatures/food.h"

#include <algorithm>
#include <cstring>

#include "game/core/create.h"
#include "game/core/dungeon.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/spatial.h"
#include "game/render/engine.h"

namespace {

// Tag passed with the source line to report_error, so a report can be traced to this module.
constexpr const char* FOOD_MODULE = "food";
constexpr s32 FOOD_EVENT_NO_FOOD = 23;
// Announcements to the local player: its gardens hold no food, it has no garden it can
// reach, it has no garden at all.
constexpr s32 FOOD_ANNOUNCE_GARDEN_EMPTY = 22;
constexpr s32 FOOD_ANNOUNCE_NO_WAY = 34;
constexpr s32 FOOD_ANNOUNCE_NO_GARDEN = 41;
constexpr s32 FOOD_SAMPLE_CHEW = 112;        // 112..114
constexpr s32 FOOD_SAMPLE_HATCH = 80;        // 80..82
constexpr s32 FOOD_SAMPLE_CLUCK = 100;       // 100..108
constexpr s32 FOOD_SAMPLE_SCARED = 109;      // 109..111
constexpr s32 FOOD_EFFECT_FEATHERS = 51;     // a chicken dying
constexpr s32 FOOD_EFFECT_BLOOD = 7;
constexpr s32 FOOD_EFFECT_SOUND = 49;        // carries the squawk of a destroyed chicken
constexpr u16 FOOD_SPRITE_CHICKEN_WALK = 819;
constexpr u16 FOOD_SPRITE_CHICKEN_STAND = 820;
constexpr u16 FOOD_SPRITE_EGG_FIRST = 893;   // 893..896 (and 897..900): the egg's four stages
constexpr u16 FOOD_SPRITE_EGG_LAST = 900;
// Positions hold 256 units to a subtile (they are shifted right by 8 to get one), so 768 is three
// subtiles, the width of a slab.
constexpr s32 FOOD_NEAR_CREATURE = 768;      // a creature nearer than this scares chickens
constexpr s32 FOOD_TURN_STEP = 62;           // a walking chicken's most turning a turn
constexpr s32 FOOD_WALK_ANGLE = 284;         // it steps only when facing its heading within this
// Out of reach of both ways a standing chicken starts walking again: only pauses below 5 are
// counted down by its animation or cut short by a near creature, so 127 keeps it in place.
constexpr u8 FOOD_PAUSE_TARGETED = 127;      // a chicken held for the creature coming to eat it
// Above 4 as well, so the standing animation never counts it. For a possessed chicken it runs down
// one a turn at the top of object_update_chicken.
constexpr u8 FOOD_PAUSE_POSSESSED = 6;
// Lies outside 1..127, the range object_update_chicken takes as walking, and differs from 0, which
// means a walk has just ended and the standing animation must still be set.
constexpr u8 FOOD_STANDING = 255;            // chicken_walk_turns of a standing chicken

CreatureControl* food_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool food_exists(const Thing* t) {
    return (t->in_use_flags & TF_IN_USE) != 0;
}

bool food_is_neutral(s32 owner) {
    return owner == game.neutral_player_number;
}

// The dungeon record of a player that keeps one (players 0..4 but the neutral one), or null.
Dungeon* food_dungeon(s32 owner) {
    if (owner < 0 || owner >= DUNGEONS_COUNT || food_is_neutral(owner)) return nullptr;
    return dungeon_get(static_cast<u32>(owner));
}

// A thing under the direct control of its own owner (possessed, or a chicken ridden).
bool food_controlled_by_owner(const Thing* t) {
    if (!(t->in_use_flags & TF_CONTROLLED)) return false;
    if (t->owner < 0 || t->owner >= PLAYERS_COUNT || food_is_neutral(t->owner)) return false;
    // The flag alone does not say who is in control, so the owner's record must name this very
    // thing.
    return player_get(static_cast<u32>(t->owner))->controlled_thing == t->index;
}

bool food_is_chicken_object(const Thing* t) {
    return t->thing_class == TCls_Object && t->model == ObM_CHICKEN;
}

bool food_is_chickened_creature(const Thing* t) {
    // The class is tested first because only a creature's control_number leads to a control record
    // worth reading.
    return t->thing_class == TCls_Creature && (food_control(t)->state_flags & CSF_CHICKEN);
}

Room* food_garden_of_owner_here(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    if (room == nullptr || room->kind != RoK_GARDEN || room->owner != creature->owner) return nullptr;
    return room;
}

// The food a creature walks to, kept in the first two bytes of its state data.
void food_set_target(CreatureControl* cctrl, u16 food) {
    // Copied as bytes, so the buffer needs no u16 alignment. food_target must read the same two
    // bytes back, and 0 stands for no food.
    std::memcpy(cctrl->state_data, &food, sizeof food);
}
u16 food_target(const CreatureControl* cctrl) {
    u16 food = 0;
    std::memcpy(&food, cctrl->state_data, sizeof food);
    return food;
}

void food_announce(const Thing* creature, s32 announcement) {
    // Every creature runs this on every machine's copy of the game, so the owner is compared with
    // the local player before anything is heard.
    if (creature->owner == my_player_number) announce_play(announcement, 500, 1);
}

void food_raise_event(s32 owner) {
    event_create_or_refresh_near(0, 0, FOOD_EVENT_NO_FOOD, owner, 0);
}

// The turns of one pass of the object's animation.
s32 food_animation_pass(const Thing* object) {
    // A speed of 256 plays one frame a turn, so 8 frames at speed 128 last 8 * 256 / 128 = 16
    // turns. A speed of 0 counts as 256, which also avoids dividing by zero.
    const s32 speed = object->animation_speed != 0 ? object->animation_speed : 256;
    return object->frame_count * 256 / speed;
}

// The creature nearest to the chicken in its garden, looked up once a turn per garden.
Thing* food_nearest_creature(Room* garden, const Thing* chicken) {
    // The first chicken to ask in a turn fixes the answer for its whole garden. Later chickens get
    // the creature nearest to that first one and measure their own distance to it.
    if (garden->nearest_creature_turn != game.GameTurn) {
        garden->nearest_creature_turn = game.GameTurn;
        const Thing* found = find_nearest_thing_of_class(chicken->position.x, chicken->position.y, TCls_Creature, -1);
        // With none, none is kept for the turn (not the creature of an earlier turn).
        garden->nearest_creature = found != nullptr ? found->index : 0;
    }
    // The index may have been stored earlier in the turn, and the thing behind it can have been
    // deleted or replaced since, so it is checked again before use.
    const u16 n = garden->nearest_creature;
    if (n == 0 || n >= THINGS_COUNT) return nullptr;
    Thing* creature = thing_get(n);
    return food_exists(creature) && creature->thing_class == TCls_Creature ? creature : nullptr;
}

// The facing turned toward the heading by at most the step, the shorter way round.
u16 food_turn_toward(s32 facing, s32 heading, s32 step) {
    const s32 difference = angle_difference(facing, heading);
    // Within one step the facing lands exactly on the heading instead of swinging past it. With a
    // step of 62, facing 100 and heading 130 give 130, while heading 300 gives 162.
    if (difference <= step) return static_cast<u16>(heading & ANGLE_MASK);
    return static_cast<u16>((facing + angle_turn_direction(facing, heading) * step) & ANGLE_MASK);
}

// The place in the garden that the eaten chicken object held goes back.
void food_free_place(Thing* food, Room* garden) {
    if (food->chicken_life >= 0) return; // a chicken not counted holds no place
    // The count must not drop below zero, so a chicken marked as counted in a garden that counts
    // none is reported and the count left alone.
    if (garden->used_capacity == 0) {
        report_error(FOOD_MODULE, __LINE__, "TRYING TO REMOVE SOME FOOD NOT IN ROOM!!!");
        return;
    }
    garden->used_capacity--;
}

} // namespace

// ---- Eating ------------------------------------------------------------------------------

void creature_eat_food(Thing* creature, Thing* food, Room* garden) {
    // Eats the food on the spot and starts the eating cycle: CrSt_EATING lasts as long as the eat
    // instance, then process_eating moves on to CrSt_GOING_TO_EAT, which looks for another chicken
    // while any are still owed.
    sound_on_thing(creature, FOOD_SAMPLE_CHEW + static_cast<s32>(local_random(3)), 100, 0, 3, 0, 2, 256);
    internal_set_creature_state(creature, CrSt_EATING);
    instance_set_on_creature(creature, CrInst_EAT, nullptr);
    creature->continue_state = CrSt_GOING_TO_EAT;
    creature_change_anger(creature, creature_stats_of(creature).chicken_anger, ANGER_HUNGER);
    if (food->thing_class == TCls_Creature) {
        // A creature turned into a chicken is not deleted here. Its negative health marks it dead,
        // and find_food_in_garden passes over creatures without positive health.
        food->health = -1;
    } else {
        // This must come before the delete, since food_free_place reads the chicken's chicken_life
        // to learn whether it held a place.
        if (garden != nullptr) food_free_place(food, garden);
        thing_delete(food, 0);
    }
    if (Dungeon* dungeon = food_dungeon(creature->owner)) dungeon->chickens_eaten++;
}

// Sends the creature to the nearest food in the garden, or to another garden that holds some, or
// lets it walk about here and search again on arrival. Food is a chicken object or a living
// creature turned into a chicken.
void find_food_in_garden(Thing* creature, Room* garden) {
    CreatureControl* cctrl = food_control(creature);
    Thing* food = nullptr;
    s32 best = 0;
    // Slab 0 ends the chain of a room's slabs, so a first slab outside the map is turned into 0
    // and the search finds nothing. The slab_count limit below stops a chain that loops.
    s32 slab = garden->first_slab < MAP_SLABS * MAP_SLABS ? garden->first_slab : 0;
    for (s32 seen = 0; slab != 0 && seen < garden->slab_count; ++seen) {
        // A slab is three by three subtiles: the slab at (10, 4) covers subtiles 30..32 across and
        // 12..14 down.
        const s32 x0 = 3 * (slab % MAP_SLABS), y0 = 3 * (slab / MAP_SLABS);
        for (s32 dy = 0; dy < 3; ++dy) {
            for (s32 dx = 0; dx < 3; ++dx) {
                for (u16 n = mapwho_first_thing(x0 + dx, y0 + dy), guard = 0; n != 0 && guard < THINGS_COUNT;
                     ++guard) {
                    Thing* t = thing_get(n);
                    // The next thing is fetched before the filter, as the continue below would
                    // otherwise stay on the same thing until the guard ran out.
                    n = t->next_on_subtile;
                    if (!food_is_chicken_object(t) && !(food_is_chickened_creature(t) && t->health > 0)) continue;
                    const s32 distance = get_chessboard_distance(&creature->position, &t->position);
                    // Only a strictly smaller distance replaces the choice, so of several at the
                    // same distance the first one met is kept.
                    if (food == nullptr || distance < best) {
                        food = t;
                        best = distance;
                    }
                }
            }
        }
        slab = room_next_slab(u32(slab));
    }
    if (food != nullptr && !food_controlled_by_owner(food)) {
        if (!creature_move_near_subtile(creature, food->position.x >> 8, food->position.y >> 8, 0)) {
            report_error(FOOD_MODULE, __LINE__, "CANNOT GET NEAR TO FOOD");
            // With no way to walk near the food, the creature eats it from where it stands rather
            // than being left without a meal.
            creature_eat_food(creature, food, garden);
            return;
        }
        // The food is held still only once the walk has started, so that it is still there when
        // process_arrived_at_food looks for it.
        mark_food_targeted(food);
        creature->continue_state = CrSt_ARRIVED_AT_FOOD;
        food_set_target(cctrl, food->index);
        return;
    }
    if (const Room* other = find_nearest_room_with_min_used(creature, creature->owner, RoK_GARDEN, 0, 1)) {
        if (creature_move_to_room(creature, other, 0)) {
            // Arriving there runs this same search again in the other garden.
            creature->continue_state = CrSt_ARRIVED_AT_GARDEN;
        } else {
            report_error(FOOD_MODULE, __LINE__,
                         "Attempting to move to garden we cannot navigate to - this should not be possible");
            creature_set_start_state(creature);
        }
        return;
    }
    // No garden offers food. The creature takes the hunger anger, walks to another spot of this
    // garden and searches again on arrival, so the anger is applied anew on each fruitless round.
    creature_change_anger(creature, creature_stats_of(creature).hunger_anger, ANGER_HUNGER);
    if (creature_move_within_room(creature, garden))
        creature->continue_state = CrSt_ARRIVED_AT_GARDEN;
    else
        creature_set_start_state(creature);
}

// Holds the food for the creature coming to eat it. A creature turned into a chicken gets
// CIF_HATCHERY, on which both of its chicken states return at once; a chicken object gets a
// standing mark and a pause that does not run down.
void mark_food_targeted(Thing* food) {
    if (food->thing_class == TCls_Creature) {
        food_control(food)->immobile_flags |= CIF_HATCHERY;
    } else {
        food->chicken_walk_turns = FOOD_STANDING;
        food->chicken_pause = FOOD_PAUSE_TARGETED;
    }
}

// Feeds the creature a given chicken without changing its state or continue_state, unlike
// creature_eat_food.
void creature_eat_chicken(Thing* creature, Thing* chicken) {
    CreatureControl* cctrl = food_control(creature);
    sound_on_thing(creature, FOOD_SAMPLE_CHEW + static_cast<s32>(local_random(3)), 100, 0, 3, 0, 2, 256);
    // The eat instance is started only when no other is running. Otherwise the running one is left
    // alone and the meal takes effect here at once: the count, the healing and the hunger.
    if (cctrl->instance_id == CrInst_NONE) {
        instance_set_on_creature(creature, CrInst_EAT, nullptr);
    } else {
        // A chicken pays off one owed first; only with none owed does it count as extra. Owed 2
        // becomes 1, while owed 0 with 3 extra gives 4 extra. The extra count stops at 255.
        if (cctrl->chickens_owed > 0)
            cctrl->chickens_owed--;
        else if (cctrl->extra_chickens < 255)
            cctrl->extra_chickens++;
        creature_heal_with_flash(creature, game.food_health);
        cctrl->hunger_turns = 0;
    }
    creature_change_anger(creature, creature_stats_of(creature).chicken_anger, ANGER_HUNGER);
    if (Dungeon* dungeon = food_dungeon(creature->owner)) dungeon->chickens_eaten++;
    thing_delete(chicken, 0);
}

// ---- Chickens and gardens ------------------------------------------------------------------

int chicken_enter_garden(Thing* chicken, Room* room) {
    // A negative chicken_life means the chicken is counted in its garden's used_capacity; zero or
    // more is the time it has left outside. Both fields must change together, and a chicken
    // already counted is refused so that it cannot take two places.
    if (food_is_neutral(chicken->owner) || chicken->chicken_life < 0) return 0;
    if (room == nullptr) {
        report_error(FOOD_MODULE, __LINE__, "NULL ROOM STRUCTURE PASSED");
        return 0;
    }
    // A full garden refuses the chicken, whose time outside then goes on running.
    // object_update_chicken asks again each turn, so it gets in once a place is free.
    if (room->kind != RoK_GARDEN || room->owner != chicken->owner || room->used_capacity >= room->total_capacity)
        return 0;
    room->used_capacity++;
    chicken->chicken_life = -1;
    return 1;
}

int chicken_leave_garden(Thing* chicken) {
    // Undoes chicken_enter_garden, and only for a counted chicken that stands in its owner's
    // garden. Elsewhere nothing is changed and 0 is returned.
    if (food_is_neutral(chicken->owner) || chicken->chicken_life >= 0) return 0;
    Room* room = get_room_thing_is_in(chicken);
    if (room == nullptr || room->kind != RoK_GARDEN || room->owner != chicken->owner) return 0;
    if (room->used_capacity > 0) room->used_capacity--;
    // Taking a new value of zero or more ends the counted mark and starts the time outside.
    chicken->chicken_life = game.chicken_outside_life;
    return 1;
}

void destroy_chicken(Thing* chicken) {
    const s32 owner = chicken->owner;
    if (Dungeon* dungeon = food_dungeon(owner)) dungeon->chickens_wasted++;
    const MapPosition pos = chicken->position;
    // The sound goes on an effect of its own because the chicken is deleted before this method
    // returns.
    if (Thing* effect = create_effect(&pos, FOOD_EFFECT_SOUND, owner))
        sound_on_thing(effect, FOOD_SAMPLE_CHEW + static_cast<s32>(local_random(3)), 100, 0, 3, 0, 2, 256);
    create_effect(&pos, FOOD_EFFECT_FEATHERS, owner);
    MapPosition above = pos;
    // The blood appears 256 units higher. The limit stops the 16-bit height from wrapping: 65400
    // becomes 65535 and not 120.
    above.z = static_cast<u16>(std::min<s32>(pos.z + 256, 0xFFFF));
    create_effect(&above, FOOD_EFFECT_BLOOD, owner);
    // Gives the place in the garden back while the chicken still has its position and its mark;
    // after the delete neither could be relied on.
    chicken_leave_garden(chicken);
    thing_delete(chicken, 0);
}

// Dooms the player's chickens and kills its creatures that are turned into chickens, sparing those
// held in a hand or off the map.
void kill_player_chickens(s32 player) {
    for (u32 n = 1; n < THINGS_COUNT; ++n) {
        Thing* t = thing_get(n);
        if (!food_exists(t) || !food_is_chicken_object(t) || t->owner != player) continue;
        if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP)) continue;
        // Only marked here. Each chicken is destroyed in its own next update, with the effects and
        // the count of destroy_chicken, so nothing is deleted during this scan.
        t->chicken_doomed = 1;
    }
    const Dungeon* dungeon = food_dungeon(player);
    // A player without a dungeon record has no creature lists to go through, but its chicken
    // objects are already marked by now.
    if (dungeon == nullptr) return;
    for (u16 first : {dungeon->creature_list, dungeon->worker_list}) {
        for (u16 n = first, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* t = thing_get(n);
            // The link is read before the tests, so the continues below still move along the list.
            n = food_control(t)->next_creature;
            if (!(food_control(t)->state_flags & CSF_CHICKEN)) continue;
            if ((t->in_use_flags & TF_IN_HAND) || (t->motion_flags & TMF_OFF_MAP)) continue;
            t->health = 0;
        }
    }
}

// ---- The object states ----------------------------------------------------------------------

s32 object_update_egg(Thing* egg) {
    // An egg passes through its stages as separate objects: when the countdown is over, the
    // current one is deleted and the next made in its place. The result is 1 while waiting, 0 for
    // a sprite that is no egg, and -1 once the egg is gone.
    if (egg->hatch_countdown > 0) {
        egg->hatch_countdown--;
        return 1;
    }
    const s32 sprite = egg->animation;
    if (sprite < FOOD_SPRITE_EGG_FIRST || sprite > FOOD_SPRITE_EGG_LAST) return 0;
    // Both sprite runs give the stages 0..3: sprite 898 is 5 past the first, which gives stage 1
    // and so model 41.
    const s32 stage = (sprite - FOOD_SPRITE_EGG_FIRST) % 4;
    // Position and owner are copied because the egg is deleted before its successor is made from
    // them.
    const MapPosition pos = egg->position;
    const s32 owner = egg->owner;
    thing_delete(egg, 0);
    static constexpr s32 next_model[4] = {40, 41, 42, ObM_CHICKEN};
    Thing* made = thing_new_object(&pos, next_model[stage], owner, -1);
    if (thing_is_invalid(made)) return -1;
    const s32 pass = food_animation_pass(made);
    if (stage == 1) {
        // This stage lasts about three passes of its animation. With a pass of 8 turns the
        // countdown is 21, and the change comes on the 22nd update.
        made->hatch_countdown = static_cast<s16>(3 * (pass - 1));
    } else if (stage != 3) {
        // One less than a pass, because the update that finds 0 makes the change: with a pass of
        // 8, seven updates count down and the eighth moves on.
        made->hatch_countdown = static_cast<s16>(pass - 1);
    } else {
        made->facing = static_cast<u16>(game_random(2047));
        made->chicken_pause = 0;
        // The low byte decides how the chicken begins: 1..127 walks for that many steps, 0 stands
        // first, and anything above 127 finds the pause at 0 and starts a fresh walk.
        made->chicken_walk_turns = static_cast<u8>(game_random(1791) & 0xFF);
        sound_on_thing(made, FOOD_SAMPLE_HATCH + static_cast<s32>(local_random(3)), 100, 0, 3, 0, 1, 256);
        if (Dungeon* dungeon = food_dungeon(owner)) dungeon->chickens_hatched++;
        made->chicken_life = -1; // the egg's place in the garden passes to the chicken
    }
    return -1;
}

s32 object_update_chicken(Thing* chicken) {
    // Returns -1 after deleting the chicken, which the caller must not touch again, and 1
    // otherwise. The doom mark comes before everything else, so neither possession nor a pause
    // delays it.
    if (chicken->chicken_doomed) {
        destroy_chicken(chicken);
        return -1;
    }
    const bool possessed = food_controlled_by_owner(chicken);
    // A possessed chicken's pause counts turns, not animation passes, and nothing else happens to
    // it meanwhile.
    if (possessed && chicken->chicken_pause > 0) {
        chicken->chicken_pause--;
        return 1;
    }
    Room* room = get_room_thing_is_in(chicken);
    // Outside, the chicken first tries to get a place where it stands and loses time only when
    // that fails. A possessed one neither enters nor ages.
    if (!possessed && chicken->chicken_life >= 0 && !(room != nullptr && chicken_enter_garden(chicken, room))) {
        chicken->chicken_life--;
        // Zero must be caught here: a life of 0 has just become -1, which would otherwise pass for
        // a chicken counted in a garden.
        if (chicken->chicken_life <= 0) {
            if (Dungeon* dungeon = food_dungeon(chicken->owner)) dungeon->chickens_wasted++;
            create_effect(&chicken->position, FOOD_EFFECT_FEATHERS, chicken->owner);
            create_effect(&chicken->position, FOOD_EFFECT_BLOOD, chicken->owner);
            thing_delete(chicken, 0);
            return -1;
        }
    }
    s32 sample = -1;
    bool near = false;
    if (room != nullptr && room->kind == RoK_GARDEN && chicken->chicken_life < 0) {
        const Thing* creature = food_nearest_creature(room, chicken);
        near = creature != nullptr &&
               get_chessboard_distance(&creature->position, &chicken->position) < FOOD_NEAR_CREATURE;
        if (near) {
            // The angle runs from the creature to the chicken, so this heading leads away from the
            // creature. It is set again on each turn the creature stays near.
            chicken->chicken_target_heading = static_cast<u16>(angle_xy_to(&creature->position, &chicken->position));
            if (chicken->sound_emitter == 0 && local_random(16) == 0)
                sample = FOOD_SAMPLE_SCARED + static_cast<s32>(local_random(3));
        }
    }
    const u8 mode = object_model_info[ObM_CHICKEN].animation_mode;
    if (chicken->chicken_walk_turns >= 1 && chicken->chicken_walk_turns <= 127) {
        const u32 heading = chicken->chicken_target_heading;
        // A step of 32 units along the heading, with sine and cosine scaled by 65536. A sine of 0
        // and a cosine of 65536 give (0, -32), so eight such steps cross a subtile.
        const s16 step[3] = {static_cast<s16>((32 * angle_sine(heading)) >> 16),
                             static_cast<s16>(-((32 * angle_cosine(heading)) >> 16)), 0};
        const MapPosition next{static_cast<u16>(std::clamp<s32>(chicken->position.x + step[0], 0, 0xFFFF)),
                               static_cast<u16>(std::clamp<s32>(chicken->position.y + step[1], 0, 0xFFFF)),
                               chicken->position.z};
        if (thing_in_wall_at(chicken, &next)) chicken->chicken_target_heading = static_cast<u16>(game_random(2047));
        chicken->facing = food_turn_toward(chicken->facing, chicken->chicken_target_heading, FOOD_TURN_STEP);
        // Walk turns are spent only on steps, not on turning. From facing 0 to heading 500 the
        // difference after three turns is 314, still too wide; the fourth makes it 252 and the
        // chicken steps.
        if (angle_difference(chicken->facing, chicken->chicken_target_heading) < FOOD_WALK_ANGLE) {
            chicken->chicken_walk_turns--;
            thing_add_turn_velocity(chicken, step);
        }
        if (chicken->sound_emitter == 0 && sample < 0 && local_random(80) == 0)
            sample = FOOD_SAMPLE_CLUCK + static_cast<s32>(local_random(9));
    } else {
        if (chicken->chicken_walk_turns == 0) {
            // Leaving 0 at once makes the standing animation and the new pause be set a single
            // time per stop.
            chicken->chicken_walk_turns = FOOD_STANDING;
            thing_set_animation(chicken, FOOD_SPRITE_CHICKEN_STAND, -1, -1, -1, 0, mode);
            chicken->chicken_pause = possessed ? FOOD_PAUSE_POSSESSED : static_cast<u8>(1 + game_random(4));
        }
        // A near creature cuts short an ordinary pause of 1..4, but not the longer pause of a
        // targeted chicken.
        if ((near && chicken->chicken_pause < 5) || chicken->chicken_pause == 0) {
            thing_set_animation(chicken, FOOD_SPRITE_CHICKEN_WALK, -1, -1, -1, 0, mode);
            chicken->chicken_walk_turns = static_cast<u8>(game_random(57));
            chicken->chicken_pause = 0;
            chicken->chicken_target_heading = static_cast<u16>(game_random(2047));
        } else if (chicken->chicken_pause < 5 &&
                   s64{chicken->animation_position} + chicken->animation_speed >=
                       s64{chicken->frame_count} * chicken->animation_speed) {
            // Reached once per pass of the standing animation, so an ordinary pause lasts 1 to 4
            // passes and not that many turns.
            chicken->chicken_pause--;
        }
    }
    if (sample >= 0) sound_on_thing(chicken, sample, 100, 0, 3, 0, 1, 256);
    return 1;
}

// ---- The creature states -----------------------------------------------------------------

s16 process_going_to_eat(Thing* creature) {
    CreatureControl* cctrl = food_control(creature);
    // The way out of the eating cycle: process_eating returns here after each chicken, and the
    // creature leaves once none is owed.
    if (cctrl->chickens_owed == 0) {
        creature_set_start_state(creature);
        return 0;
    }
    const s32 owner = creature->owner;
    const Dungeon* dungeon = food_dungeon(owner);
    Room* garden = nullptr;
    if (dungeon == nullptr || dungeon->room_kind_first[RoK_GARDEN] == 0) {
        food_announce(creature, FOOD_ANNOUNCE_NO_GARDEN);
        if (dungeon != nullptr) food_raise_event(owner);
    } else {
        garden = find_nearest_room_with_min_used(creature, owner, RoK_GARDEN, 0, 1);
        if (garden == nullptr) {
            // With no food in reach, the creature still goes to a garden it can get to, where
            // find_food_in_garden keeps it searching.
            garden = find_nearest_room_for_thing(creature, owner, RoK_GARDEN, 0);
            if (garden != nullptr) {
                food_announce(creature, FOOD_ANNOUNCE_GARDEN_EMPTY);
                food_raise_event(owner);
            } else {
                food_announce(creature, FOOD_ANNOUNCE_NO_WAY);
            }
        }
    }
    if (garden == nullptr) {
        creature_change_anger(creature, creature_stats_of(creature).hunger_anger, ANGER_HUNGER);
        creature_set_start_state(creature);
        return 0;
    }
    if (!creature_move_to_room(creature, garden, 0)) {
        report_error(FOOD_MODULE, __LINE__,
                     "Attempting to move to garden we cannot navigate to - this should not be possible");
        creature_set_start_state(creature);
        return 0;
    }
    // Set once the walk has started, so arrival leads to process_arrived_at_garden, which clears
    // target_room again.
    creature->continue_state = CrSt_ARRIVED_AT_GARDEN;
    cctrl->target_room = garden->index;
    return 1;
}

s16 process_arrived_at_garden(Thing* creature) {
    food_control(creature)->target_room = 0;
    // The garden may have changed hands or gone during the walk, so the room underfoot is looked
    // up afresh instead of using target_room.
    Room* garden = food_garden_of_owner_here(creature);
    if (garden == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    find_food_in_garden(creature, garden);
    return 1;
}

s16 process_arrived_at_food(Thing* creature) {
    CreatureControl* cctrl = food_control(creature);
    const u16 n = food_target(cctrl);
    Thing* food = n != 0 && n < THINGS_COUNT ? thing_get(n) : nullptr;
    // Between choice and arrival the food can have been eaten, picked up or possessed, or its
    // index given to another thing. Each is tested again, and on failure the creature goes back to
    // its start state.
    if (food != nullptr && food_exists(food) && (food_is_chicken_object(food) || food_is_chickened_creature(food)) &&
        !food_controlled_by_owner(food) && !(food->in_use_flags & TF_IN_HAND) && !(food->motion_flags & TMF_OFF_MAP)) {
        Room* room = get_room_thing_is_in(food);
        if (room != nullptr && room->kind == RoK_GARDEN) {
            creature_eat_food(creature, food, room);
            food_set_target(cctrl, 0);
            return 1;
        }
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_eating(Thing* creature) {
    // The eat instance sets the length of the meal; the creature moves on only when it is over.
    if (food_control(creature)->instance_id == CrInst_EAT) return 1;
    const s32 next = creature->continue_state;
    if (next != CrSt_NO_STATE)
        internal_set_creature_state(creature, next);
    else
        creature_set_start_state(creature);
    return 1;
}

s16 process_chicken_wandering(Thing* creature) {
    CreatureControl* cctrl = food_control(creature);
    if (cctrl->immobile_flags & CIF_HATCHERY) return 1;
    // Spreads the choice of a new point over 16 turns by creature index: index 5 acts on turns 11,
    // 27, 43 and so on.
    if ((creature->index + game.GameTurn) % 16 != 0) return 1;
    const Room* garden = food_garden_of_owner_here(creature);
    // Outside its owner's garden the creature heads for a random one of the owner's it can be sent
    // to; with none, it picks a random place in the dungeon.
    if (garden == nullptr) garden = find_random_room_for_thing(creature, creature->owner, RoK_GARDEN, 0);
    MapPosition point{};
    const int found = garden != nullptr ? find_random_point_in_room(creature, garden, &point)
                                        : dungeon_random_position(creature->owner, 1, creature, &point);
    // The walking state is entered only when a route was found; otherwise it stays wandering and
    // tries again 16 turns later.
    if (found && creature_move_near_position(creature, &point, 0))
        internal_set_creature_state(creature, CrSt_CHICKEN_WALKING);
    return 1;
}

s16 process_chicken_walking(Thing* creature) {
    CreatureControl* cctrl = food_control(creature);
    if (cctrl->immobile_flags & CIF_HATCHERY) return 1;
    const MapPosition target = cctrl->move_target;
    // The speed is held to 256, one subtile a turn, however fast the creature is.
    const s32 result =
        creature_step_towards(creature, &target, std::min<s32>(cctrl->move_speed, 256), cctrl->move_route_flags, 0);
    // Both results that end the walk lead back to wandering, which picks the next point; with
    // others the walk goes on next turn.
    if (result == 1 || result == -1) internal_set_creature_state(creature, CrSt_CHICKEN_WANDERING);
    return 1;
}
