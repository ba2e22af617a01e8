// Scaled sprites: run-length sprites drawn at any size.
//
// Scaling is done in two steps. A scaling set is built first: for every source column the
// span of destination columns it covers, for every source line the span of destination
// rows, already clipped to the graphics window. Then the sprite's run-length data is walked
// and each source pixel written as a block of its column span's width and its line span's
// height. There are two independent sets, each with its own drawer: the first honours the
// draw flags, the second draws every pixel tinted through the tint tables.
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

struct ZkScalingSpan {
    s32 start; // destination column or row, relative to the graphics window
    s32 size;  // number of destination columns or rows, 0 when not drawn
};

struct ZkScalingData {
    s32 enlarge; // 1 when the target is wider or taller than the sprite
    ZkScalingSpan columns[256];
    ZkScalingSpan rows[256];
};

extern ZkScalingData ztSpriteScalingData;  // the first set
extern ZkScalingData sprite_scaling_data2; // the second set
// The colour table the first set's drawer uses under draw flag 0x0800.
extern const u8* ztSpriteReMapPtr;
// The translucency table of the first set's drawer is ztDisplay.ghost_table_ptr (the game
// points it at its ghost_table). The second set's drawer reads the tint tables here: 41
// tables of 256 colours, set by the game to its tint_tables; while it is null the second
// drawer draws nothing. Pixel values of sprites drawn through it are table numbers; a pixel
// of 41 or more is not drawn.
constexpr int kZtTintTables = 41;
extern const u8* ztSpriteTintTables;

// Fill a set for drawing a sprite of the given size at (x, y) of the graphics window at the
// target size. Column i covers the destination columns from (x*65536 + step/2 + i*step) >> 16
// up to, not including, the same with i + 1 (step = target * 65536 / sprite size); every span
// is clipped to the graphics window.
void ZtSpriteSetScalingData(s32 x, s32 y, s32 sprite_width, s32 sprite_height, s32 width, s32 height);
void sprite_set_scaling_data2(s32 x, s32 y, s32 sprite_width, s32 sprite_height, s32 width, s32 height);

// Draw a sprite through a set; sprite column j uses column entry first_column + j (line i
// row entry first_row + i); 0, 0 for a whole sprite. The first set honours mirror, flip,
// 0x0800 (each pixel p as ztSpriteReMapPtr[p]), and else 0x0004 / 0x0008 (translucent).
// The second honours mirror and flip; every pixel p becomes tint table p's entry for the
// screen colour under it. Both return 1.
int ZtSpriteDrawUsingScalingData(s32 first_column, s32 first_row, const ZkSprite* sprite);
int sprite_draw_using_scaling_data2(s32 first_column, s32 first_row, const ZkSprite* sprite);

// Draw a sprite at (x, y) at the given size through the first set; a size of 0 or less
// draws nothing. With draw flag 0x0800 the colour table is fade_table's remap number
// fade_step & 63. Return 1.
int ZtSpriteDrawScaled(s32 x, s32 y, const ZkSprite* sprite, s32 width, s32 height);
// The same with every pixel passed through `table` (256 bytes), whatever the flags.
int ZtSpriteDrawFadedScaled(s32 x, s32 y, const ZkSprite* sprite, const u8* table, s32 width, s32 height);
