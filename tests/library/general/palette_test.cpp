/*
 * Checks palette access, fades, colour search and the colour grid on the emulated video hardware.
 * Colours go in through the palette calls and are read back from the display, so the tests see
 * what is really on show. A fade can run whole in one call or stay open and advance one step per
 * call; the open kind keeps its state between calls in fade_started and from. The fixture
 * therefore clears fade_started and switches to a virtual clock before each test.
 */
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "platform/clock.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zt_palette;

namespace {

class Palette : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::video_configure(platform::VideoConfig{});
        platform::clock_use_virtual(true);
        fade_started = 0;
    }
    void TearDown() override { platform::clock_use_virtual(false); }
    static std::vector<u8> shown() {
        std::vector<u8> p(768);
        ZtPaletteGet(p.data());
        return p;
    }
};

std::vector<u8> filled(u8 v) {
    return std::vector<u8>(768, v);
}

} // namespace

TEST_F(Palette, SetGetAndRanges) {
    std::vector<u8> p(768);
    // The values run past 63 and wrap at 256, so the masking is put to use: entry 13 is 65 and
    // reads back as 1.
    for (int i = 0; i < 768; ++i) p[i] = u8(i * 5);
    ZtPaletteSet(p.data());
    const std::vector<u8> got = shown();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(got[i], p[i] & 0x3F); // six bits
    const u8 three[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ZtPaletteSetRange(three, 254, 3), 1); // only two colours are left
    u8 back[9] = {};
    EXPECT_EQ(ZtPaletteGetRange(back, 254, 2), 1);
    EXPECT_EQ(std::memcmp(back, three, 6), 0);
    // The third triple is dropped and does not wrap round to colour 0, whose red would then be 7.
    EXPECT_EQ(shown()[0], got[0]);
}

// Step 0 writes the starting palette as well, so 8 steps make 9 writes of 256 colours. The counter
// keeps running, hence the difference from its value before.
TEST_F(Palette, AWholeFadeWritesStepsPlusOneTimes) {
    ZtPaletteSet(filled(63).data());
    const u32 before = platform::video_dac_colours_written();
    const u64 t0 = platform::clock_micros();
    EXPECT_EQ(ZtPaletteFade(filled(0).data(), 8, 1), 9);
    EXPECT_EQ(platform::video_dac_colours_written() - before, 9u * 256);
    EXPECT_EQ(shown(), filled(0));
    EXPECT_GE(platform::clock_micros() - t0, 8u * 16000); // one retrace a step
    EXPECT_EQ(fade_started, 0);
    // A null target fades to black.
    ZtPaletteSet(filled(40).data());
    EXPECT_EQ(ZtPaletteFade(nullptr, 4, 1), 5);
    EXPECT_EQ(shown(), filled(0));
}

// The first call returns 0 and shows the start unchanged; the last returns the step count and
// closes the fade. At step 1 of 8 the change is 63 / 8 = 7.875, cut to 7, which leaves 56.
TEST_F(Palette, AnOpenFadeTakesOneStepPerCall) {
    ZtPaletteSet(filled(63).data());
    const std::vector<u8> target = filled(0);
    // from + (target - from) * count / steps, truncated toward zero.
    const u8 want[9] = {63, 56, 48, 40, 32, 24, 16, 8, 0};
    for (s32 i = 0; i <= 8; ++i) {
        EXPECT_EQ(ZtPaletteFade(target.data(), 8, 0), i);
        EXPECT_EQ(shown()[0], want[i]) << i;
    }
    EXPECT_EQ(fade_started, 0);
    // The ninth call starts a new fade from what is on show.
    ZtPaletteSet(filled(20).data());
    EXPECT_EQ(ZtPaletteFade(filled(30).data(), 2, 0), 0);
    EXPECT_EQ(from[0], 20);
    EXPECT_EQ(ZtPaletteFade(filled(30).data(), 2, 0), 1);
    EXPECT_EQ(shown()[0], 25);
    // Stopping leaves the half-way palette of 25 on show, and the next fade starts from there.
    EXPECT_EQ(ZtPaletteStopOpenFade(), 1);
    EXPECT_EQ(ZtPaletteFade(nullptr, 2, 0), 0); // a new fade, toward black
    EXPECT_EQ(ZtPaletteFade(nullptr, 2, 0), 1);
    EXPECT_EQ(shown()[0], 13); // 25 - 25 / 2
    EXPECT_EQ(ZtPaletteFade(nullptr, 2, 0), 2);
    EXPECT_EQ(shown()[0], 0);
    // Upward differences and a step count of 0 (taken as 1).
    ZtPaletteSet(filled(0).data());
    EXPECT_EQ(ZtPaletteFade(filled(63).data(), 0, 1), 2);
    EXPECT_EQ(shown()[0], 63);
}

