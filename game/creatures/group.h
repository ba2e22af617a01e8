// Groups, parties and barracks. Creatures of one owner form a group: a leader and a chain
// of followers through group_next (group_prev points back; a leader's own group_leader is
// itself, 0 = in no group; a follower carries thing flag TF_IN_GROUP). Hero parties of the
// level script are groups; a player who takes control of a creature standing in its
// barracks gets the room's other creatures as a party behind it. Each turn the leader
// computes formation places behind itself (group_compute_formation) and the followers walk
// to them or follow the leader into its work room, as the leader's state's party behaviour
// says (party_member_follow_leader). A group is gone when its last follower leaves.
#pragma once

#include "base/types.h"

struct Thing;

// Formation places a leader keeps (members beyond them get none).
constexpr int FORMATION_SLOTS = 8;

// The creature joins the other's group after its last member (or the other becomes the
// leader of a new group): 1, or 0 when they are the same or have different owners.
int creature_add_to_group(Thing* creature, Thing* other);
// The creature becomes the leader of the other's group (or of a new group of the two): 1,
// or 0 when they are the same or have different owners.
int creature_add_to_group_as_leader(Thing* creature, Thing* other);
int creature_is_group_leader(Thing* creature);
// A follower leaves and rejoins as the leader of the same group.
void creature_make_group_leader(Thing* creature);
// The creature leaves its group; a leader hands the lead to its first follower, and a
// group left with one member is dissolved.
void creature_remove_from_group(Thing* creature);
// The leader of the creature's group, or null when it is in none.
Thing* get_group_leader(Thing* creature);
// The last member reachable from the creature along its group, or null when in none.
Thing* get_group_last_member(Thing* creature);
// The highest experience level from the leader on; 0 when in no group.
s32 get_group_highest_level(Thing* creature);
// The members of the creature's group counted from its leader, itself included (1 when it
// has none). Other modules call it get_group_size.
s32 get_group_member_count(Thing* creature);
// Every turn for each leader: the formation places behind it, wall places skipped.
void group_compute_formation(Thing* creature);
// Every turn for each follower, before its state runs: follows the leader, or goes to the
// leader's work room, as the leader's state asks.
void party_member_follow_leader(Thing* creature);
// Every member after the creature's leader leaves the group.
void disband_group(Thing* creature);
// The creature and its party leave through the nearest portal: 1 when the creature goes,
// else 0 and it takes its start state.
int group_leave_dungeon(Thing* creature);
// Sends the creature into the nearest portal of its owner that it can reach, to leave
// (state 51): 1, or 0 when no portal or walk could be had.
int creature_leave_through_portal(Thing* creature);
// The creature, standing in its owner's barracks, becomes the leader of the room's other
// workers: 1, or 0 (reported when the thing is no creature).
int creature_form_barracks_party(Thing* creature);

// The states: 64 arriving_at_barracks (its move check is the room arrival check), 65
// in_barracks, 85 following_leader.
s16 arriving_at_barracks_process(Thing* creature);
s16 in_barracks_process(Thing* creature);
s16 following_leader_process(Thing* creature);
