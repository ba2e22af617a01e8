// Least form until the collision module lands: nothing is solid.
#include "game/navigation/collision.h"

int map_position_is_solid(const MapPosition* /*pos*/) {
    return 0;
}
int map_position_is_solid_or_door(const MapPosition* /*pos*/, const Thing* /*door*/) {
    return 0;
}
int thing_in_wall_at(const Thing* /*thing*/, const MapPosition* /*pos*/) {
    return 0;
}
int thing_in_wall_at_radius(const Thing* /*thing*/, const MapPosition* /*pos*/, s32 /*half_width*/) {
    return 0;
}
int thing_move_out_of_wall(Thing* /*thing*/) {
    return 0;
}
