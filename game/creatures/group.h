// Creature groups and parties.
#pragma once

#include "base/types.h"

struct Thing;

void creature_add_to_group(Thing* creature, Thing* other);
void creature_add_to_group_as_leader(Thing* creature, Thing* other);
int creature_is_group_leader(Thing* creature);
void creature_make_group_leader(Thing* creature);
void creature_remove_from_group(Thing* creature);
s32 get_group_highest_level(Thing* creature);
// The members of the creature's group, itself included (1 when it has none).
s32 get_group_member_count(Thing* creature);
void group_compute_formation(Thing* creature);
void party_member_follow_leader(Thing* creature);
// Every member after the creature's leader leaves the group.
void disband_group(Thing* creature);
// The creature and its party leave through the nearest portal: 1 when the creature goes,
// else 0 and it takes its start state.
int group_leave_dungeon(Thing* creature);
// Sends the creature into the nearest portal of its owner that it can reach, to leave
// (state 51): 1, or 0 when no portal or walk could be had.
int creature_leave_through_portal(Thing* creature);
