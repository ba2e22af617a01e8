// Least form until the group module lands.
#include "game/creatures/group.h"

void creature_add_to_group(Thing* /*creature*/, Thing* /*other*/) {}
void creature_add_to_group_as_leader(Thing* /*creature*/, Thing* /*other*/) {}
int creature_is_group_leader(Thing* /*creature*/) {
    return 0;
}
void creature_make_group_leader(Thing* /*creature*/) {}
void creature_remove_from_group(Thing* /*creature*/) {}
s32 get_group_highest_level(Thing* /*creature*/) {
    return 0;
}
void group_compute_formation(Thing* /*creature*/) {}
s32 get_group_member_count(Thing* /*creature*/) {
    return 1;
}
void party_member_follow_leader(Thing* /*creature*/) {}
