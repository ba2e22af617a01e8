// The temple: creatures pray in a TEMPLE room (states 82 and 83): their annoyance falls, the
// chicken and disease spells leave them, and for a while they cannot be scavenged. The
// temple's altar pool (subtiles whose top cube is of kinds 294 to 302) takes sacrifices: a
// creature dropped into it sinks (88), spins (92) and dies, and the dungeon that owns the
// slab gets what the kinds sacrificed so far bring: a new creature rising from the altar
// (95), completed research or manufacture, or a punishment. Gold and chickens dropped into
// the pool are absorbed. Each process routine is a row of the creature state table
// (creature_states.cpp).
#pragma once

#include "base/types.h"

struct Thing;

s16 process_starting_prayer(Thing* creature);    // 82
s16 process_praying(Thing* creature);            // 83
s16 process_sinking_into_altar(Thing* creature); // 88
s16 process_being_sacrificed(Thing* creature);   // 92
s16 process_rising_from_altar(Thing* creature);  // 95
// Clean-up of state 83: the creature no longer counts as praying and leaves the workers.
s16 cleanup_praying(Thing* creature);
// Clean-up of states 92 and 95: a flying kind flies again, and the generic update moves it.
s16 cleanup_sacrifice(Thing* creature);
// The prayer's turn, also the check routine of state 83's walks: 1 when the creature was
// reset (its room is no temple any more), else 0.
s16 prayer_work_turn(Thing* creature);

// 1 when the subtile's top cube is one of the altar pool's.
int subtile_is_altar(s32 stl_x, s32 stl_y);
// The temple's cure: the disease and chicken spells end, and the visit is stamped.
void temple_cure_creature(Thing* creature);
// A loose object came to rest on an altar subtile of a temple owned by `temple_owner`: the
// temple takes it (the caller deletes the object).
void temple_absorb_object(Thing* object, s32 temple_owner);
// Sets the thing's tint colour and its draw mode bits (0x0C of draw_flags) to mode 0..3.
void thing_set_tint(Thing* thing, s32 colour, s32 mode);

