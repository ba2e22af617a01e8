// The prison: captives dropped into a PRISON room (states 40 and 41) walk about their
// cell and rattle at the bars, eat the chickens that come their way, starve, may rise as
// skeletons of the prison's owner when they die there, and escape once the prison touches
// their own dungeon's ground. Creatures that like to beat prisoners go to an own prison
// and strike them (state 136). Each process routine is a row of the creature state table
// (creature_states.cpp).
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

// States.
s16 process_starting_imprisonment(Thing* creature); // 40
s16 process_imprisoned(Thing* creature);            // 41
s16 process_attacking_prisoners(Thing* creature);   // 136
// Clean-up of state 41: the captive is no longer held and leaves the prison's workers.
s16 cleanup_imprisoned(Thing* creature);
// The captive's turn, also the check routine of state 41's walks: 1 when the captive was
// reset, escaped or is eating, -1 when it died and rose as a skeleton, 0 otherwise.
s16 prison_work_turn(Thing* creature);

// 1 when a slab of the room has a neighbour (north, east, south, west) that is ground of
// the player; always 0 for the room's own owner.
int prison_touches_ground_of(const Room* room, s32 player);
// The prisoner the creature would beat: in the nearest own prison holding one, the last
// of its workers that is not frozen, or, when all are, the one whose freeze ends soonest.
// None for a creature of the hero or neutral player, or without such a prison.
Thing* choose_prisoner_to_attack(Thing* creature);
// The gate of the job of beating prisoners: the creature has instance 7 and an own prison
// with a prisoner that it can reach.
int creature_can_attack_prisoners(Thing* creature);
