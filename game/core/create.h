// Thing creation by class: one constructor per thing class and the dispatcher that
// picks one by class number. Each constructor tests first that a thing (and, for a
// creature, a creature-control record) can be had, so nothing is ever half made; it
// then fills the thing from its kind tables, gives it its light, links it into its
// class list and puts it on the map.
//
// Every draw from game_seed made here is part of the lockstep contract: the number and
// the order of the draws of each constructor are fixed (see each constructor).
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// Modes of a dead creature.
enum : u8 {
    DEAD_CREATURE_DYING = 1,
    DEAD_CREATURE_LYING = 2,
};

// A thing of the class (1 object, 2 shot, 3 effect element, 4 dead creature (dying,
// level 0), 5 creature, 6 effect, 8 trap, 12 ambient sound, 13 cave-in); null for
// classes 7, 9, 10, 11 and any other number. The parent is used by objects only
// (-1 none).
Thing* thing_new_by_class(const MapPosition* pos, s32 thing_class, s32 model, s32 owner, s32 parent);

// A creature (class 5) with its creature-control record. Two draws from game_seed of
// its own (the creature services it calls may make more).
Thing* thing_new_creature(const MapPosition* pos, s32 model, s32 owner);
// An object (class 1); parent -1 for none. One draw when the model starts its
// animation at a random frame.
Thing* thing_new_object(const MapPosition* pos, s32 model, s32 owner, s32 parent);
Thing* thing_new_shot(const MapPosition* pos, s32 kind, s32 owner);
// An effect element (class 3); only near a human player's camera and never by freeing
// another effect element. Draws: size then speed for a kind with a graphic, then the
// lifetime for a kind with a lifetime range. Far from every camera nothing is drawn.
Thing* thing_new_effect_element(const MapPosition* pos, s32 kind, s32 owner);
// A dead creature (class 4). The position's z is set to 0 in the caller's position
// too, and the body stands on the floor there.
Thing* thing_new_dead_creature(MapPosition* pos, s32 model, u8 mode, s32 owner, u8 exp_level);
Thing* thing_new_effect_generator(const MapPosition* pos, s32 kind, u16 range, s32 owner, s32 parent);
// A trap (class 8); one draw when the kind starts its animation at a random frame.
Thing* thing_new_trap(const MapPosition* pos, s32 kind, s32 owner);
// The two-bit draw mode in bits 4-5 of the draw flags.
void set_two_bit_draw_mode(Thing* thing, u8 mode);
// A door (class 9), moved to the centre of its slab; orientation 0 or 1.
Thing* thing_new_door(const MapPosition* pos, s32 kind, u8 orientation, s32 owner, u8 locked);
// An ambient sound (class 12): listed, never put on the map.
Thing* thing_new_ambient_sound(const MapPosition* pos, s32 kind, s32 owner);
// A cave-in (class 13) of the power level.
Thing* thing_new_cave_in(const MapPosition* pos, u8 power_level, s32 owner);

// Turns an effect element into another kind in place. Draws: speed then size (the
// reverse of the constructor), then the lifetime for a kind with a lifetime range.
void thing_change_effect_element_kind(Thing* element, s32 kind);
