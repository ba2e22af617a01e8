/*
 * Checks the screen library against the headless video backend, whose frame can be read back after
 * each call. A test picks a device through configure, sets a mode with its own vector as the work
 * screen, draws or swaps, and compares the device's picture with that vector. The library keeps
 * its state in globals such as ztDisplay, ztVesaPage and the probe flags, so configure has to come
 * before a mode is set and the fixture clears them between tests. Much of the checking concerns 64
 * KB pages: where a copy changes page, and that no byte beyond the picture or box is touched.
 */
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns the work screen that ztDisplay points to. That memory goes with the fixture, so the global
// pointer must not outlive a test.
class Screen : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::set_backend(platform::Backend::headless);
        configure(platform::VideoConfig{});
    }
    void TearDown() override {
        // The reset comes first, while the display record still describes the mode that was set.
        // Configuring first would zero the record and lose the old video mode.
        ZtScreenReset();
        ztDisplay.work_screen = nullptr;
        configure(platform::VideoConfig{});
    }
    // A new machine: the device, the probe and the display record start again.
    void configure(const platform::VideoConfig& c) {
        platform::video_configure(c);
        // With the probe flags left at 1 or the available marks left set, answers about the
        // previous device could leak into a test that has configured another one. ztVesaPage is
        // cleared too, as a new device cannot be assumed to stand on the page last selected.
        _ztScreenModesProbed = 0;
        _ztScreenModeSetUp = 0;
        _ztScreenInitialised = 0;
        for (ScreenModeInfo& r : ztScreenModeInfo) r.available = 0;
        ztDisplay = DisplayRecord{};
        ztVesaPage = 0;
    }
    // The buffer is resized and its address stored again on each call, because assign may move the
    // vector. A failed ASSERT leaves only this helper, not the test that called it.
    void set_mode(ZkScreenMode mode, int w, int h) {
        work.assign(size_t(w) * h, 0);
        ztDisplay.work_screen = work.data();
        ASSERT_EQ(ZtScreenSetupAnyMode(mode, w, h, nullptr), 1);
    }
    std::vector<u8> work;
};

} // namespace

TEST_F(Screen, TheModeTableHasItsRows) {
    EXPECT_EQ(std::memcmp(ztScreenModeInfo[1].name, "MODE_320_200_8          ", 24), 0);
    EXPECT_EQ(std::memcmp(ztScreenModeInfo[22].name, "MODE_1280_1024_8        ", 24), 0);
    EXPECT_EQ(ztScreenModeInfo[13].mode_number, 0x101u);
    EXPECT_EQ(ztScreenModeInfo[28].width, 0);
    int settable = 0;
    // Rows whose mode_number is 0 are entries in name only; the six others match the longest list
    // of available modes in the next test.
    for (const ScreenModeInfo& r : ztScreenModeInfo) settable += r.mode_number != 0;
    EXPECT_EQ(settable, 6);
}

TEST_F(Screen, AvailabilityFollowsTheBios) {
    struct Case {
        bool vesa, offer_640x400;
        std::vector<ZkScreenMode> available;
    };
    // Row 10 depends on offer_640x400 alone. In the last case that option is on but VESA is off,
    // and still only mode 1 may remain.
    const Case cases[] = {
        {true, true, {1, 10, 13, 16, 19, 22}},
        {true, false, {1, 13, 16, 19, 22}},
        {false, true, {1}},
    };
    for (const Case& c : cases) {
        platform::VideoConfig config;
        config.vesa = c.vesa;
        config.offer_640x400 = c.offer_640x400;
        configure(config);
        std::vector<ZkScreenMode> got;
        for (ZkScreenMode m = 0; m < kZtScreenModes; ++m)
            if (ZtScreenIsModeAvailable(m)) got.push_back(m);
        EXPECT_EQ(got, c.available) << c.vesa << c.offer_640x400;
        EXPECT_EQ(ZtScreenIsModeAvailable(200), 0);
    }
}

