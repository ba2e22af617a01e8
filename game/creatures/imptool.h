// Workers' tools: the dig stack and tagging slabs for digging.
#pragma once

#include "base/types.h"

// Index of the player's dig-stack entry at the subtile (x + 256 y), -1 when none.
s32 dig_stack_find(s32 player, s32 subtile);
void dig_stack_remove(s32 player, s32 index);
void tag_slab_for_dig(s32 player, s32 stl_x, s32 stl_y);
void untag_slab_for_dig(s32 player, s32 stl_x, s32 stl_y);
