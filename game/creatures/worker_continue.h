// Work a worker finds where it already is, without the dungeon's job list: going on with
// its class of work after a piece of it is done (a digger digs the next tagged slab beside
// the last one, a claimer claims the slab it stands on or one about it, a reinforcer follows
// the wall along), and the look about of a worker that has just landed on the floor.
#pragma once

#include "base/types.h"

struct Thing;

// Worker job classes (CreatureControl::job_class).
enum : u8 {
    WORKER_CLASS_NONE = 0,
    WORKER_CLASS_DIGGING = 1,
    WORKER_CLASS_CLAIMING = 2,
    WORKER_CLASS_REINFORCING = 3,
    WORKER_CLASS_TRAINING = 4,
    WORKER_CLASS_REINFORCING_NEARBY = 9,
};

// More work of the worker's job class, or of the class that follows on from it: 1 when the
// worker was sent to it, else 0 with the class set to none.
s32 worker_continue_job_class(Thing* worker);
// Anything worth doing within one slab of a worker that has just landed: 1 when it was sent
// to a job, else 0 with the class set to none.
s32 worker_find_job_nearby(Thing* worker);
// The standing place beside the slab of the subtile (x + 256 y) and a walk there, arriving
// to dig (state 2) or to reinforce (state 97). 1 when the walk started.
s32 worker_go_to_dig_place(Thing* worker, u16 position);
s32 worker_go_to_reinforce_place(Thing* worker, u16 position);

// The single steps, for the states and the tests. Each is 1 when the worker was sent off.
s32 worker_dig_next_to_last(Thing* worker);
s32 worker_dig_next_to_self(Thing* worker);
s32 worker_take_nearest_dig_task(Thing* worker);
s32 worker_convert_nearby(Thing* worker, u8 beyond_doors);
s32 worker_claim_nearby(Thing* worker, u8 beyond_doors);
s32 worker_take_nearest_claim_job(Thing* worker);
s32 worker_reinforce_near_last(Thing* worker);
s32 worker_reinforce_along_wall(Thing* worker);
s32 worker_reinforce_next_to_self(Thing* worker);
s32 worker_reinforce_ring(Thing* worker);
s32 worker_take_nearest_reinforce_job(Thing* worker);
