// The display state every drawing routine reads, and the sprite record.
#pragma once

#include "base/types.h"
#include "library/dos/memory.h"

// A run-length sprite: the address of its run-length data (an offset into the sheet's
// data file until the sheet is set up, then a library address, see memory.h), its width
// and height in pixels (0: an empty sprite). Six bytes, in memory as in the .TAB file.
VORLAK_PACKED_BEGIN
struct ZkSprite {
    ZtAddress data;
    u8 width;
    u8 height;
};
VORLAK_PACKED_END
static_assert(sizeof(ZkSprite) == 6);

using ZkScreenMode = u16;

// Draw flags.
enum : u16 {
    ZT_DRAW_MIRROR = 0x0001,
    ZT_DRAW_FLIP = 0x0002,
    ZT_DRAW_GHOST = 0x0004,
    ZT_DRAW_GHOST_REVERSE = 0x0008,
    ZT_DRAW_OUTLINE = 0x0010,
    ZT_DRAW_TEXT_LEFT = 0x0020,
    ZT_DRAW_TEXT_ONE_COLOUR = 0x0040,
    ZT_DRAW_TEXT_RIGHT = 0x0080,
    ZT_DRAW_TEXT_CENTRE = 0x0100,
    ZT_DRAW_TEXT_JUSTIFY = 0x0200,
    ZT_DRAW_TEXT_UNDERLINE = 0x0400,
    ZT_DRAW_REMAP = 0x0800,
};

struct DisplayRecord {
    u8* video_memory;
    u8* work_screen;
    u8* ghost_table_ptr;
    u8* fade_table;
    u8* window_ptr;
    ZkSprite* pointer_sprite;
    s32 screen_width, screen_height;
    s32 work_width, work_height;
    s32 window_x, window_y, window_width, window_height;
    s32 mouse_window_x, mouse_window_y, mouse_window_width, mouse_window_height;
    s32 press_x, press_y;
    s32 pointer_x, pointer_y;
    s32 release_x, release_y;
    u16 draw_flags;
    u16 old_video_mode;
    u16 screen_mode;
    u8 vesa_mode;
    u8 left_pressed, right_pressed, middle_pressed;
    u8 left_down, right_down, middle_down;
    u8 left_released, middle_released, right_released;
    u8 fade_step;
    u8 draw_colour;
    u8 unused[6];
};

extern DisplayRecord ztDisplay;
