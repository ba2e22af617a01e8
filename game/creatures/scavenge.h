// Scavenging: a creature working in a SCAVENGER room (states 46 and 47) lures creatures of its
// own kind to its owner. Its dungeon builds up points against a victim, a creature of the kind
// in another dungeon that feels drawn away meanwhile (state 142); once the points pass the
// victim's worth it changes sides (93) and arrives in the scavenger room (94). With no victim
// the points bring a creature of the kind from the creature pool. The owner pays each
// scavenger at fixed intervals. Each process routine is a row of the creature state table
// (creature_states.cpp).
#pragma once

#include "base/types.h"

struct Thing;

s16 process_starting_scavenging(Thing* creature);   // 46
s16 process_scavenging(Thing* creature);            // 47
s16 process_being_scavenged(Thing* creature);       // 142
s16 process_changing_sides(Thing* creature);        // 93
s16 process_arrived_by_scavenging(Thing* creature); // 94
// The scavenger's turn, also the check routine of state 47's walks: 1 when the scavenger was
// reset, 0 otherwise.
s16 scavenge_work_turn(Thing* creature);

// 1 when the kind's scavenging cost is below its owner's gold (strictly).
int creature_can_scavenge(const Thing* creature);
// The victim of the scavenger's dungeon for its kind: the stored one while it still may be
// taken, else the cheapest such creature of another, unallied owner; null for none.
Thing* creature_choose_scavenge_victim(Thing* scavenger);
// The victim is taken to the scavenger's room: 1, or 0 when the scavenger stands in no
// scavenger room of its owner or the room has no free point.
int scavenge_take_victim(Thing* victim, Thing* scavenger);
// A creature of the scavenger's kind comes from the pool into its room: 1, or 0 after a
// report.
int scavenge_take_from_pool(Thing* scavenger);
