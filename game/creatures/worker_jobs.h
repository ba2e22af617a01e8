// The worker job list of each dungeon: its rebuild from the map (at most once every 128
// turns), the flood fill from the heart that orders the floor jobs, and the slab tests that
// every worker job shares.
#pragma once

#include "base/types.h"

struct Thing;

// Job kinds (ImpJob::job_kind), in the order of importance of their collectors.
enum : u16 {
    IMP_JOB_NONE = 0,
    IMP_JOB_CLAIM_PATH = 1,
    IMP_JOB_CONVERT_GROUND = 2,
    IMP_JOB_REINFORCE = 3,
    IMP_JOB_CARRY_PRISONER = 4,
    IMP_JOB_CARRY_BODY = 5,
    IMP_JOB_CARRY_SPELLBOOK = 6,
    IMP_JOB_ARM_TRAP = 7,
    IMP_JOB_CARRY_CRATE = 8,
    IMP_JOB_DIG = 9,
    IMP_JOB_PICK_UP_GOLD = 10,
};

constexpr u32 IMP_JOBS_REBUILD_TURNS = 128;

// Rebuilds the list of the worker's dungeon when 128 turns have passed since the last
// rebuild: 1 after a rebuild, 0 when it was not due.
s32 rebuild_imp_job_list(Thing* worker);

// Slab tests (slab coordinates; the player is the worker's owner).
s32 worker_can_claim_slab(Thing* worker, s32 slb_x, s32 slb_y);
s32 worker_can_convert_slab(Thing* worker, s32 slb_x, s32 slb_y);
// 1, -1 when the player's dig stack holds a live task on the slab, or 0.
s32 worker_can_reinforce_slab(Thing* worker, s32 slb_x, s32 slb_y);
s32 slab_is_player_ground(s32 player, s32 slb_x, s32 slb_y);
s32 slab_touches_player_ground(s32 player, s32 slb_x, s32 slb_y);
// Another creature than the worker stands on the subtile in the state (not held in a hand,
// not being dragged).
s32 other_creature_on_subtile_in_state(const Thing* worker, s32 stl_x, s32 stl_y, s32 state);
// Player p spares the ground of player o as an ally.
s32 player_spares_ground_of(s32 p, s32 o);
// The slab has a side neighbour of walkable ground owned by the player or the neutral player.
s32 slab_reachable_for_digging(s32 player, s32 slb_x, s32 slb_y);
