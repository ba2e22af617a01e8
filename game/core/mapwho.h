// Map occupancy: the chain of things standing on each subtile. The first thing of a
// subtile is held in bits 11-21 of its map element; things chain through their
// next_on_subtile and prev_on_subtile numbers.
#pragma once

#include "platform/types.h"

struct Thing;

// Takes the thing out of its subtile's chain and clears its on-map flag; nothing when
// the thing is not on the map.
void mapwho_remove_thing(Thing* thing);
// Clears the first-thing bits of every map element (the level's things are gone).
void mapwho_clear_first_things();
