// Taking worker jobs from the dungeon's job list: each worker walks the list with a cursor
// of its own and takes the first entry it can still do; an entry found undoable is cleared.
// Also the rule that keeps a worker off a spot another worker of its dungeon already walks
// to, and the choice of the subtile from which a worker digs or reinforces a slab, which
// the continuation of work (worker_continue.h) shares.
#pragma once

#include "base/types.h"

struct Thing;

// Turns that must pass between two attempts to take carried gold to a treasury.
constexpr u32 WORKER_GOLD_TRIP_TURNS = 128;

// The job-list step of a worker looking for work: the list rebuilt when due, then one entry
// taken. 1 when a job was taken, an entry found undoable, or a gold trip tried; else 0.
s32 worker_find_listed_job(Thing* worker);
// 1 the worker took a job (it walks, its continue state set), -1 the entry examined was
// undoable (cleared, nothing else done this turn), 0 the cursor reached the end of the list.
s32 worker_take_listed_job(Thing* worker);
// 1 when another worker of the same dungeon walks to subtile (x, y) and the worker is not
// more than two slabs nearer to it than that one.
s32 worker_target_taken(Thing* worker, s32 stl_x, s32 stl_y);
// The subtile beside the slab of `position` (a subtile, x + 256 y) from which the worker digs
// it, or reinforces it: 1 with the subtile and a route set up toward it, else 0.
s32 find_dig_standing_place(Thing* worker, u16 position, s32* out_x, s32* out_y);
s32 find_reinforce_standing_place(Thing* worker, u16 position, s32* out_x, s32* out_y);

// The subtile of the worker's current walk target. The move orders keep the walk target in
// move_target (the byte pair move_target_x, move_target_y stays unused by them), so the
// worker rules read it there.
s32 worker_walk_target_x(const Thing* worker);
s32 worker_walk_target_y(const Thing* worker);

// Shared with the nearby search of a landing worker.
// A trap of the player of the kind with no shots left that no other worker of the player's
// dungeon is arming; null when none.
Thing* find_empty_trap(Thing* worker, s32 trap_kind);
// A dead body on the subtile free for a worker to carry (not dragged, lying still, not
// decomposing in a graveyard, controlled by no player); null when none.
Thing* find_free_body_at(s32 stl_x, s32 stl_y);
// Another worker of the dungeon is arming the trap (state 11 or 12, or walking on to one).
s32 trap_taken_by_other_worker(const Thing* worker, const Thing* trap);
// Another worker of the dungeon has the crate as its thing to carry to a workshop.
s32 crate_taken_by_other_worker(Thing* worker, const Thing* crate);
