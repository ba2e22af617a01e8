// Training: whether a creature may train.
#pragma once

struct Thing;

// The kind trains (training_value not 0), the creature's level is below its owner's level
// limit for the kind, and it is below the top level or its kind grows up into another.
bool creature_can_be_trained(const Thing* creature);
