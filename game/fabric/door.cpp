// Least form until the door module lands: the door lookup is real.
#include "game/fabric/door.h"

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/navigation/routes.h"

DoorKindInfo door_kind_info[DOOR_KINDS_COUNT];

namespace {

void door_navigation_refresh(const Thing* door) {
    game.nav_map_changed = 1;
    const s32 x = door->position.x >> 8, y = door->position.y >> 8;
    nav_map_update_area(x - 1, y - 1, x + 1, y + 1);
}

} // namespace

void door_destroy(Thing* /*door*/) {}
// Locking and unlocking keep the navigation map in step around the door; the slab's
// frame, the mini-map and the keyhole object wait for the door module.
void door_lock(Thing* door) {
    door->active_state = 2;
    door->door_opening = 0;
    door->door_locked = 1;
    door_navigation_refresh(door);
}
void door_unlock(Thing* door) {
    door->door_locked = 0;
    door_navigation_refresh(door);
}
u8 door_orientation_for_slab(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {
    return 255;
}
s32 door_update(Thing* /*door*/) {
    return 0;
}
// The first door thing on the centre subtile of the slab holding the subtile.
Thing* find_door_at(s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    const s32 cx = subtile_to_slab[stl_x] * 3 + 1, cy = subtile_to_slab[stl_y] * 3 + 1;
    if (cx >= MAP_SUBTILES || cy >= MAP_SUBTILES) return nullptr;
    u16 n = mapwho_first_thing(cx, cy);
    for (s32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (t->thing_class == TCls_Door) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}
int player_has_door_of_kind(s32 /*door_kind*/, s32 /*player*/) {
    return 0;
}
void zoom_to_next_door_of_kind(s32 /*door_kind*/, s32 /*player*/) {}
