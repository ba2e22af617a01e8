// Pictures of the installer: Windows BMP files (8 or 24 bits a pixel) loaded, optionally
// dithered into the screen's palette, remapped and drawn scaled into a rectangle; the
// screen's palette and its colour lookup table; the 26 interface colours the widgets draw
// with; the palette grid; the clipped box; and the translucency table.
//
// BMP as read (little-endian): the 14-byte file header (pixel data offset, 32-bit at 10)
// and the 40-byte information header (width 32-bit at 18, height 32-bit at 22, bits a
// pixel 16-bit at 28), then for 8-bit pictures the colour table at 54 (4 bytes an entry:
// blue, green, red, reserved), then the rows bottom row first, each padded to 4 bytes.
// Refused with a report: a file shorter than its headers, a width or height of 0, below 0
// (top-down rows) or over 4096, another depth, a pixel offset before the headers or past
// the file's end, and pixel data shorter than the padded rows. A colour table shorter than
// 256 entries (the pixel data starts early) leaves the rest of the palette black.
#pragma once

#include "base/types.h"
#include "dossetup/frame.h"
#include "dossetup/window.h"

struct MyBitmap {
    u8* pixels;  // one palette index a pixel, bottom row first, `width` bytes a row
    u8* palette; // 768 bytes, 8-bit red, green, blue
    s32 width;   // the BMP row length (the picture width rounded up to 4 for 8 bits)
    s32 height;
    u32 size; // bytes of pixel data
};

constexpr s32 kNearColours = 26;
extern u8 near_colour[kNearColours];
extern const u8 DitherError8to3[4][4];

// Frames of an animation as the "FLIC" window keeps them: top row first.
struct FlicFramePicture {
    u8* pixels;
    u8* palette; // 768 bytes as the file stores them, or null
    s32 width, height;
    u32 size;
};

s32 load_piccy_bmp(const char* name, MyBitmap** out, s32 remap);
s32 remap_bmp(MyBitmap* bitmap, const u8* target_palette);
void set_piccy_palette(const MyBitmap* bitmap, MyScreen* screen);
void change_screen_palette(MyScreen* screen);
void remove_piccy(MyBitmap* bitmap);
void draw_bitmap_in_area(const MyBitmap* bitmap, const Area& clip, const Area& target,
                         const MyScreen* screen);
void draw_flicframe_in_area(const FlicFramePicture* picture, const Area& clip, const Area& target,
                            const MyScreen* screen);
s32 palette_create_lookup(const u8* palette, u8** out, s32 bits);
// The lookup of an 8-bit colour through the screen's table (4 bits a channel).
u8 lookup_colour(const u8* table, s32 red, s32 green, s32 blue);
void set_near_colours();
void palette_fix(s32 first, s32 count, s32 red_from, s32 red_to, s32 green_from, s32 green_to, s32 blue_from,
                 s32 blue_to, u8* palette);
void palette_entry_fix(s32 index, s32 red, s32 green, s32 blue, u8* palette);
void palette_fix_rgb(u8* palette);
void draw_256palette(s32 columns, const Area& area);
void draw_clipped_box(const Area& area, const Area& clip, u8 colour);
// Loads the table from the file or builds it (for `percent` from the 6-bit palette) and
// saves it there; points the library at it. 1, or -1 when the built table could not be saved.
s32 ZtGhostTableGenerate(const u8* palette6, s32 percent, const char* file_name);
