/*
 * Drives the video, clock and headless backend calls and checks what comes back as VESA blocks,
 * frames, clock times and PNG files. The state behind these calls outlives a test, so the fixture
 * selects the headless backend and a default VideoConfig first and restores the configuration
 * afterwards. Pixels go in through video_window() and come out through video_frame(), or through a
 * present call that writes a screenshot. The retrace and screenshot tests change further settings
 * and put them back as their last steps.
 */
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/png.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace platform;

namespace {

// Low byte first, as VESA blocks store words: bytes 0x03, 0x01 give 0x103. Reading bytewise works
// at any alignment.
u16 get16(const u8* p) {
    return u16(p[0] | (p[1] << 8));
}

std::vector<u16> mode_list(const u8* block) {
    std::vector<u16> modes;
    // The word at 14 is the offset half of a far pointer. It serves as an index into the block
    // only while the segment half at 16 is 0. The bound is tested before the read, so a list
    // without its 0xFFFF end mark stops at the block's edge.
    for (int at = get16(block + 14); at + 2 <= 256 && get16(block + at) != 0xFFFF; at += 2)
        modes.push_back(get16(block + at));
    return modes;
}

class Video : public ::testing::Test {
  protected:
    void SetUp() override {
        set_backend(Backend::headless);
        video_configure(VideoConfig{});
    }
    void TearDown() override { video_configure(VideoConfig{}); }
};

} // namespace

TEST_F(Video, TheBiosReportsTheEightBitModes) {
    u8 block[256];
    ASSERT_EQ(video_vesa_controller_info(block), kVesaOk);
    EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
    EXPECT_EQ(get16(block + 16), 0); // the list lies inside the block
    EXPECT_EQ(mode_list(block), (std::vector<u16>{0x100, 0x101, 0x103, 0x105, 0x107}));
    // Memory is reported in 64 KB units: the default 2048 KB gives 32.
    EXPECT_EQ(get16(block + 18), 2048 / 64);

    VideoConfig c;
    c.offer_640x400 = false;
    // 1280 x 1024 needs 1,310,720 bytes and 1024 KB holds 1,048,576; 1024 x 768 needs 786,432 and
    // stays in the list.
    c.memory_kb = 1024; // 1280 x 1024 no longer fits
    video_configure(c);
    ASSERT_EQ(video_vesa_controller_info(block), kVesaOk);
    EXPECT_EQ(mode_list(block), (std::vector<u16>{0x101, 0x103, 0x105}));
    // AL 0x4F says the function exists, AH 1 that it failed. Modes left out of the list are
    // refused here too, whether an option or the memory size removed them.
    EXPECT_EQ(video_vesa_mode_info(0x100, block), 0x014F);
    EXPECT_EQ(video_vesa_set_mode(0x107), 0x014F);

    c.vesa = false;
    video_configure(c);
    std::memset(block, 0xAA, sizeof block);
    EXPECT_NE(video_vesa_controller_info(block), kVesaOk);
    EXPECT_EQ(block[0], 0xAA); // untouched
}

TEST_F(Video, ModeInformationDescribesTheMode) {
    VideoConfig c;
    c.granularity_kb = 4;
    video_configure(c);
    u8 block[256];
    ASSERT_EQ(video_vesa_mode_info(0x101, block), kVesaOk);
    // Offsets of the VESA mode block: granularity in KB at 4, bytes per line at 16, width at 18,
    // height at 20, bits per pixel at 25. With one byte per pixel the line length equals the
    // width.
    EXPECT_EQ(get16(block + 4), 4);
    EXPECT_EQ(get16(block + 16), 640);
    EXPECT_EQ(get16(block + 18), 640);
    EXPECT_EQ(get16(block + 20), 480);
    EXPECT_EQ(block[25], 8);
}

TEST_F(Video, TheWindowShowsSixtyFourKilobytesOfVideoMemory) {
    VideoConfig c;
    c.granularity_kb = 4;
    video_configure(c);
    ASSERT_EQ(video_vesa_set_mode(0x101), kVesaOk);
    u8* w = video_window();
    std::memset(w, 1, kVideoWindowSize);              // page 0
    ASSERT_EQ(video_vesa_set_window(0, 16), kVesaOk); // 16 x 4 KB: page 1
    EXPECT_EQ(w[0], 0);                               // fresh memory shows
    std::memset(w, 2, kVideoWindowSize);
    video_vesa_set_window(0, 8); // half way: 32 KB into page 0
    // The window now covers bytes 32768 to 98303, so w[32767] is byte 65535, the last 1, and
    // w[32768] is byte 65536, the first 2.
    EXPECT_EQ(w[0], 1);
    EXPECT_EQ(w[32767], 1);
    EXPECT_EQ(w[32768], 2);
    const VideoFrame f = video_frame();
    ASSERT_TRUE(f.graphics);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    // The frame is indexed from the start of video memory wherever the window stands. Byte 131072
    // is the first one past the two filled pages.
    EXPECT_EQ(f.pixels[65535], 1);
    EXPECT_EQ(f.pixels[65536], 2);
    EXPECT_EQ(f.pixels[131072], 0);
    // A window past the end of video memory reads zeros and drops writes.
    video_vesa_set_window(0, 0xFFFF);
    EXPECT_EQ(w[0], 0);
    w[0] = 9;
    video_vesa_set_window(0, 0);
    EXPECT_EQ(w[0], 1);
}

