// Hunger and the hatchery. A hungry creature (the needs step sets how many chickens its
// meal lacks, chickens_owed, and puts it in state 18) walks to a GARDEN of its owner, to the
// nearest chicken there, and eats it, one chicken at a time, until the meal is complete.
// The garden lays eggs (object models 9, 40, 41, 42 in object state 2), each stage lasting
// one pass of its animation less a turn (the third stage three passes less three turns),
// the last hatching into a chicken (model 10, object state 1). The place an egg took in the
// garden's used capacity passes to the chicken; a chicken that leaves its garden (picked up,
// shot, destroyed) gives it back and then lives chicken_outside_life turns unless it gets
// into a garden of its owner with room for it again. A creature turned into a chicken by a
// spell (state flag 0x02) pecks about in states 133 and 134 and is food too.
//
// The states of this module (rows of creature_states): 18 going_to_eat, 19
// arrived_at_garden, 106 eating, 133 chicken_wandering, 134 chicken_walking, 138
// arrived_at_food. Whether a creature may go to eat is the needs step's
// creature_can_go_to_eat (game/creatures/moodneed.h).
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

// ---- Eating ------------------------------------------------------------------------------

// The creature eats the food (a chicken object or a creature that is a chicken) in the
// garden now: it chews in state 106 with the eating instance, its hunger anger changes by
// its kind's chicken_anger, its owner counts the chicken; a chicken object is deleted and
// its place in the garden freed ("TRYING TO REMOVE SOME FOOD NOT IN ROOM!!!" when the
// garden counts none), a chickened creature dies on its next update.
void creature_eat_food(Thing* creature, Thing* food, Room* garden);
// The creature looks for the nearest food in the garden and walks to it (state 138 next);
// with none it walks to another garden holding food, or looks about this one again.
void find_food_in_garden(Thing* creature, Room* garden);
// Holds the food still for the creature coming to eat it.
void mark_food_targeted(Thing* food);
// A chicken met outside any garden eaten on the spot (the creature's step, or a chicken
// dropped on it): a creature busy with an instance counts the bite at once, one without
// starts the eating instance; hunger anger and the owner's count follow, and the chicken
// is deleted.
void creature_eat_chicken(Thing* creature, Thing* chicken);

// ---- Chickens and gardens ------------------------------------------------------------------

// 1 when the chicken is now counted in the room (a GARDEN of its owner with room left); 0
// for a neutral chicken, one already counted, or another room ("NULL ROOM STRUCTURE
// PASSED" for none).
int chicken_enter_garden(Thing* chicken, Room* room);
// 1 when the chicken was freed from its owner's garden (its place there given back; it
// then has chicken_outside_life turns to live), else 0 and nothing changes.
int chicken_leave_garden(Thing* chicken);
// The chicken dies at once, with its effects and a wasted chicken for its owner.
void destroy_chicken(Thing* chicken);
// Every chicken of the player (objects and chickened creatures) not held and not off the
// map dies on its next update.
void kill_player_chickens(s32 player);

// ---- The object states (rows 1 and 2 of object_state_handlers) -------------------------------

// 1 to let the object's update go on, 0 to end it this turn, -1 after the object was deleted.
s32 object_update_chicken(Thing* chicken);
s32 object_update_egg(Thing* egg);

// ---- The creature states -----------------------------------------------------------------

s16 process_going_to_eat(Thing* creature);
s16 process_arrived_at_garden(Thing* creature);
s16 process_arrived_at_food(Thing* creature);
s16 process_eating(Thing* creature);
s16 process_chicken_wandering(Thing* creature);
s16 process_chicken_walking(Thing* creature);
