// Tagging slabs for digging, the dig stack of each dungeon, and the slab changes that end
// the workers' jobs: digging earth out, mining gold out, wearing enemy ground down to path,
// turning earth into a wall and reverting walls that lost their support.
#pragma once

#include "base/types.h"

struct Thing;

// Dig-stack task kinds (DigStackEntry::kind).
enum : u8 {
    DIGTASK_NONE = 0,
    DIGTASK_DIG = 1,    // diggable earth or the player's own wall
    DIGTASK_MINE = 2,   // a gold seam
    DIGTASK_UNSEEN = 3, // neither, as the map flags show it (mostly a slab the player has not seen)
};

// The player's dig drag over one slab (subtile coordinates; negative ones become 0). Tagging
// plays sample 118 for the local player when a task was added; untagging when a mark was cleared.
s32 tag_slab_for_dig(s32 stl_x, s32 stl_y, s32 player);
s32 untag_slab_for_dig(s32 stl_x, s32 stl_y, s32 player);
// 1 when a task was added (or the stack was full), else 0.
s32 tag_slab(s32 stl_x, s32 stl_y, s32 player);
// Removes the player's task on the slab and, for the local player, the tag marks; the number
// of the slab's subtiles that carried a mark (0 for any other player, and for a slab off the map).
s32 untag_slab(s32 stl_x, s32 stl_y, s32 player);

// 1, or 0 when the stack is full. The entry holds the centre subtile of the subtile's slab.
s32 dig_stack_add(s32 player, s32 kind, s32 subtile);
// 1, or 0 with "INVALID STACK POS" for an index outside the used range.
s32 dig_stack_remove(s32 player, s32 index);
// Index of the first entry at the subtile (x + 256 y) in the used range, -1 when none.
s32 dig_stack_find(s32 player, s32 subtile);
// The same for an entry that is a dig or mine task (not an unseen one).
s32 dig_stack_find_live(s32 player, s32 subtile);

// Slab changes (subtile coordinates of a subtile of the slab).
void dig_out_slab(s32 stl_x, s32 stl_y, s32 player);
void mine_gold_slab(s32 stl_x, s32 stl_y, s32 player);
void wear_slab_down_to_path(s32 stl_x, s32 stl_y);
// Slab coordinates.
void turn_slab_into_wall(Thing* worker, s32 slb_x, s32 slb_y);
void revert_unsupported_walls_around_slab(s32 player, s32 slb_x, s32 slb_y);
// After slabs changed in the rectangle of subtiles: navigation, ceilings, lights.
void map_area_changed(s32 x1, s32 y1, s32 x2, s32 y2);