TEST_F(Screen, ModeOneWorksWithoutVesaAndVesaModesAreRefused) {
    platform::VideoConfig c;
    c.vesa = false;
    configure(c);
    EXPECT_EQ(ZtVesaGetInfo(), -1);
    work.assign(640 * 480, 0);
    ztDisplay.work_screen = work.data();
    // A refused mode must leave the library uninitialised, which is why the reset that follows has
    // nothing to undo and answers -1.
    EXPECT_EQ(ZtScreenSetupAnyMode(MODE_640_480_8, 640, 480, nullptr), -1);
    EXPECT_EQ(ZtScreenIsInitialised(), 0);
    EXPECT_EQ(ZtScreenReset(), -1);
    u8 palette[768];
    // The VGA palette holds six bits a channel, so values stay within 0 to 63 and can be read back
    // unchanged.
    for (int i = 0; i < 768; ++i) palette[i] = u8(i % 64);
    // Flags are set beforehand so that the 0 found after the setup proves that the setup cleared
    // them.
    ztDisplay.draw_flags = 0x0FFF;
    ASSERT_EQ(ZtScreenSetupAnyMode(MODE_320_200_8, 320, 200, palette), 1);
    EXPECT_EQ(ZtScreenIsInitialised(), 1);
    EXPECT_EQ(ztDisplay.vesa_mode, 0);
    EXPECT_EQ(ztDisplay.draw_flags, 0);
    EXPECT_EQ(ztDisplay.screen_width, 320);
    EXPECT_EQ(ztDisplay.old_video_mode, 3);
    EXPECT_EQ(ztDisplay.video_memory, platform::video_window());
    EXPECT_EQ(platform::video_bios_get_mode(), 0x13);
    u8 back[768];
    ZtPaletteGet(back);
    EXPECT_EQ(std::memcmp(back, palette, 768), 0);
    // The first reset goes back to BIOS mode 3 and ends the initialised state; a second one is
    // refused with -1.
    EXPECT_EQ(ZtScreenReset(), 1);
    EXPECT_EQ(platform::video_bios_get_mode(), 3);
    EXPECT_EQ(ZtScreenIsInitialised(), 0);
    EXPECT_EQ(ZtScreenReset(), -1);
}

// Two modes are set without a reset between them. If the second setup stored the current mode
// again, it would keep the 640 x 480 mode as the old one, and the final reset would not come back
// to 3.
TEST_F(Screen, OldVideoModeIsTakenOnce) {
    set_mode(MODE_640_480_8, 640, 480);
    EXPECT_EQ(ztDisplay.vesa_mode, 1);
    EXPECT_EQ(ztVesaGran, 64);
    EXPECT_EQ(ztVesaHRes, 640);
    EXPECT_EQ(ztVesaVRes, 480);
    EXPECT_EQ(ztVesaBytesPerLine, 640);
    set_mode(MODE_320_200_8, 320, 200);
    EXPECT_EQ(ztDisplay.old_video_mode, 3);
    ZtScreenReset();
    EXPECT_EQ(platform::video_bios_get_mode(), 3);
}

TEST_F(Screen, TheGraphicsWindowIsOrderedAndCut) {
    set_mode(MODE_320_200_8, 320, 200);
    struct Case {
        s32 x, y, w, h;
        s32 wx, wy, ww, wh;
    };
    // The far edges decide the result. From x 40 a width of -30 gives 10 to 40; from x 300 a width
    // of 50 is cut to 320 - 300 = 20; from x -5 a width of 10 keeps only 0 to 5, so the start
    // moves as well as the size.
    const Case cases[] = {
        {10, 20, 30, 40, 10, 20, 30, 40},
        {40, 60, -30, -40, 10, 20, 30, 40}, // negative sizes: the same pixels
        {300, 190, 50, 50, 300, 190, 20, 10},
        {-5, -5, 10, 10, 0, 0, 5, 5},
        {400, 300, 10, 10, 320, 200, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZtScreenSetGraphicsWindow(c.x, c.y, c.w, c.h), 1);
        EXPECT_EQ(ztDisplay.window_x, c.wx);
        EXPECT_EQ(ztDisplay.window_y, c.wy);
        EXPECT_EQ(ztDisplay.window_width, c.ww);
        EXPECT_EQ(ztDisplay.window_height, c.wh);
        EXPECT_EQ(ztDisplay.window_ptr, work.data() + c.wy * 320 + c.wx);
    }
    // The window covers columns 10 to 12 and rows 10 to 11, so 3 x 2 = 6 pixels turn to 7. The
    // pixels just right of it and just below it keep the 1 from the full clear.
    ZtScreenSetGraphicsWindow(10, 10, 3, 2);
    ZtScreenClear(1);
    ZtScreenClearGraphicsWindow(7);
    int sevens = 0;
    for (u8 v : work) sevens += v == 7;
    EXPECT_EQ(sevens, 6);
    EXPECT_EQ(work[10 * 320 + 12], 7);
    EXPECT_EQ(work[10 * 320 + 13], 1);
    EXPECT_EQ(work[12 * 320 + 10], 1);
}

