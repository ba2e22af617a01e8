// Room-job states: workers carrying crates, books, bodies and prisoners into rooms, a
// creature leaving a room, wandering around a spot, dropping from the ceiling, the
// chicken change, the short timed states, and the shared clean-ups of room work. Each
// routine is a row of the creature state table (creature_states.cpp).
#pragma once

#include "base/types.h"

struct Thing;

// Pick-up and store pairs.
s16 process_picking_up_trap_crate(Thing* creature);     // 11
s16 process_arming_trap(Thing* creature);               // 12
s16 process_picking_up_workshop_crate(Thing* creature); // 13
s16 process_storing_crate_in_workshop(Thing* creature); // 16
s16 process_picking_up_spellbook(Thing* creature);      // 100
s16 process_storing_spellbook(Thing* creature);         // 101
s16 process_picking_up_body(Thing* creature);           // 102
s16 process_storing_body_in_graveyard(Thing* creature); // 103
s16 process_picking_up_prisoner(Thing* creature);       // 68
s16 process_carrying_prisoner(Thing* creature);         // 72
// Leaving, wandering, dropping in.
s16 process_leaving_room(Thing* creature);          // 107
s16 process_starting_local_wander(Thing* creature); // 53
s16 process_local_wandering(Thing* creature);       // 54
s16 process_dropping_from_ceiling(Thing* creature); // 96
// The chicken change.
s16 process_becoming_chicken(Thing* creature);          // 120
s16 process_turning_back_from_chicken(Thing* creature); // 121
// Timed states.
s16 process_reacting_to_enemy_body(Thing* creature); // 124
s16 process_standing_angry(Thing* creature);         // 125
s16 process_celebrating(Thing* creature);            // 127
s16 process_refusing_job(Thing* creature);           // 140
// A worker puts down the creature it carries where it stands, on the floor there.
void job_put_down(Thing* creature);
// Clean-ups.
s16 cleanup_leave_room_worker(Thing* creature); // 19, 31, 33, 45, 47, 65, 105
s16 cleanup_drop_dragged(Thing* creature);      // 12, 16, 101, 103
s16 cleanup_put_down_prisoner(Thing* creature); // 72
