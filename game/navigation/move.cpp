// Least form until the move module lands: things stay where they are; setting a
// position stores it.
#include "game/navigation/move.h"

#include "game/core/thing.h"

s32 creature_move_by_velocity(Thing* /*creature*/) {
    return 1;
}
s32 shot_move_by_velocity(Thing* /*shot*/) {
    return 1;
}
s32 object_move_by_velocity(Thing* /*object*/) {
    return 1;
}
s32 effect_element_move_by_velocity(Thing* /*element*/) {
    return 1;
}
s32 dead_creature_move_by_velocity(Thing* /*body*/) {
    return 1;
}
s32 creature_move_to_subtile(Thing* /*creature*/, s32 /*stl_x*/, s32 /*stl_y*/, u8 /*move_flags*/) {
    return 0;
}
s32 creature_move_to_random_adjacent_slab(Thing* /*creature*/) {
    return 0;
}
void thing_set_position(Thing* thing, const MapPosition* pos) {
    thing->position = *pos;
}
int thing_touching_floor(const Thing* thing) {
    return thing->position.z == thing->floor_height;
}