// An exact match wins, then the smallest sum of squared differences, then the smallest sum of
// plain differences, then the darker colour, then the lower index. In the third and fourth cases
// the winner has the higher index, so taking the first candidate would fail. The fourth pair has
// equal channel sums of 32, and the entry with less red and more blue counts as darker.
TEST_F(Palette, FindColourFollowsItsThreeRounds) {
    struct Case {
        std::vector<std::vector<int>> entries; // index, r, g, b over a palette of (63, 63, 63)
        u8 r, g, b;
        u8 want;
    };
    const Case cases[] = {
        {{{7, 10, 10, 10}, {3, 10, 10, 11}}, 10, 10, 10, 7},    // exact
        {{{9, 10, 10, 12}, {4, 10, 10, 11}}, 10, 10, 10, 4},    // smallest distance
        {{{5, 12, 12, 11}, {6, 13, 10, 10}}, 10, 10, 10, 6},    // 9 both: city block 3 < 5
        {{{20, 11, 11, 10}, {30, 10, 11, 11}}, 10, 10, 10, 30}, // both 2 and 2: darker
        {{{40, 10, 11, 11}, {41, 10, 11, 11}}, 10, 10, 10, 40}, // the same: the first
    };
    for (const Case& c : cases) {
        // The filler of 63s lies far from the wanted colour, so only the listed entries compete.
        std::vector<u8> p = filled(63);
        for (const auto& e : c.entries)
            for (int k = 0; k < 3; ++k) p[e[0] * 3 + k] = u8(e[1 + k]);
        EXPECT_EQ(ZtPaletteFindColour(p.data(), c.r, c.g, c.b), c.want);
    }
}

TEST_F(Palette, TheGridShowsEveryColour) {
    std::vector<u8> work(320 * 200, 0xEE);
    ztDisplay = DisplayRecord{};
    ztDisplay.work_screen = work.data();
    ztDisplay.work_width = 320;
    ztDisplay.work_height = 200;
    ZtScreenSetGraphicsWindow(0, 0, 320, 200);
    // The flag and colour are set beforehand so that the end of the test can tell that drawing the
    // grid restores both.
    ztDisplay.draw_flags = ZT_DRAW_OUTLINE;
    ztDisplay.draw_colour = 3;
    EXPECT_EQ(ZtPaletteDraw(8, 4, 3, 2, 0), 1);
    for (int c = 0; c < 256; ++c) {
        // Colours run in 16 columns and 16 rows of cells 3 wide and 2 high, from (8, 4): colour 17
        // starts at (11, 6).
        const int x = 8 + (c % 16) * 3, y = 4 + (c / 16) * 2;
        ASSERT_EQ(work[y * 320 + x], c);
        ASSERT_EQ(work[(y + 1) * 320 + x + 2], c); // filled, not outlined
    }
    // The pixels just left of the grid and just below it, at row 4 + 16 * 2 = 36, keep their
    // background.
    EXPECT_EQ(work[4 * 320 + 7], 0xEE);
    EXPECT_EQ(work[36 * 320 + 8], 0xEE);
    EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_OUTLINE);
    EXPECT_EQ(ztDisplay.draw_colour, 3);
    // The record points into the local work buffer, so it is cleared before that buffer goes away.
    ztDisplay = DisplayRecord{};
}
