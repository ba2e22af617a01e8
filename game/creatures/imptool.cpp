// Least form until the worker tools module lands: the dig stack is searched exactly.
#include "game/creatures/imptool.h"

#include "game/core/structs.h"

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
