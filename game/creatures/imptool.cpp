// Least form until the worker tools module lands: the dig stack is searched exactly and
// untagging clears the marks (the worker task list has no entries to remove yet).
#include "game/creatures/imptool.h"

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/panmap.h"

s32 dig_stack_find(s32 player, s32 subtile) {
    if (player < 0 || player >= DUNGEONS_COUNT) return -1;
    const Dungeon* dungeon = &game.dungeons[player];
    for (s32 i = 0; i < DIG_STACK_SIZE; i++) {
        const DigStackEntry& entry = dungeon->dig_stack[i];
        if (entry.kind != 0 && entry.subtile == u16(subtile)) return i;
    }
    return -1;
}

void dig_stack_remove(s32 player, s32 index) {
    if (player < 0 || player >= DUNGEONS_COUNT || index < 0 || index >= DIG_STACK_SIZE) return;
    DigStackEntry& entry = game.dungeons[player].dig_stack[index];
    entry.kind = 0;
    entry.subtile = 0;
}

void tag_slab_for_dig(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
void untag_slab_for_dig(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}

s32 untag_slab(s32 stl_x, s32 stl_y, s32 player) {
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    if (stl_x < 0 || stl_y < 0 || sx >= MAP_SLABS || sy >= MAP_SLABS) {
        report_error("imptool", __LINE__, "Attempt to tag area outside of map");
        return 0;
    }
    if (player != my_player_number) {
        minimap_update_area(3 * sx, 3 * sy, 3, 3);
        return 0;
    }
    s32 marked = 0;
    for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
        for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
            if (map_element_at(x, y)->flags & MAPFL_TAG_MARKS) ++marked;
    slab_clear_tag_marks(3 * sx, 3 * sy);
    return marked;
}