TEST_F(Video, VgaModeAndTextMode) {
    EXPECT_EQ(video_bios_get_mode(), 3);
    EXPECT_FALSE(video_frame().graphics);
    video_bios_set_mode(0x13);
    EXPECT_EQ(video_bios_get_mode(), 0x13);
    // The last pixel of the mode: 320 x 200 - 1.
    video_window()[63999] = 7;
    VideoFrame f = video_frame();
    EXPECT_TRUE(f.graphics);
    EXPECT_EQ(f.width, 320);
    EXPECT_EQ(f.height, 200);
    EXPECT_EQ(f.pixels[63999], 7);
    video_bios_set_mode(3);
    f = video_frame();
    EXPECT_FALSE(f.graphics);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 400);
}

TEST_F(Video, TheDacKeepsSixBitsAndMovesItsIndex) {
    video_dac_write_index(254);
    // Three writes make a colour, then the index moves on: 254 gets FF 1 2, 255 gets 3 4 5 and
    // colour 0 gets 6 7 8. FF loses its top two bits and reads back as 0x3F.
    for (u8 v : {u8(0xFF), u8(1), u8(2), u8(3), u8(4), u8(5), u8(6), u8(7), u8(8)}) video_dac_write_data(v);
    EXPECT_EQ(video_dac_colours_written(), 3u);
    video_dac_read_index(254);
    EXPECT_EQ(video_dac_read_data(), 0x3F);
    EXPECT_EQ(video_dac_read_data(), 1);
    EXPECT_EQ(video_dac_read_data(), 2);
    EXPECT_EQ(video_dac_read_data(), 3); // colour 255
    video_dac_read_index(0);             // the index wrapped to colour 0
    EXPECT_EQ(video_dac_read_data(), 6);
    EXPECT_EQ(video_frame().dac[0], 6);
}

TEST_F(Video, TheRetraceComesSixtyTimesASecond) {
    // On the virtual clock a wait moves the time forward itself, so the times below can be checked
    // to a few microseconds.
    clock_use_virtual(true);
    clock_set_micros(500); // inside the first retrace
    EXPECT_TRUE(video_input_status() & 0x08);
    video_wait_retrace(); // under way: at once
    EXPECT_EQ(clock_micros(), 500u);
    clock_set_micros(1000);
    EXPECT_FALSE(video_input_status() & 0x08);
    video_wait_retrace();
    EXPECT_TRUE(video_input_status() & 0x08);
    // A period is 1,000,000 / 60 = 16,666.67 microseconds; the bounds leave room for rounding
    // either way.
    EXPECT_GE(clock_micros(), 16666u);
    EXPECT_LE(clock_micros(), 16668u);
    u64 last = clock_micros();
    for (int i = 0; i < 60; ++i) {
        clock_advance_micros(2000);
        video_wait_retrace();
        EXPECT_GT(clock_micros(), last);
        last = clock_micros();
    }
    // One wait before the loop and 60 inside it make 61 periods. The tolerance covers the whole
    // run, so rounding must not add up from one retrace to the next.
    EXPECT_NEAR(double(clock_micros()), 61 * 1e6 / 60, 2.0);
    // Back to back, each wait has a retrace of its own.
    video_wait_retrace();
    EXPECT_NEAR(double(clock_micros()), 62 * 1e6 / 60, 2.0);
    clock_use_virtual(false);
}

TEST_F(Video, HeadlessScreenshotsShowWhatWasPresented) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "vorlak-shots";
    fs::remove_all(dir);
    headless_set_screenshot_folder(dir.string());
    backend_start();
    video_bios_set_mode(0x13);
    video_dac_write_index(5);
    video_dac_write_data(63);
    video_dac_write_data(32);
    video_dac_write_data(0);
    video_window()[320 * 10 + 3] = 5;
    // The counter runs on across tests, so only differences from this value are compared.
    const u32 before = headless_frames_written();
    video_present();
    ASSERT_EQ(headless_frames_written(), before + 1);
    const std::string path = headless_last_screenshot();
    EXPECT_EQ(fs::path(path).filename().string().rfind("frame-", 0), 0u);
    // The frame read back through libpng is the picture and the palette shown.
    const PngPicture frame = png_read_file(path);
    ASSERT_EQ(frame.error, "");
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    std::vector<u8> pixels(320 * 200, 0);
    pixels[320 * 10 + 3] = 5;
    // Colours other than 5 must be black, so a colour left over from an earlier test would fail
    // the comparison.
    std::vector<u8> palette(768, 0);
    // Colour 5 starts at byte 5 x 3 = 15. Its red 63 widens to 63 << 2 | 63 >> 4 = 255.
    palette[15] = 255;
    palette[16] = 130; // 32 widened: 32 << 2 | 32 >> 4
    EXPECT_EQ(frame.pixels, pixels);
    EXPECT_EQ(frame.palette, palette);
    // At a pump point a frame is written only when the picture changed.
    backend_present(false);
    EXPECT_EQ(headless_frames_written(), before + 1);
    video_window()[0] = 5;
    backend_present(false);
    EXPECT_EQ(headless_frames_written(), before + 2);
    // With an interval of 2, the two presents below add a single frame.
    headless_set_screenshot_every(2);
    video_present();
    video_present();
    EXPECT_EQ(headless_frames_written(), before + 3);
    headless_set_screenshot_every(1);
    headless_set_screenshot_folder("");
    backend_stop();
    fs::remove_all(dir);
}
