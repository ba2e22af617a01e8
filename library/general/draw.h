// Drawing primitives in one palette colour: lines, boxes, pixels and circles, in pixels
// of the graphics window and clipped to it. Each pixel is written by the pixel rule:
// colour k as it is; with draw flag 0x0004 the byte s there becomes ghost_table[k * 256 +
// s], with 0x0008 (and not 0x0004) ghost_table[s * 256 + k] (plain while the table is
// null). Draw flag 0x0010 makes boxes and circles outlines.
#pragma once

#include "base/types.h"

int ZtDrawLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
int ZtDrawHVLine(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
int ZtDrawBox(s32 x, s32 y, s32 width, s32 height, u8 colour);
int ZtDrawBoxCoords(s32 x1, s32 y1, s32 x2, s32 y2, u8 colour);
int ZtDrawBoxClip(s32 x, s32 y, s32 width, s32 height, u8 colour);
// Not clipped to the window: the caller keeps it inside. Pixels off the work screen are
// still never written.
int ZtDrawBoxNoClip(s32 x, s32 y, s32 width, s32 height, u8 colour);
// Neither clipped to the window nor translucent (pixels off the work screen are dropped).
void plot_pixel(s32 x, s32 y, u8 colour);
void plot_pixel_clipped(s32 x, s32 y, u8 colour);
int draw_circle(s32 x, s32 y, u32 radius, u8 colour);
int draw_filled_circle(s32 x, s32 y, u32 radius, u8 colour);
