// Lairs and sleep. A creature of a kind that takes lair space (lair_size above 0) keeps a
// lair in a LAIR room of its owner, marked by a lair totem object of its kind standing on
// the centre of one of the room's slabs. The room's lair count for the kind, its used
// capacity (grown by lair_size) and the totem come and go together. A creature goes to its
// lair to sleep until it has healed (at least 200 turns), and an angry creature goes there
// to sulk until its anger has passed; in the lair it may start a fight to the death with a
// creature of the kind it hates.
//
// The states of this module (rows of creature_states): 20 heading_for_lair, 21
// choosing_lair, 22 making_lair, 23 going_to_sulk_in_lair, 24 arrived_to_sulk, 25
// going_to_sleep, 26 sleeping (clean-up cleanup_sleeping), 61 sulking_in_lair, 80
// sent_to_lair_room, 89 arrived_to_sleep, 126 moving_lair.
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

// ---- What the needs step and the activity choice ask ------------------------------------

// The LAIR room of the creature's owner it should keep its lair in, or null. Among the
// rooms with space for it that it can reach, the first class found of: rooms holding only
// lairs of its kind, its kind and others (none hated), empty rooms, only other kinds (none
// hated), its kind and a hated kind, other kinds with a hated one; within the class the
// room whose centre is nearest (chessboard), the first in the owner's list on a tie.
Room* choose_lair_room(Thing* creature);
// 1 when the creature may go to sleep now: not slapped, state flag 0x08 clear, its owner's
// POWER_OBEY off, and state 25 allowed from its state.
int creature_can_go_to_sleep(const Thing* creature);

// ---- Lairs and totems --------------------------------------------------------------------

// 1 when the creature has a lair room and a totem and a walk to the totem's subtile was
// started (the walk is the side effect; the caller sets the continue state); else 0.
int creature_has_valid_lair(Thing* creature);
// Makes the creature's lair where it stands, in the room: 1, or 0 when the room has no
// space for it or a totem already stands on its subtile. A lair it has elsewhere goes first.
int creature_make_lair_here(Thing* creature, Room* room);
// Takes the creature's lair out of the room with its totem (and the owner's effect there):
// 1, or 0 with a report when the room is not its lair room (nothing changes), holds no lair
// of its kind (its lair fields are cleared and the totem goes) or has too little used space
// (nothing changes). Called when a creature dies or leaves, changes owner, moves its lair,
// or the room slab under its totem goes.
int creature_remove_lair_from_room(Thing* creature, Room* room);
// Clears the lair fields of the creature the totem names (when they name this totem) and
// deletes the totem; reports "NO TOTEM OWNER" when it names no creature.
void lair_totem_delete(Thing* totem);
// The first lair totem on the subtile, or null.
Thing* find_lair_totem_at(s32 stl_x, s32 stl_y);
// 1 when a walk was started to the centre of a slab of the room without a totem (trying the
// slabs in list order from a random one, each once), else 0 with "No more slab-room for lair".
int walk_to_free_lair_slab(Thing* creature, const Room* room);
// Every 64 turns (phased by thing number) a creature in its own lair (in the given room, or
// the lair room it stands in when null) turns on a creature of the kind it hates standing
// in the same room: 1 when a fight to the death started.
int lair_enemy_check(Thing* creature, Room* room);

// ---- The states ---------------------------------------------------------------------------

s16 process_heading_for_lair(Thing* creature);
s16 process_choosing_lair(Thing* creature);
s16 process_making_lair(Thing* creature);
s16 process_sent_to_lair_room(Thing* creature);
s16 process_moving_lair(Thing* creature);
s16 process_going_to_sulk_in_lair(Thing* creature);
s16 process_arrived_to_sulk(Thing* creature);
s16 process_sulking_in_lair(Thing* creature);
s16 process_going_to_sleep(Thing* creature);
s16 process_arrived_to_sleep(Thing* creature);
s16 process_sleeping(Thing* creature);
s16 cleanup_sleeping(Thing* creature);