TEST_F(Screen, ASwapCopiesBankByBank) {
    // With a granularity of 64 a page is one window step, with 4 it is sixteen. The picture must
    // come out the same for both.
    for (u16 gran : {u16(64), u16(4)}) {
        platform::VideoConfig c;
        c.granularity_kb = gran;
        configure(c);
        set_mode(MODE_640_480_8, 640, 480);
        // Fill video memory past the picture with a marker the swap must not touch.
        ZtVesaSetPage(4);
        // The picture takes 640 x 480 = 307200 bytes, which is 4 x 65536 + 45056. The last page is
        // therefore only partly used, and the marker fills its other 20480 bytes.
        std::memset(ztDisplay.video_memory + 45056, 0xEE, 65536 - 45056);
        // Each 64 KB piece gets its own range of values: 0 to 36 in the first, 40 to 76 in the
        // second, up to 160 to 196 in the fifth. A piece copied to the wrong page shows at once,
        // and 0xEE occurs in none of them.
        for (size_t i = 0; i < work.size(); ++i) work[i] = u8(i / 65536 * 40 + i % 37);
        ASSERT_EQ(ZtScreenSwap(), 1);
        EXPECT_EQ(ztVesaPage, 4); // pages 0 .. 4: four full ones and 45056 bytes
        const platform::VideoFrame f = platform::video_frame();
        ASSERT_EQ(f.width, 640);
        EXPECT_EQ(std::memcmp(f.pixels, work.data(), work.size()), 0) << gran;
        // These are the first byte after the picture and the last byte of page 4, the two ends of
        // the marked area.
        EXPECT_EQ(f.pixels[640 * 480], 0xEE);
        EXPECT_EQ(f.pixels[5 * 65536 - 1], 0xEE);
        ZtScreenReset();
    }
}

TEST_F(Screen, SwapClearFillsTheWorkScreenBehindTheCopy) {
    set_mode(MODE_800_600_8, 800, 600);
    // 251 does not divide 65536, so the pattern is shifted by 25 from one page to the next and a
    // repeated or swapped page cannot match.
    for (size_t i = 0; i < work.size(); ++i) work[i] = u8(i % 251);
    // The copy is needed because the call overwrites the work screen; the frame has to show the
    // picture from before the fill.
    const std::vector<u8> before = work;
    ZtScreenSwapClear(9);
    for (u8 v : work) ASSERT_EQ(v, 9);
    const platform::VideoFrame f = platform::video_frame();
    EXPECT_EQ(std::memcmp(f.pixels, before.data(), before.size()), 0);
}

TEST_F(Screen, AVgaSwapCopiesOnePiece) {
    set_mode(MODE_320_200_8, 320, 200);
    // 64000 bytes fit in a single 64 KB window. Values run from 1 to 13, so a part of the screen
    // left at 0 is noticed.
    for (size_t i = 0; i < work.size(); ++i) work[i] = u8(i % 13 + 1);
    ZtScreenSwap();
    const platform::VideoFrame f = platform::video_frame();
    EXPECT_EQ(std::memcmp(f.pixels, work.data(), work.size()), 0);
}

