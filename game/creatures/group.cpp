// Least form until the group module lands.
#include "game/creatures/group.h"

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"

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
void disband_group(Thing* /*creature*/) {}
// Least form until the group module lands: no creature is in a group yet, so the creature
// leaves alone.
int group_leave_dungeon(Thing* creature) {
    if (creature_leave_through_portal(creature)) return 1;
    creature_set_start_state(creature);
    return 0;
}

int creature_leave_through_portal(Thing* creature) {
    Room* room = find_nearest_room_for_thing(creature, creature->owner, RoK_ENTRANCE, 0);
    if (room == nullptr) return 0;
    internal_set_creature_state(creature, CrSt_LEAVING_THROUGH_PORTAL);
    if (!creature_move_to_room(creature, room, 0)) return 0;
    creature->continue_state = CrSt_LEAVING_THROUGH_PORTAL;
    if (creature->owner == my_player_number) announce_play(6, 500, 1);
    return 1;
}
