// Workers' tools: the dig stack and tagging slabs for digging.
#pragma once

#include "base/types.h"

// Index of the player's dig-stack entry at the subtile (x + 256 y), -1 when none.
s32 dig_stack_find(s32 player, s32 subtile);
void dig_stack_remove(s32 player, s32 index);
void tag_slab_for_dig(s32 player, s32 stl_x, s32 stl_y);
void untag_slab_for_dig(s32 player, s32 stl_x, s32 stl_y);
// Removes the player's dig tag on the slab of the subtile: for the local player its marks
// (0x04 and 0x80) on the nine subtiles, with the panel map refreshed. The number of the
// slab's subtiles that carried a mark (0 for any other player, and for a slab off the map).
s32 untag_slab(s32 stl_x, s32 stl_y, s32 player);
