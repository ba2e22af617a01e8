// Palettes: the 256 colours of the DAC colour table, 768 bytes red, green, blue, each
// 0..63. Reading and writing the table, fades to a target (at once, or one step per call
// while the game draws on), the entry nearest to a colour, and the palette as a grid.
#pragma once

#include "base/types.h"

// Fade state (in a namespace of its own, so that its short names clash with nothing).
namespace zt_palette {
extern u8 from[768];   // the colours on show when the fade began
extern u8 to_pal[768]; // black: the target of a fade given none
extern s32 fade_count; // the step reached
extern u8 fade_started;
} // namespace zt_palette

int ZtPaletteGet(u8* palette);
int ZtPaletteSet(const u8* palette);
int ZtPaletteGetRange(u8* buffer, u8 first, u32 count);
int ZtPaletteSetRange(const u8* buffer, u32 first, u32 count);
// mode 1: the whole fade now (returns steps + 1); mode 0: one step of an open fade
// (returns the step reached). A step count of 0 is taken as 1.
s32 ZtPaletteFade(const u8* target, u8 steps, u8 mode);
int ZtPaletteStopOpenFade();
u8 ZtPaletteFindColour(const u8* palette, u8 red, u8 green, u8 blue);
int ZtPaletteDraw(s32 x, s32 y, s32 box_width, s32 box_height, u8 numbered);