TEST_F(Screen, ABoxSwapLandsRowsAcrossABankBoundary) {
    set_mode(MODE_640_480_8, 640, 480);
    std::vector<u8> source(640 * 480);
    // No source byte is 0, so a 0 on screen means that the pixel was not written.
    for (size_t i = 0; i < source.size(); ++i) source[i] = u8(i % 241 + 1);
    // Row 102 of the screen starts at 65280: a 400-pixel row from x 100 crosses 65536.
    ASSERT_EQ(ZtScreenSwapBox(source.data(), 10, 5, 100, 102, 400, 3), 1);
    const platform::VideoFrame f = platform::video_frame();
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(f.pixels[(102 + row) * 640 + 100 + x], source[(5 + row) * 640 + 10 + x])
                << row << "," << x;
    // The box covers columns 100 to 499 from row 102 on. These three pixels lie just left of it,
    // just right of it and just above it.
    EXPECT_EQ(f.pixels[102 * 640 + 99], 0);
    EXPECT_EQ(f.pixels[102 * 640 + 500], 0);
    EXPECT_EQ(f.pixels[101 * 640 + 100], 0);
    // The clearing variant fills exactly the copied source rows.
    ZtScreenSwapBoxClear(source.data(), 0, 0, 0, 0, 4, 2, 0);
    // Four columns and two rows are cleared. Column 4 and row 2 are the first ones beyond them and
    // must keep their non-zero pattern.
    EXPECT_EQ(source[0], 0);
    EXPECT_EQ(source[3], 0);
    EXPECT_NE(source[4], 0);
    EXPECT_EQ(source[640 + 3], 0);
    EXPECT_NE(source[2 * 640], 0);
}

TEST_F(Screen, ABoxSwapIsCutToTheScreenAndTheSource) {
    set_mode(MODE_320_200_8, 320, 200);
    std::vector<u8> source(320 * 200, 5);
    // From (310, 195) only 10 columns and 5 rows are left on screen. The second box loses its
    // first 10 rows and columns, which leaves 10 x 10. The third lies wholly off the screen, draws
    // nothing and still answers 1.
    EXPECT_EQ(ZtScreenSwapBox(source.data(), 0, 0, 310, 195, 100, 100), 1);
    EXPECT_EQ(ZtScreenSwapBox(source.data(), -10, -10, 0, 0, 20, 20), 1);
    EXPECT_EQ(ZtScreenSwapBox(source.data(), 0, 0, 5000, 5000, 10, 10), 1);
    const platform::VideoFrame f = platform::video_frame();
    int fives = 0;
    for (int i = 0; i < 64000; ++i) fives += f.pixels[i] == 5;
    EXPECT_EQ(fives, 10 * 5 + 10 * 10);
    EXPECT_EQ(f.pixels[199 * 320 + 319], 5);
    // The part of the box before the source's start is dropped, on screen too.
    EXPECT_EQ(f.pixels[9 * 320 + 9], 0);
    EXPECT_EQ(f.pixels[10 * 320 + 10], 5);
    EXPECT_EQ(f.pixels[19 * 320 + 19], 5);
}

TEST_F(Screen, TheDirectLineInvertsTheTopBitAndUndoesItself) {
    set_mode(MODE_640_480_8, 640, 480);
    for (size_t i = 0; i < work.size(); ++i) work[i] = u8(i * 31);
    ZtScreenSwap();
    // A copy of the picture before any line is drawn, kept to compare with and to prove the
    // undoing.
    const std::vector<u8> shown(platform::video_frame().pixels, platform::video_frame().pixels + work.size());
    // A vertical line through the 64 KB boundaries and a horizontal one across one.
    EXPECT_EQ(ZtScreenDrawHVLineDirect(5, 0, 5, 480), 1);
    // Row 102 passes offset 65536 at x 256, so this line needs two pages. Its start at 700 is cut
    // to the last column, 639.
    EXPECT_EQ(ZtScreenDrawHVLineDirect(700, 102, 0, 102), 1);
    const platform::VideoFrame f = platform::video_frame();
    // Adding 128 to a byte flips just its top bit, and doing it twice adds 256, which is nothing
    // in eight bits. So drawing the same line again restores the picture without any saved pixels.
    EXPECT_EQ(f.pixels[5], u8(shown[5] + 128));
    EXPECT_EQ(f.pixels[479 * 640 + 5], u8(shown[479 * 640 + 5] + 128));
    EXPECT_EQ(f.pixels[102 * 640 + 639], u8(shown[102 * 640 + 639] + 128));
    EXPECT_EQ(f.pixels[102 * 640 + 5], shown[102 * 640 + 5]); // crossed twice
    EXPECT_EQ(f.pixels[6], shown[6]);
    // Direct access has to be given up again by the time a line call returns.
    EXPECT_EQ(_ztScreenDirectAccessActive, 0u);
    ZtScreenDrawHVLineDirect(5, 0, 5, 480);
    ZtScreenDrawHVLineDirect(700, 102, 0, 102);
    EXPECT_EQ(std::memcmp(platform::video_frame().pixels, shown.data(), shown.size()), 0);
    // The end point is not drawn; lines wholly outside are refused.
    ZtScreenDrawHVLineDirect(0, 0, 3, 0);
    EXPECT_EQ(platform::video_frame().pixels[3], shown[3]);
    EXPECT_EQ(platform::video_frame().pixels[2], u8(shown[2] + 128));
    // Column 640 is the first one off the right edge. The other three lie above, left and right of
    // the screen, and each is refused, not shortened to nothing.
    EXPECT_EQ(ZtScreenDrawHVLineDirect(640, 0, 640, 10), -1);
    EXPECT_EQ(ZtScreenDrawHVLineDirect(0, -1, 10, -1), -1);
    EXPECT_EQ(ZtScreenDrawHVLineDirect(-20, 3, -10, 3), -1);
    EXPECT_EQ(ZtScreenDrawHVLineDirect(650, 3, 700, 3), -1);
}

