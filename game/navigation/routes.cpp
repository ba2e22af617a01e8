// Least form until the routes module lands: the lava test reads the navigation map.
#include "game/navigation/routes.h"

#include "game/core/structs.h"

void nav_map_build() {}

int nav_subtile_is_lava(s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return 0;
    return (game.nav_map[stl_y * MAP_SUBTILES + stl_x] & 0x10) != 0;
}
