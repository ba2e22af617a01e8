// Least form until the door module lands.
#include "game/fabric/door.h"

DoorKindInfo door_kind_info[DOOR_KINDS_COUNT];

void door_destroy(Thing* /*door*/) {}
void door_lock(Thing* /*door*/) {}
void door_unlock(Thing* /*door*/) {}
u8 door_orientation_for_slab(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {
    return 255;
}
s32 door_update(Thing* /*door*/) {
    return 0;
}
Thing* find_door_at(s32 /*stl_x*/, s32 /*stl_y*/) {
    return nullptr;
}
int player_has_door_of_kind(s32 /*door_kind*/, s32 /*player*/) {
    return 0;
}
void zoom_to_next_door_of_kind(s32 /*door_kind*/, s32 /*player*/) {}
