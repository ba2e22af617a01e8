/*
 * Loads BMP pictures into palette-index bitmaps and draws them, scaled and clipped, into the work
 * screen. Colours are matched through a 16 x 16 x 16 table built from the screen's palette and
 * kept in the screen structure. Changing that palette therefore means rebuilding the table and
 * then the interface colours, which change_screen_palette does in that order. The palette builders
 * only edit a 768-byte array, so their result shows once the palette is set. The translucency
 * table is separate and is handed to the library by pointer.
 */
#include "dossetup/picture.h"

#include "library/dos/display.h"
#include "library/dos/files.h"
#include "library/dos/memory.h"
#include "library/general/draw.h"
#include "library/general/palette.h"

#include <algorithm>
#include <cstring>

// Palette indices, not colours: they are valid for the palette that was current at the last
// set_near_colours.
u8 near_colour[kNearColours];
// Offsets from 0 to 30 added to a channel before the lookup, chosen by the low two bits of row and
// column, so the pattern repeats every 4 pixels.
const u8 DitherError8to3[4][4] = {{0, 24, 6, 30}, {16, 8, 22, 14}, {4, 28, 2, 26}, {20, 12, 18, 10}};

namespace {

constexpr u32 kBmpHeaders = 54;
// Keeps the row and size arithmetic small: 4096 x 4096 is 16,777,216 pixels, well inside 32 bits.
constexpr s32 kBmpLargest = 4096;
// Size of the column table that draw_scaled keeps on the stack; a wider region is drawn for its
// first 2048 columns.
constexpr s32 kScaledColumns = 2048;

// The fixed colours whose lookups are the interface colours 1 to 25 (colour 0 is the
// lookup's entry 0).
constexpr u8 kInterfaceColours[kNearColours][3] = {
    {0, 0, 0},       {64, 48, 32},    {128, 96, 64}, {192, 144, 96}, {64, 0, 0},   {128, 0, 0},
    {192, 0, 0},     {64, 48, 0},     {128, 96, 0},  {192, 144, 0},  {64, 64, 0},  {128, 128, 0},
    {192, 192, 0},   {0, 64, 0},      {0, 128, 0},   {0, 192, 0},    {0, 0, 64},   {0, 0, 128},
    {0, 0, 192},     {64, 0, 64},     {128, 0, 128}, {192, 0, 192},  {64, 64, 64}, {128, 128, 128},
    {192, 192, 192}, {255, 255, 255},
};

u32 read_u32(const u8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}
u16 read_u16(const u8* p) {
    return static_cast<u16>(p[0] | (p[1] << 8));
}

// Takes the smallest squared distance in red, green and blue. The strict comparison makes the
// lowest index win among equal colours.
u8 nearest(const u8* palette, s32 r, s32 g, s32 b) {
    s32 best = 0, best_distance = 0x7FFFFFFF;
    for (s32 i = 0; i < 256; ++i) {
        const s32 dr = palette[i * 3] - r, dg = palette[i * 3 + 1] - g, db = palette[i * 3 + 2] - b;
        const s32 d = dr * dr + dg * dg + db * db;
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<u8>(best);
}

// A red of 100 falls in table step 6 with offset 0 and in step 8 with offset 30, so a flat colour
// becomes a mix of neighbours. The limit of 255 keeps the table index within 16 steps a channel.
u8 dithered(const u8* table, s32 r, s32 g, s32 b, s32 row, s32 column) {
    const s32 e = DitherError8to3[row & 3][column & 3];
    return lookup_colour(table, std::min(r + e, 255), std::min(g + e, 255), std::min(b + e, 255));
}

// Null is accepted, and null fields are skipped, so a picture without pixels can be released too.
// MemTest goes down once for each block freed, matching the count made at allocation.
void free_bitmap(MyBitmap* b) {
    if (!b) return;
    if (b->pixels) {
        ZtMemoryFree(b->pixels);
        --MemTest;
    }
    if (b->palette) {
        ZtMemoryFree(b->palette);
        --MemTest;
    }
    ZtMemoryFree(b);
    --MemTest;
}

u8* pool_block(u32 size) {
    u8* p = static_cast<u8*>(ZtMemoryAlloc(size));
    if (p) ++MemTest;
    return p;
}

// Checks the headers of a BMP image; a message and false when they are refused.
bool bmp_headers_sound(const char* name, const u8* file, u32 length, u32* offset, s32* width, s32* height,
                       s32* bits) {
    // This check comes first because the fields read below reach up to byte 29.
    if (length < kBmpHeaders) {
        setup_report("Picture %s: %u bytes, shorter than its headers", name, length);
        return false;
    }
    *bits = read_u16(file + 28);
    *offset = read_u32(file + 10);
    const s32 w = static_cast<s32>(read_u32(file + 18)), h = static_cast<s32>(read_u32(file + 22));
    if (*bits != 8 && *bits != 24) {
        setup_report("Picture %s: %d bits a pixel is not supported", name, *bits);
        return false;
    }
    if (w <= 0 || h <= 0 || w > kBmpLargest || h > kBmpLargest) {
        setup_report("Picture %s: size %d x %d refused", name, w, h);
        return false;
    }
    // With the offset no larger than the length, the caller's size - offset cannot wrap.
    if (*offset < kBmpHeaders || *offset > length) {
        setup_report("Picture %s: pixel data offset %u lies outside the file", name, *offset);
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

} // namespace

// Red is the lowest digit of the index, then green, then blue: (64, 48, 32) gives 4 + 3 * 16 + 2 *
// 256 = 564. Channels must lie between 0 and 255.
u8 lookup_colour(const u8* table, s32 red, s32 green, s32 blue) {
    return table[(red >> 4) + ((green >> 4) << 4) + ((blue >> 4) << 8)];
}

// Each entry holds the palette colour nearest to the low corner of its 16-wide step, so the
// brightest corner tested is 240, not 255. The caller owns the table. On failure *out is left as
// it was, and the block is not counted in MemTest.
s32 palette_create_lookup(const u8* pal, u8** out, s32 bits) {
    if (bits != 4) return 0; // the only precision this system uses
    const s32 side = 1 << bits;
    u8* table = static_cast<u8*>(ZtMemoryAlloc(static_cast<u32>(side * side * side)));
    if (!table) return 0;
    const s32 step = 1 << (8 - bits);
    for (s32 b = 0; b < side; ++b)
        for (s32 g = 0; g < side; ++g)
            for (s32 r = 0; r < side; ++r)
                table[r + g * side + b * side * side] = nearest(pal, r * step, g * step, b * step);
    *out = table;
    return 1;
}

// Without a lookup table the previous indices stay in place.
void set_near_colours() {
    if (!myscreen.lookup) return;
    near_colour[0] = myscreen.lookup[0];
    for (s32 i = 1; i < kNearColours; ++i)
        near_colour[i] = lookup_colour(myscreen.lookup, kInterfaceColours[i][0], kInterfaceColours[i][1],
                                       kInterfaceColours[i][2]);
}

// Writes a ramp that starts at the "from" values and stops one step short of the "to" values: 0 to
// 100 over 4 entries gives 0, 25, 50, 75. Entries past 255 are dropped.
void palette_fix(s32 first, s32 count, s32 red_from, s32 red_to, s32 green_from, s32 green_to, s32 blue_from,
                 s32 blue_to, u8* pal) {
    for (s32 i = 0; i < count && first + i < 256; ++i)
        palette_entry_fix(first + i, red_from + (red_to - red_from) * i / count,
                          green_from + (green_to - green_from) * i / count,
                          blue_from + (blue_to - blue_from) * i / count, pal);
}

void palette_entry_fix(s32 index, s32 red, s32 green, s32 blue, u8* pal) {
    if (index < 0 || index > 255) return;
    pal[index * 3] = static_cast<u8>(red);
    pal[index * 3 + 1] = static_cast<u8>(green);
    pal[index * 3 + 2] = static_cast<u8>(blue);
}

// Fills all 256 entries with 8 reds, 8 greens and 4 blues. The steps of 36 and 84 end at 252, so
// the last entry is then overwritten with full white.
void palette_fix_rgb(u8* pal) {
    for (s32 r = 0; r < 8; ++r)
        for (s32 g = 0; g < 8; ++g)
            for (s32 b = 0; b < 4; ++b) palette_entry_fix(r * 32 + g * 4 + b, r * 36, g * 36, b * 84, pal);
    palette_entry_fix(255, 255, 255, 255, pal);
}

// On success the caller owns *out and releases it with remove_piccy; on failure *out is null. With
// remap the pixels are dithered to the screen's palette; without it an 8-bit picture keeps its own
// palette, while a 24-bit one still goes through the screen's table.
s32 load_piccy_bmp(const char* name, MyBitmap** out, s32 remap) {
    *out = nullptr;
    if (ZtFileExists(name) != 1) return 0;
    const s32 length = ZtFileLength(name);
    if (length <= 0) return 0;
    auto* b = static_cast<MyBitmap*>(ZtMemoryAlloc(sizeof(MyBitmap)));
    if (!b) return 0;
    ++MemTest;
    u8* file = static_cast<u8*>(ZtMemoryAlloc(static_cast<u32>(length)));
    if (!file || ZtFileLoadAt(name, file, static_cast<u32>(length)) != length) {
        ZtMemoryFree(file);
        free_bitmap(b);
        return 0;
    }
    const u32 size = static_cast<u32>(length);
    u32 offset;
    s32 width, height, bits;
    bool ok = bmp_headers_sound(name, file, size, &offset, &width, &height, &bits);
    if (ok) {
        // Rows are padded to 4 bytes: 5 pixels take 8 bytes at 8 bits and 16 bytes at 24 bits.
        const u32 row_bytes =
            bits == 8 ? static_cast<u32>((width + 3) & ~3) : static_cast<u32>((width * 3 + 3) & ~3);
        // The product is made in 64 bits, and this test is what keeps the pixel loops below inside
        // the file image.
        if (static_cast<u64>(row_bytes) * static_cast<u32>(height) > size - offset) {
            setup_report("Picture %s: pixel data shorter than %d rows of %u bytes", name, height, row_bytes);
            ok = false;
        } else {
            // An 8-bit picture keeps its padding as extra columns, so its rows can be copied in
            // one piece. At 24 bits the division rounds down, so x * 3 + 2 stays within the padded
            // row.
            b->width = static_cast<s32>(bits == 8 ? row_bytes : row_bytes / 3);
            b->height = height;
            b->size = static_cast<u32>(b->width) * static_cast<u32>(height);
        }
    }
    if (ok) {
        b->palette = pool_block(768);
        b->pixels = pool_block(b->size);
        ok = b->palette && b->pixels;
    }
    // An offset of 1078 gives (1078 - 54) / 4 = 256 entries, and an offset of 118 gives 16.
    if (ok && bits == 8) {
        // The colour table lies between the headers and the pixel data.
        const u32 entries = std::min<u32>(256, (offset - kBmpHeaders) / 4);
        for (u32 i = 0; i < entries; ++i) {
            const u8* e = file + kBmpHeaders + i * 4;
            b->palette[i * 3] = e[2];
            b->palette[i * 3 + 1] = e[1];
            b->palette[i * 3 + 2] = e[0];
        }
        const u8* src = file + offset;
        if (!remap) {
            std::memcpy(b->pixels, src, b->size);
        } else if (myscreen.lookup) {
            for (s32 y = 0; y < b->height; ++y)
                for (s32 x = 0; x < b->width; ++x) {
                    const u8* c = b->palette + src[y * b->width + x] * 3;
                    b->pixels[y * b->width + x] = dithered(myscreen.lookup, c[0], c[1], c[2], y, x);
                }
            // The indices now refer to the screen's palette. The copy has to wait until the loop
            // has finished reading the picture's own colours.
            std::memcpy(b->palette, myscreen.palette, 768);
        } else {
            // Asked to remap with no lookup table: the picture keeps no pixels.
            ZtMemoryFree(b->pixels);
            --MemTest;
            b->pixels = nullptr;
            // The load still succeeds in this case, so callers can receive a picture with null
            // pixels; drawing and remap_bmp both skip it.
            b->size = 0;
        }
    } else if (ok) {
        // True-colour pixels have no indices of their own, so a table is needed even without
        // remap. One made here stays with the screen for later use.
        if (!myscreen.lookup) palette_create_lookup(myscreen.palette, &myscreen.lookup, 4);
        ok = myscreen.lookup != nullptr;
        if (ok) {
            std::memcpy(b->palette, myscreen.palette, 768);
            const u32 stride = (static_cast<u32>(width) * 3 + 3) & ~3u;
            for (s32 y = 0; y < b->height; ++y) {
                const u8* row = file + offset + static_cast<u32>(y) * stride;
                for (s32 x = 0; x < b->width; ++x) {
                    const u8* p = row + x * 3;
                    b->pixels[y * b->width + x] = remap ? dithered(myscreen.lookup, p[2], p[1], p[0], y, x)
                                                        : lookup_colour(myscreen.lookup, p[2], p[1], p[0]);
                }
            }
        }
    }
    ZtMemoryFree(file);
    if (!ok) {
        free_bitmap(b);
        return 0;
    }
    *out = b;
    return 1;
}

// Rewrites the pixels in place, without dithering. The new indices come from the screen's table,
// so they suit the target only if it is the palette that table was built from. Returns 0 when
// nothing was changed.
s32 remap_bmp(MyBitmap* b, const u8* target) {
    if (!myscreen.lookup || std::memcmp(b->palette, target, 768) == 0) return 0;
    for (u32 i = 0; b->pixels && i < b->size; ++i) {
        const u8* c = b->palette + b->pixels[i] * 3;
        b->pixels[i] = lookup_colour(myscreen.lookup, c[0], c[1], c[2]);
    }
    std::memcpy(b->palette, target, 768);
    return 1;
}

void change_screen_palette(MyScreen* screen) {
    u8 palette6[768];
    // The library takes 6-bit channels, so 255 becomes 63.
    for (int i = 0; i < 768; ++i) palette6[i] = static_cast<u8>(screen->palette[i] >> 2);
    ZtPaletteSet(palette6);
    ZtMemoryFree(screen->lookup);
    // Cleared before the rebuild because palette_create_lookup leaves the pointer alone when it
    // fails, which would keep the freed table in use.
    screen->lookup = nullptr;
    palette_create_lookup(screen->palette, &screen->lookup, 4);
    set_near_colours();
    mouse_set_colour(&mymouse);
}

void set_piccy_palette(const MyBitmap* b, MyScreen* screen) {
    // An equal palette is skipped, which saves comparing 4096 table entries with 256 colours each.
    if (std::memcmp(screen->palette, b->palette, 768) == 0) return;
    std::memcpy(screen->palette, b->palette, 768);
    change_screen_palette(screen);
}

void remove_piccy(MyBitmap* b) {
    free_bitmap(b);
}

namespace {
// The region drawn: screen, clip and target in common; false when it is empty.
bool drawn_region(const Area& clip, const Area& target, const MyScreen* screen, Area* region) {
    const Area whole{0, 0, screen->width, screen->height};
    Area a;
    return find_common_area(&a, clip, whole) && find_common_area(region, target, a);
}

// Draws `height` rows of `width` pixels scaled into the target; `source_row` gives the
// stored row of a picture row counted from the top.
template <typename RowOf>
void draw_scaled(const u8* pixels, s32 width, s32 height, const Area& clip, const Area& target,
                 const MyScreen* screen, RowOf source_row) {
    // A region that is not empty also means a target with width and height, so the divisions by tw
    // and th below are sound.
    Area r;
    if (!pixels || width <= 0 || height <= 0 || !screen->work_screen ||
        !drawn_region(clip, target, screen, &r))
        return;
    const s32 tw = target.x2 - target.x1, th = target.y2 - target.y1;
    const s32 columns = std::min(r.x2 - r.x1, kScaledColumns);
    s32 column_of[kScaledColumns];
    // Source columns are worked out once for all rows. They are measured from the target's edge,
    // not the clip's, so clipping hides part of the picture without shifting it: at double width,
    // target column 50 shows picture column 25.
    for (s32 i = 0; i < columns; ++i) column_of[i] = (r.x1 + i - target.x1) * width / tw;
    for (s32 y = r.y1; y < r.y2; ++y) {
        const s32 row = source_row((y - target.y1) * height / th);
        const u8* src = pixels + static_cast<size_t>(row) * width;
        u8* dst = screen->work_screen + static_cast<size_t>(y) * screen->line_length + r.x1;
        // Equal widths need no column table, though the rows may still be scaled in height.
        if (tw == width)
            std::memcpy(dst, src + (r.x1 - target.x1), static_cast<size_t>(columns));
        else
            for (s32 i = 0; i < columns; ++i) dst[i] = src[column_of[i]];
    }
}
} // namespace

void draw_bitmap_in_area(const MyBitmap* b, const Area& clip, const Area& target, const MyScreen* screen) {
    if (!b) return;
    const s32 h = b->height;
    // Bitmaps are stored bottom row first, so row 0 from the top is stored row h - 1.
    draw_scaled(b->pixels, b->width, h, clip, target, screen, [h](s32 row) { return h - 1 - row; });
}

void draw_flicframe_in_area(const FlicFramePicture* p, const Area& clip, const Area& target,
                            const MyScreen* screen) {
    if (!p) return;
    draw_scaled(p->pixels, p->width, p->height, clip, target, screen, [](s32 row) { return row; });
}

// Cell edges are computed from the whole width and height, so rounding leaves no gaps between
// cells. Ten columns need 26 rows, or 260 cells, and the four left over repeat colour 255.
void draw_256palette(s32 columns, const Area& area) {
    if (columns < 1 || columns > 256) return;
    const s32 rows = 256 / columns + (256 % columns ? 1 : 0);
    const s32 w = area.x2 - area.x1, h = area.y2 - area.y1;
    for (s32 i = 0; i < rows; ++i)
        for (s32 j = 0; j < columns; ++j) {
            const s32 x1 = area.x1 + w * j / columns, x2 = area.x1 + w * (j + 1) / columns;
            const s32 y1 = area.y1 + h * i / rows, y2 = area.y1 + h * (i + 1) / rows;
            const s32 colour = j + columns * i;
            ZtDrawBox(x1, y1, x2 - x1, y2 - y1, static_cast<u8>(colour < 256 ? colour : 255));
        }
}

void draw_clipped_box(const Area& area, const Area& clip, u8 colour) {
    Area r;
    if (!find_common_area(&r, area, clip)) return;
    ZtDrawBox(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, colour);
}

namespace {
// Static because the library keeps a pointer to it after the generator returns.
u8 ghost_table[65536];
}

// A table that loads from the file is used as it is, whatever palette and percent are passed.
// Another mix needs another file name or the old file removed.
s32 ZtGhostTableGenerate(const u8* palette6, s32 percent, const char* file_name) {
    s32 result = 1;
    if (ZtFileLoadAt(file_name, ghost_table) == -1) {
        for (s32 a = 0; a < 256; ++a)
            for (s32 b = 0; b < 256; ++b) {
                u8 c[3];
                for (s32 k = 0; k < 3; ++k) {
                    const s32 from = palette6[a * 3 + k], to = palette6[b * 3 + k];
                    // Percent 0 keeps colour a and 100 gives colour b; going from 10 to 50 at 50
                    // percent gives 30.
                    c[k] = static_cast<u8>(from + (to - from) * percent / 100);
                }
                ghost_table[a * 256 + b] = ZtPaletteFindColour(palette6, c[0], c[1], c[2]);
            }
        if (ZtFileSaveAt(file_name, ghost_table, sizeof(ghost_table)) !=
            static_cast<s32>(sizeof(ghost_table)))
            result = -1;
    }
    // Set even when saving failed, since the table in memory is complete.
    ztDisplay.ghost_table_ptr = ghost_table;
    return result;
}
