// The map fades: the steps of each direction, the blend's column and row tables and pixels,
// the additive table read from the data set or built and saved when it is missing, and the
// textured rectangle's orientations.
#include <gtest/gtest.h>

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/mapfade.h"
#include "library/dos/display.h"
#include "tests/game/render/level_view.h"
#include "tests/whole/data_set.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Fading in wraps from 28 back to 4 and so never returns to 0, while fading out subtracts 4 and
// holds at 0. The step 5 case shows that a fade-out step need not be a multiple of 4.
TEST(MapFadeSteps, InCyclesFromFourToTwentyEightAndOutStopsAtZero) {
    struct Case {
        bool in;
        s32 step, next;
    } cases[] = {{true, 0, 4},    {true, 4, 8},     {true, 24, 28},  {true, 28, 4},  {false, 32, 28},
                 {false, 12, 8},  {false, 8, 4},    {false, 5, 1},   {false, 4, 0},  {false, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.in ? map_fade_in_next(c.step) : map_fade_out_next(c.step), c.next)
            << (c.in ? "in" : "out") << " from " << c.step;
    // A fade-in that lasts keeps returning steps 4..28.
    s32 step = 0;
    // Seven steps make one cycle, so forty calls pass the wrap from 28 to 4 five times.
    for (int i = 0; i < 40; ++i) {
        step = map_fade_in_next(step);
        EXPECT_TRUE(step >= 4 && step <= 28) << step;
    }
    // A fade-out from 32 reaches 0 in eight frames and stays there.
    step = 32;
    for (int i = 0; i < 8; ++i) step = map_fade_out_next(step);
    EXPECT_EQ(step, 0);
}

// A picture with inset i is squeezed into length - 2i, so position x reads i + x * (length - 2i) /
// length, rounded down. The dungeon's inset is 4 * step and the map's 4 * (32 - step). At step 0
// the map's inset is 128, which leaves 64 of 320 columns, and x = 319 reads 128 + 63 = 191.
TEST(MapFadeBlend, ColumnsAndRowsShrinkTheDungeonAndGrowTheMap) {
    struct Case {
        s32 step, length, x;
        s32 dungeon, map;
    } cases[] = {
        // Columns of 320: at step 0 the dungeon whole, the map from its middle (inset 128).
        {0, 320, 0, 0, 128},
        {0, 320, 319, 319, 128 + 319 * 64 / 320},
        {0, 320, 160, 160, 160},
        // At 32 the reverse.
        {32, 320, 0, 128, 0},
        {32, 320, 319, 128 + 319 * 64 / 320, 319},
        {16, 320, 0, 64, 64},
        // Rows of 200: insets scaled by (200 x 8) / 320 = 5 eighths.
        {32, 200, 0, 80, 0},
        {0, 200, 0, 0, 80},
        {8, 200, 0, 4 * 8 * 5 / 8, 4 * 24 * 5 / 8},
    };
    for (const Case& c : cases) {
        const s32 dungeon = map_fade_column(c.x, c.length, map_fade_dungeon_inset(c.step, c.length, 320));
        const s32 map = map_fade_column(c.x, c.length, map_fade_map_inset(c.step, c.length, 320));
        EXPECT_EQ(dungeon, c.dungeon) << "step " << c.step << " length " << c.length << " x " << c.x;
        EXPECT_EQ(map, c.map) << "step " << c.step << " length " << c.length << " x " << c.x;
    }
}

TEST(MapFadeBlend, EachPixelAddsTheShadedDungeonToTheShadedMap) {
    constexpr s32 W = 320, H = 200;
    std::vector<u8> dungeon(W * H), map(W * H), shade(64 * 256), additive(65536), out(W * H, 0xEE);
    // Both factors are odd, so neighbouring pixels differ and a column read one off shows.
    for (s32 i = 0; i < W * H; ++i) {
        dungeon[size_t(i)] = u8(i * 7);
        map[size_t(i)] = u8(i * 13 + 5);
    }
    // Row 32 leaves a colour as it is and row 0 turns it to 0, so step 0 shows the dungeon alone
    // and step 32 the map alone.
    for (s32 row = 0; row < 64; ++row)
        for (s32 c = 0; c < 256; ++c) shade[size_t(row * 256 + c)] = u8(c * row / 32);
    // The table gives different results when its two indices are swapped, so the test also fixes
    // which picture picks the row: the dungeon.
    for (s32 a = 0; a < 256; ++a)
        for (s32 b = 0; b < 256; ++b) additive[size_t(a * 256 + b)] = u8(a ^ (b * 3));
    for (s32 step : {0, 12, 32}) {
        map_fade_blend(out.data(), map.data(), dungeon.data(), shade.data(), additive.data(), step, W, H, W);
        for (s32 y : {0, 57, 199})
            for (s32 x : {0, 100, 319}) {
                const s32 dx = map_fade_column(x, W, map_fade_dungeon_inset(step, W, W));
                const s32 mx = map_fade_column(x, W, map_fade_map_inset(step, W, W));
                // Rows pass W as the reference length too, which scales their inset by H / W. At
                // step 12 the dungeon's inset is 48 columns but 30 rows, so x = 100 reads column
                // 118 and y = 57 reads row 69.
                const s32 dy = map_fade_column(y, H, map_fade_dungeon_inset(step, H, W));
                const s32 my = map_fade_column(y, H, map_fade_map_inset(step, H, W));
                const u8 d = shade[size_t((32 - step) * 256 + dungeon[size_t(dy * W + dx)])];
                const u8 m = shade[size_t(step * 256 + map[size_t(my * W + mx)])];
                EXPECT_EQ(out[size_t(y * W + x)], additive[size_t(d * 256 + m)]) << "step " << step << " at " << x << "," << y;
            }
    }
}

// The copied data set is shared by the suite, so a file changed by one test stays changed for the
// next. The view is opened afresh for each test, and game_palette points into it until close().
class MapFadeData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-mapfade-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void SetUp() override { ASSERT_EQ(view_.open(root_, 1, 320, 200), ""); }
    void TearDown() override { view_.close(); }
    // The host path of the file that the tests name as DATA\MAPFADEG.DAT; that relative name works
    // because open() makes C/VORLAK the current directory.
    static fs::path data_file(const char* name) { return root_ / "C" / "VORLAK" / "DATA" / name; }
    static fs::path root_;
    level_view::LevelView view_;
};
fs::path MapFadeData::root_;

