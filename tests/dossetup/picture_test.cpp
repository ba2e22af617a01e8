// Pictures: the interface colours of the starting palette, BMP loading (row padding,
// refusals), scaled drawing, remapping and the translucency table's cache.
#include "dossetup/picture.h"
#include "library/general/log.h"
#include "library/general/palette.h"
#include "tests/dossetup/fixture.h"
#include "tools/mkdata/setup_writers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using setup_fixture::Drive;
using setup_fixture::Screen;
namespace fs = setup_fixture::fs;

// Writes v least significant byte first, the byte order of BMP header fields. It overwrites in
// place and checks nothing, so f must already hold at + 4 bytes.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Entry n is the grey (n, n, n), because three consecutive bytes share one i / 3. A pixel's index
// is thus also its grey level, which lets the tests state palette values directly.
mkdata::RgbPalette grey_palette() {
    mkdata::RgbPalette p{};
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(i / 3);
    return p;
}

// Pixels count up from 1 in reading order, top row first. They stay distinct and differ from the 0
// the screen is cleared to, as long as width x height is at most 255; beyond that the byte wraps.
std::vector<uint8_t> numbered(int width, int height) {
    std::vector<uint8_t> v(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(1 + i);
    return v;
}

TEST(SetupPictures, InterfaceColoursOfTheStartingColourCube) {
    Screen screen;
    // Entry r x 32 + g x 4 + b of the cube is (36 r, 36 g, 84 b); 255 is white.
    const struct {
        int number;
        u8 index;
        const char* why;
    } cases[] = {
        {0, 0, "black"},
        {1, 68, "(64, 48, 32): r 2, g 1, b 0"},
        {5, 128, "(128, 0, 0): r 4 (144) is nearer than r 3 (108)"},
        {12, 180, "(192, 192, 0): r 5, g 5"},
        {14, 16, "(0, 128, 0): g 4"},
        {18, 2, "(0, 0, 192): b 2 (168) is nearer than b 3 (252)"},
        {21, 162, "(192, 0, 192): r 5, b 2"},
        {23, 146, "(128, 128, 128): r 4, g 4, b 2"},
        {25, 255, "white: entry 255 replaces the cube's lightest colour"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(near_colour[c.number], c.index) << "colour " << c.number << ": " << c.why;
    EXPECT_EQ(myscreen.lookup_bits, 4);
}

TEST(SetupPictures, RowsKeepTheirPaddedLengthAsTheWidth) {
    Drive drive;
    Screen screen;
    // The stored width is the padded row length in whole pixels. At 8 bits, 5 pixels pad to 8
    // bytes, so 8. At 24 bits, 5 pixels take 15 bytes, padded to 16, which still holds 5; 7 pixels
    // take 21, padded to 24, which holds 8.
    const struct {
        int width, bits, stored_width;
    } cases[] = {{5, 8, 8}, {8, 8, 8}, {1, 8, 4}, {5, 24, 5}, {7, 24, 8}, {4, 24, 4}};
    for (const auto& c : cases) {
        const int height = 3;
        const std::vector<uint8_t> pixels = numbered(c.width, height);
        std::vector<uint8_t> rgb;
        // Equal channels make the picture grey, so the result does not depend on the order of red,
        // green and blue.
        for (uint8_t p : pixels) rgb.insert(rgb.end(), {p, p, p});
        const std::string name = drive.write(
            "PAD.BMP", c.bits == 8 ? mkdata::bmp8_image(c.width, height, pixels.data(), grey_palette())
                                   : mkdata::bmp24_image(c.width, height, rgb.data()));
        MyBitmap* b = nullptr;
        ASSERT_EQ(load_piccy_bmp(name.c_str(), &b, 0), 1) << c.width << " wide, " << c.bits << " bits";
        EXPECT_EQ(b->width, c.stored_width) << c.width << " wide, " << c.bits << " bits";
        EXPECT_EQ(b->height, height);
        EXPECT_EQ(b->size, static_cast<u32>(c.stored_width * height));
        if (c.bits == 8) {
            // Bottom row first; the padding bytes are part of each row.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(b->pixels[y * b->width + x], pixels[(height - 1 - y) * c.width + x])
                        << x << "," << y;
            // The first component of entry 7 keeps its full 8-bit value; scaled down to 6 bits it
            // would be 1.
            EXPECT_EQ(b->palette[3 * 7], 7);
        } else {
            // 24-bit pixels are looked up in the screen's palette (grey g -> cube entry).
            const u8 expected = lookup_colour(myscreen.lookup, pixels[0], pixels[0], pixels[0]);
            // Rows are stored bottom first, so the picture's top left pixel begins the last stored
            // row.
            EXPECT_EQ(b->pixels[(height - 1) * b->width], expected);
        }
        remove_piccy(b);
    }
}

// Each case damages a fresh copy of one good file in a single way. The load must then return 0,
// null the pointer, leave the allocation count as it was and report the matching reason.
TEST(SetupPictures, BadHeadersAreRefusedWithAReport) {
    Drive drive;
    Screen screen;
    const std::vector<uint8_t> pixels = numbered(6, 4);
    const std::vector<uint8_t> good = mkdata::bmp8_image(6, 4, pixels.data(), grey_palette());
    // Header offsets changed below: 10 is the pixel data offset, 18 the width, 22 the height and
    // 28 the bits a pixel. The height 0xFFFFFFFC is -4 as a signed number, which in a BMP means
    // rows stored top down.
    const struct {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        const char* report;
    } cases[] = {
        {"shorter than its headers", [](std::vector<uint8_t>& f) { f.resize(40); },
         "shorter than its headers"},
        {"width 0", [](std::vector<uint8_t>& f) { put32(f, 18, 0); }, "size 0 x 4 refused"},
        {"top-down rows", [](std::vector<uint8_t>& f) { put32(f, 22, 0xFFFFFFFCu); }, "refused"},
        {"huge width", [](std::vector<uint8_t>& f) { put32(f, 18, 100000); }, "refused"},
        {"4 bits a pixel", [](std::vector<uint8_t>& f) { f[28] = 4; }, "4 bits a pixel"},
        {"pixel offset past the end", [](std::vector<uint8_t>& f) { put32(f, 10, 900000); },
         "outside the file"},
        {"pixel offset inside the headers", [](std::vector<uint8_t>& f) { put32(f, 10, 20); },
         "outside the file"},
        {"rows cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5); }, "pixel data shorter"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> file = good;
        c.change(file);
        const std::string name = drive.write("BAD.BMP", file);
        // A non-null start value shows that the loader itself clears the pointer on failure. It
        // must not be dereferenced.
        MyBitmap* b = reinterpret_cast<MyBitmap*>(1);
        // Taken after the file is written, so the comparison covers the load alone.
        const s32 live = MemTest;
        EXPECT_EQ(load_piccy_bmp(name.c_str(), &b, 0), 0) << c.what;
        EXPECT_EQ(b, nullptr) << c.what;
        EXPECT_EQ(MemTest, live) << c.what << ": everything allocated was freed";
        EXPECT_NE(std::strstr(setup_last_report(), c.report), nullptr)
            << c.what << ": " << setup_last_report();
    }
    // A short colour table (pixel data right after it) leaves the rest of the palette black.
    std::vector<uint8_t> short_table = good;
    // Colour entries take 4 bytes after 54 bytes of headers. Keeping 16 of them removes bytes 118
    // to 1077, and the pixel offset must move to 118 to match, or it would point past the
    // shortened file.
    short_table.erase(short_table.begin() + 54 + 16 * 4, short_table.begin() + 54 + 1024);
    put32(short_table, 10, 54 + 16 * 4);
    const std::string name = drive.write("SHORT.BMP", short_table);
    MyBitmap* b = nullptr;
    ASSERT_EQ(load_piccy_bmp(name.c_str(), &b, 0), 1);
    // Entry 15 is the last one kept. Entry 16 would be 16 in the full table, and non-zero if pixel
    // bytes were read as colours.
    EXPECT_EQ(b->palette[15 * 3], 15);
    EXPECT_EQ(b->palette[16 * 3], 0);
    EXPECT_EQ(b->pixels[0], pixels[3 * 6]);
    remove_piccy(b);
}

TEST(SetupPictures, DrawingScalesAndClips) {
    Drive drive;
    Screen screen;
    const std::vector<uint8_t> pixels = numbered(4, 2); // 1 2 3 4 / 5 6 7 8
    const std::string name = drive.write("P.BMP", mkdata::bmp8_image(4, 2, pixels.data(), grey_palette()));
    MyBitmap* b = nullptr;
    ASSERT_EQ(load_piccy_bmp(name.c_str(), &b, 0), 1);
    const Area everywhere{0, 0, 640, 480};
    screen.clear(0);
    // Areas are left, top, right, bottom. This one is 8 x 4, so each source pixel covers 2 x 2
    // screen pixels; the right and bottom edges are exclusive, as the checks at x 18 and y 24
    // show.
    draw_bitmap_in_area(b, everywhere, {10, 20, 18, 24}, &myscreen);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(screen.at(10 + x, 20 + y), pixels[(y / 2) * 4 + x / 2])
                << "twice the size at " << x << "," << y;
    EXPECT_EQ(screen.at(18, 20), 0);
    EXPECT_EQ(screen.at(10, 24), 0);
    // Partly off the screen: only the visible part, upright.
    screen.clear(0);
    // The target has the bitmap's own 4 x 2 size, with two columns and one row off the screen.
    // Screen (0, 0) therefore shows source column 2 of the lower row, pixels[6].
    draw_bitmap_in_area(b, everywhere, {-2, -1, 2, 1}, &myscreen);
    EXPECT_EQ(screen.at(0, 0), pixels[6]);
    EXPECT_EQ(screen.at(1, 0), pixels[7]);
    EXPECT_EQ(screen.at(2, 0), 0);
    EXPECT_EQ(screen.at(0, 1), 0);
    // The clip area cuts too.
    screen.clear(0);
    // The clip's right edge of 12 is exclusive as well: column 11 is drawn, while column 12, which
    // would show pixels[6], stays 0.
    draw_bitmap_in_area(b, {0, 0, 12, 480}, {10, 20, 14, 22}, &myscreen);
    EXPECT_EQ(screen.at(11, 21), pixels[5]);
    EXPECT_EQ(screen.at(12, 21), 0);
    // Equal palettes: nothing to remap, the pixels stay.
    std::vector<u8> same(b->palette, b->palette + 768);
    EXPECT_EQ(remap_bmp(b, same.data()), 0);
    EXPECT_EQ(b->pixels[0], pixels[4]);
    remove_piccy(b);
}

TEST(SetupPictures, TheTranslucencyTableIsCachedAndAShortCacheUsedAsLoaded) {
    Drive drive;
    Screen screen;
    u8 palette6[768];
    for (int i = 0; i < 256; ++i) {
        // Components are 6-bit, 0 to 63. The first two together differ for every i, so no two
        // entries are equal and a colour blended with itself has just one exact match, its own
        // index.
        palette6[i * 3] = static_cast<u8>(i / 4);
        palette6[i * 3 + 1] = static_cast<u8>(i % 4 * 16);
        palette6[i * 3 + 2] = static_cast<u8>(i % 2 * 63);
    }
    EXPECT_EQ(ZtGhostTableGenerate(palette6, 60, "C:\\GHOST.DAT"), 1);
    ASSERT_EQ(fs::file_size(drive.host("GHOST.DAT")), 65536u);
    const u8* table = ztDisplay.ghost_table_ptr;
    ASSERT_NE(table, nullptr);
    for (int a : {0, 17, 255}) EXPECT_EQ(table[a * 256 + a], a) << "a colour over itself stays";
    // 60 % of the way from colour a to colour b.
    const u8 a = 0, b = 255;
    // Entry 0 is (0, 0, 0) and entry 255 is (63, 48, 63). 60 % of the way is (37.8, 28.8, 37.8),
    // cut down to (37, 28, 37).
    EXPECT_EQ(table[a * 256 + b], ZtPaletteFindColour(palette6, 37, 28, 37));
    // A cache of the wrong size is taken as it is; only a failed load rebuilds.
    drive.write("GHOST.DAT", std::vector<uint8_t>(100, 9));
    EXPECT_EQ(ZtGhostTableGenerate(palette6, 60, "C:\\GHOST.DAT"), 1);
    // A rebuilt table would have 0 here, as checked above for colour 0 over itself. The 9 comes
    // from the file, whose unchanged size shows it was not written again.
    EXPECT_EQ(ztDisplay.ghost_table_ptr[0], 9);
    EXPECT_EQ(fs::file_size(drive.host("GHOST.DAT")), 100u);
    // ztDisplay outlives the test, so the pointer is cleared to keep later tests from finding this
    // table.
    ztDisplay.ghost_table_ptr = nullptr;
}

} // namespace
