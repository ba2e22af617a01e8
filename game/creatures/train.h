// Training. Creatures working in a TRAINING room (states 32 and 33) gain experience and
// levels, and their owner pays each trainee's kind's training cost at a fixed interval. A
// trainee walks between the room's training posts and swings at them, or pairs up with
// another trainee and spars with it. A trainee that levels up celebrates and goes back to
// its start state; one its owner cannot pay for leaves the room.
#pragma once

#include "base/types.h"

struct Thing;

// The kind trains (training_value not 0), the creature's level is below its owner's level
// limit for the kind, and it is below the top level or its kind grows up into another.
bool creature_can_be_trained(const Thing* creature);
// The owner's gold is at least the kind's training cost.
bool owner_can_afford_training(const Thing* creature);

// States 32 and 33 (rows of the creature state table).
s16 process_starting_training(Thing* creature);
s16 process_training(Thing* creature);
