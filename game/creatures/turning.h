// Turning and line of sight: the small operations nearly every creature state uses. A
// creature turns toward a point or an angle at most its kind's turn rate a call (angles
// are 11 bits, 2048 to a full turn), sets the forward speed it moves at this turn, and
// asks whether it sees another thing: plainly through the map from its eyes, or as the
// combat's sight test, which for creatures that lava would hurt asks whether the line
// could be walked.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// Each turn returns the angle still to turn afterwards (0..1024; 0 once the creature faces
// the way wanted). A creature reaches any heading in at most ceil(1024 / turn rate) calls.
s32 creature_turn_to_face_position(Thing* creature, const MapPosition* pos);
// The same with the creature's back toward the position: for walking backwards.
s32 creature_turn_back_to_position(Thing* creature, const MapPosition* pos);
s32 creature_turn_to_face_angle(Thing* creature, s32 angle);

// Stores the forward speed of this turn, limited to -256..256 (negative: backwards), and
// marks it set this turn (CCF_FORWARD_SET), a speed of 0 too.
void creature_set_speed(Thing* creature, s32 speed);

// 1 when the line from the creature's eyes (its position raised by its kind's eye height)
// to the thing's base, or else to the top of the thing (raised by its height), is clear
// of solid map and doors; 0 otherwise.
int creature_has_line_of_sight_to_thing(Thing* creature, Thing* thing);

// The combat's sight of a target: 0 not seen; 1 seen; 2 seen across lava that the
// creature cannot walk (ranged attacks only). A creature that lava cannot hurt, or that
// already stands in lava, answers 1 whenever it sees the target at all; any other walks
// the line instead: for a door target every other door blocks, for any other target
// solid map blocks except its owner's unlocked doors.
s32 creature_sees_combat_target(Thing* creature, Thing* target);