TEST_F(MapFadeData, TheDataSetsTableIsTheOneThePaletteGives) {
    // The buffers start with different values, so they cannot compare equal if neither call writes
    // to them.
    std::vector<u8> read(MAP_FADE_TABLE_SIZE, 0), built(MAP_FADE_TABLE_SIZE, 1);
    EXPECT_EQ(map_fade_table_get("DATA\\MAPFADEG.DAT", game_palette, read.data()), 1) << "read, not built";
    map_fade_table_build(game_palette, built.data());
    EXPECT_EQ(read, built);
}

TEST_F(MapFadeData, AMissingOrShortTableIsBuiltOnceAndThenRead) {
    // The second pass cuts short the whole table saved by the first, and the test ends with a
    // whole table on disk again.
    for (const bool shorten : {false, true}) {
        if (shorten) {
            // The temporary stream closes at the end of this statement, so the five bytes are on
            // disk before the table is asked for.
            std::ofstream(data_file("MAPFADEG.DAT"), std::ios::binary | std::ios::trunc) << "short";
        } else {
            fs::remove(data_file("MAPFADEG.DAT"));
        }
        std::vector<u8> first(MAP_FADE_TABLE_SIZE, 0), again(MAP_FADE_TABLE_SIZE, 0);
        EXPECT_EQ(map_fade_table_get("DATA\\MAPFADEG.DAT", game_palette, first.data()), 0) << shorten;
        EXPECT_EQ(fs::file_size(data_file("MAPFADEG.DAT")), MAP_FADE_TABLE_SIZE) << "saved whole";
        EXPECT_EQ(map_fade_table_get("DATA\\MAPFADEG.DAT", game_palette, again.data()), 1) << "read later";
        EXPECT_EQ(first, again);
    }
}

TEST_F(MapFadeData, TheTexturedRectangleFollowsItsOrientation) {
    // A texture whose texel (u, v) is u + 32 v (mod 256) in block 0.
    u8* block = texture_block_pointers[0];
    ASSERT_NE(block, nullptr);
    // Texture rows are 256 bytes apart in the page, though a block is only 32 texels wide.
    for (s32 v = 0; v < 32; ++v)
        for (s32 u = 0; u < 32; ++u) block[v * 256 + u] = u8(u + 32 * v);
    // close() puts the saved display record back, so these window changes end with the test.
    ztDisplay.window_x = 0;
    ztDisplay.window_y = 0;
    ztDisplay.window_width = 320;
    ztDisplay.window_height = 200;
    // In the drawn cases 16 starts from the far u, 32 from the far v, and 48 from both. The corner
    // values are 0, 31, 224 and 255 (1023 mod 256), none of them the background 0xAB.
    struct Case {
        s32 orientation;
        s32 u, v; // the texel at the rectangle's top-left (one texel per pixel)
        bool drawn;
    } cases[] = {{0, 0, 0, true},   {16, 31, 0, true}, {32, 0, 31, true}, {48, 31, 31, true},
                 {64, 0, 0, true},  {80, 31, 0, true}, {8, 0, 0, false},  {128, 0, 0, false}};
    for (const Case& c : cases) {
        // Refilled for each case, or an orientation that draws nothing would find the previous
        // case's pixels.
        std::fill(view_.screen.begin(), view_.screen.end(), 0xAB);
        texture_rect_draw(0, c.orientation, -1, 10, 10, 32, 32);
        const u8 expected = c.drawn ? u8(c.u + 32 * c.v) : 0xAB;
        EXPECT_EQ(view_.screen[10 * 320 + 10], expected) << "orientation " << c.orientation;
    }
    // Transposed: going right walks the texture's v (steps of just under a texel, so the
    // second texel shows from the third pixel on).
    texture_rect_draw(0, 64, -1, 10, 10, 32, 32);
    EXPECT_EQ(view_.screen[10 * 320 + 11], u8(0));
    // The value 32 is texel (0, 1); without the transposition this pixel would come from the row v
    // = 0, whose values stay below 32.
    EXPECT_EQ(view_.screen[10 * 320 + 12], u8(32));
    // Clipped to the window, and nothing for an empty rectangle.
    std::fill(view_.screen.begin(), view_.screen.end(), 0xAB);
    // The rectangle covers columns 10 to 41, so a window of 20 keeps column 19 and cuts from
    // column 20 on.
    ztDisplay.window_width = 20;
    texture_rect_draw(0, 0, -1, 10, 10, 32, 32);
    EXPECT_NE(view_.screen[10 * 320 + 19], 0xAB);
    EXPECT_EQ(view_.screen[10 * 320 + 20], 0xAB);
    texture_rect_draw(0, 0, -1, 0, 0, 0, 32);
    EXPECT_EQ(view_.screen[0], 0xAB);
}

} // namespace
