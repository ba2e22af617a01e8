// Creature generation and arrival through the portals.
#pragma once

#include "base/types.h"

void compute_dungeon_attraction_scores();
int compute_generation_intervals();
// The pool entry of the kind (-1 unlimited) becomes the number when the number is -1
// or 0 or the entry is -1, else grows by it; with the flag an unlimited entry stays so.
void creature_pool_add(s32 kind, s32 number, u8 keep_unlimited);
