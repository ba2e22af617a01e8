// The worker states: looking for a job, arriving at it, digging, mining, claiming,
// converting and reinforcing with timed work blows, picking up loose gold and carrying it to
// a treasure room, idling, and the landing of a newly conjured worker. Each routine is a row
// of the creature state table (creature_states.cpp). A state that stops clears the worker's
// instance and goes on to state 8, which continues the class of work or starts afresh.
#pragma once

#include "base/types.h"

struct Thing;

s16 process_worker_seeking_job(Thing* creature);        // 1
s16 process_arrived_to_dig(Thing* creature);            // 2, 3
s16 process_digging(Thing* creature);                   // 4, 5
s16 process_dropping_gold_in_treasury(Thing* creature); // 7
s16 process_worker_choosing_next_job(Thing* creature);  // 8
s16 process_arrived_to_claim(Thing* creature);          // 9
s16 process_claiming_ground(Thing* creature);           // 10
s16 process_worker_idling(Thing* creature);             // 69
s16 process_picking_up_gold(Thing* creature);           // 70
s16 process_arrived_to_convert(Thing* creature);        // 73
s16 process_converting_ground(Thing* creature);         // 74
s16 process_new_worker_landing(Thing* creature);        // 81
s16 process_arrived_to_reinforce(Thing* creature);      // 97
s16 process_reinforcing_wall(Thing* creature);          // 98

// Sends a worker with gold to a free place in the nearest treasure room of its player that it
// can reach (continue state 7): 1 when it set off. Otherwise 0, and the player hears why
// (no treasure room, all full, or none reachable).
s32 worker_take_gold_to_treasury(Thing* worker);
