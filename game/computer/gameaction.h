// Game actions carried out directly: the computer player's one way to act on the world
// besides its own hand routine. Each action runs at once inside the synchronised turn
// update (never through a packet), so its effects are the same on every machine.
//
// Arguments: the acting player (0..4), the action (1..26), the power level, a subtile x and y
// (0..254), a target (a thing number, a trap or door model, or the tendency bits) and a room
// kind. Refusals change nothing and answer 0 (-1 from the hand); an action number outside
// 1..26 is reported ("UNKNOWN GAME ACTION -%d", module input) and answers 0. A player outside
// 0..4, a subtile outside the map, a thing number that is not a creature where a creature is
// wanted, and a room kind, trap model or door model outside its table are refused with 0.
#pragma once

#include "base/types.h"

enum GameAction : u16 {
    GA_NONE = 1,
    GA_HAND_PICK_UP = 2,
    GA_HAND_DROP = 3,
    GA_MAKE_IMP = 4,
    GA_SLAP = 5,
    GA_SIGHT = 6,
    GA_OBEY = 7,
    GA_HEAL_CREATURE = 8,
    GA_CALL_TO_ARMS = 9,
    GA_CAVE_IN = 10,
    GA_END_CALL_TO_ARMS = 11,
    GA_END_HOLD_AUDIENCE = 12,
    GA_DIG_13 = 13, // the same as 14
    GA_DIG = 14,
    GA_PLACE_ROOM_15 = 15, // the same as 16
    GA_PLACE_ROOM = 16,
    GA_SET_TENDENCIES = 17,
    GA_PLACE_TRAP = 18,
    GA_PLACE_DOOR = 19,
    GA_LIGHTNING = 20,
    GA_SPEED = 21,
    GA_PROTECT = 22,
    GA_CONCEAL = 23,
    GA_HOLD_AUDIENCE = 24,
    GA_DISEASE = 25,
    GA_CHICKEN = 26,
};

// Carries out one game action for the player. Positive when done (1, or the number of the
// room that got the slab), 0 refused, -1 refused by the hand.
s16 apply_game_action(s8 player, u16 action, u16 level, u16 x, u16 y, u16 target, u16 kind);
