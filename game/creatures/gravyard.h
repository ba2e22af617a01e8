// Graveyards: bodies that workers lay in a graveyard take one place of its capacity and
// rot there; each rotted body is counted for the room's owner, and after every
// bodies_per_vampire of them (the first after one more) a VAMPIRE of that owner rises in
// the graveyard. Faults are reported ("creature") and change nothing.
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

// The creature kind that rises from a graveyard, and the effect that shows it.
constexpr s32 GRAVEYARD_RISEN_KIND = 25;

// A worker leaves the body in its owner's graveyard: the body takes a place and starts to
// rot (its health counts the turns left). Refused, with a report and nothing changed,
// when the room is full or the body already rots in one.
void graveyard_add_body(Thing* body, Room* room);
// The dead-body update's call on the turn a body's decay count reached 0 (it deletes the
// body right after): its graveyard gives the place back and counts the body for the room's
// present owner, raising a creature when the count is due. Nothing for a body no longer
// in a graveyard room.
void graveyard_body_rotted(Thing* body);
// Raises a VAMPIRE of the room's owner at a random free point of the room: 1, or 0 with a
// report when no creature could be made or no point was free (the creature is then gone).
int graveyard_raise_vampire(Room* room);