TEST_F(Screen, SmallCallsKeepTheirContract) {
    // Both setters return the value they replace, so each second call reads back what the first
    // one stored and also puts the 0 back.
    EXPECT_EQ(ZtScreenSetDoubleBuffering(1), 0u);
    EXPECT_EQ(ZtScreenSetDoubleBuffering(0), 1u);
    EXPECT_EQ(ZtScreenSetWScreenInVideo(5), 0u);
    EXPECT_EQ(ZtScreenSetWScreenInVideo(0), 5u);
    EXPECT_EQ(ZtIsActive(), 1);
    EXPECT_EQ(ZtScreenLock(), 1);
    EXPECT_EQ(ZtScreenUnlock(), 1);
    EXPECT_EQ(ZtScreenWaitVbi(), 1);
    // The wait must return while bit 0x08 of the input status is still set, not after it has
    // dropped.
    EXPECT_TRUE(platform::video_input_status() & 0x08);
}

TEST_F(Screen, APageIsSetThroughTheGranularity) {
    platform::VideoConfig c;
    c.granularity_kb = 16;
    configure(c);
    set_mode(MODE_1024_768_8, 1024, 768);
    EXPECT_EQ(ztVesaGran, 16);
    // A page is 64 KB, which makes 64 / 16 = 4 steps, so page 3 is step 12 and starts at byte
    // 196608.
    ZtVesaSetPage(3); // window position 12 of 16 KB
    ztDisplay.video_memory[0] = 0x42;
    // Going back to page 0 moves the window away, so the byte has to be found by its place in
    // video memory.
    ZtVesaSetPage(0);
    EXPECT_EQ(platform::video_frame().pixels[3 * 65536], 0x42);
}

TEST_F(Screen, VesaModeListIsReadWithinTheBlock) {
    u8 block[256] = {};
    // The library is pointed at a local block, so the pointer has to be cleared before the test
    // returns.
    ztVesaData = block;
    ASSERT_EQ(ZtVesaGetInfo(), 1);
    EXPECT_EQ(ZtVesaIsModeAvailable(0x101), 1);
    EXPECT_EQ(ZtVesaIsModeAvailable(0x13), 0);
    // A list without its end marker is read no further than the block.
    for (int at = 34; at < 256; at += 2) block[at] = block[at + 1] = 0x11;
    // Every entry from offset 34 now reads 0x1111 and the end marker is gone. Looking for 0x101
    // therefore finds nothing to stop it but the block's size of 256 bytes.
    EXPECT_EQ(ZtVesaIsModeAvailable(0x1111), 1);
    EXPECT_EQ(ZtVesaIsModeAvailable(0x101), 0);
    // In the VESA information block this byte belongs to the segment half of the far pointer to
    // the mode list, so the change moves the list elsewhere.
    block[16] = 0xC0; // a list outside the block cannot be read
    EXPECT_EQ(ZtVesaIsModeAvailable(0x1111), 0);
    ztVesaData = nullptr;
}
