#include "library/dos/memory.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zt_mouse;

namespace {

// Run-length data of a picture given as rows of pixels, -1 for a transparent one.
std::vector<u8> encode(const std::vector<std::vector<int>>& rows) {
    std::vector<u8> out;
    for (const auto& row : rows) {
        size_t x = 0;
        while (x < row.size()) {
            if (row[x] < 0) {
                size_t n = 0;
                while (x < row.size() && row[x] < 0) ++x, ++n;
                out.push_back(u8(-int(n)));
            } else {
                const size_t start = x;
                while (x < row.size() && row[x] >= 0) ++x;
                out.push_back(u8(x - start));
                for (size_t i = start; i < x; ++i) out.push_back(u8(row[i]));
            }
        }
        out.push_back(0);
    }
    return out;
}

class Mouse : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::set_backend(platform::Backend::headless);
        platform::video_configure(platform::VideoConfig{});
        platform::input_reset();
        platform::mouse_set_present(true);
        ztMouseInstalled = 0;
        mouse_initialised = 0;
        _ztScreenModeSetUp = 0;
        ztDisplay = DisplayRecord{};
        set_mode(MODE_320_200_8, 320, 200);
        // The pointer: 3 x 2, a transparent pixel, and colour 254 (drawn as transparent).
        rle = encode({{1, -1, 2}, {254, 3, 4}});
        region = ZtAddressRegister(rle.data(), u32(rle.size()));
        pointer = ZkSprite{ZtAddressMake(region, 0), 3, 2};
    }
    void TearDown() override {
        ZtMouseReset();
        ZtScreenReset();
        ZtAddressUnregister(region);
        ztDisplay = DisplayRecord{};
        platform::input_reset();
    }
    void set_mode(ZkScreenMode mode, int w, int h) {
        work.assign(size_t(w) * h, 0);
        ztDisplay.work_screen = work.data();
        ASSERT_EQ(ZtScreenSetupAnyMode(mode, w, h, nullptr), 1);
    }
    // The driver reports motion of (dx, dy) mickeys, delivered now.
    static void move(int dx, int dy) {
        platform::input_host_mouse_move(dx, dy);
        platform::input_deliver();
    }
    static void button(int b, bool down) {
        platform::input_host_mouse_button(b, down);
        platform::input_deliver();
    }
    const u8* video() { return platform::video_frame().pixels; }

    std::vector<u8> work;
    std::vector<u8> rle;
    u8 region = 0;
    ZkSprite pointer{};
};

} // namespace

TEST_F(Mouse, SetupNeedsADriverAndHappensOnce) {
    platform::mouse_set_present(false);
    EXPECT_EQ(ZtMouseSetup(nullptr), -1);
    EXPECT_EQ(ZtMouseIsInstalled(), -1);
    platform::mouse_set_present(true);
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    EXPECT_EQ(ZtMouseIsInstalled(), 1);
    EXPECT_EQ(ZtMouseSetup(nullptr), -1);
    EXPECT_EQ(ztDisplay.pointer_x, 160);
    EXPECT_EQ(ztDisplay.pointer_y, 100);
    EXPECT_EQ(ztDisplay.mouse_window_width, 320);
    EXPECT_EQ(ztDisplay.mouse_window_height, 200);
    EXPECT_EQ(minfo.ratio_x, 1);
    // Suspended, the handler stays but does nothing (no motion, no press, no counts); a new
    // set-up does not reset the driver.
    EXPECT_EQ(ZtMouseSuspend(), 1);
    const s16 counts = mouse_mickey_x;
    move(10, 0);
    button(0, true);
    button(0, false);
    EXPECT_EQ(ztDisplay.pointer_x, 160);
    EXPECT_EQ(mouse_mickey_x, counts);
    EXPECT_EQ(ztDisplay.left_pressed, 0);
    EXPECT_EQ(ztDisplay.left_released, 0);
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    move(4, 0); // no jump from the motion seen while suspended
    EXPECT_EQ(ztDisplay.pointer_x, 164);
    EXPECT_EQ(ZtMouseReset(), 1);
    EXPECT_EQ(ZtMouseReset(), -1);
    move(4, 0);
    EXPECT_EQ(ztDisplay.pointer_x, 164);
}

TEST_F(Mouse, MotionCountsPerPixelKeepTheirRemainders) {
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    EXPECT_EQ(ZtMouseChangeMoveRatio(0, 1), -1);
    EXPECT_EQ(ZtMouseChangeMoveRatio(1, 64), -1);
    ASSERT_EQ(ZtMouseChangeMoveRatio(2, 3), 1);
    struct Step {
        int dx, dy;
        int x, y;   // position after it
        int rx, ry; // remainders after it
    };
    const Step steps[] = {
        {3, 0, 161, 100, 1, 0}, // 3 counts at ratio 2: one pixel, one kept
        {1, 0, 162, 100, 0, 0}, // the next count completes the second pixel
        {0, -1, 162, 99, 0, 2}, // negative motion keeps a non-negative remainder
        {0, 1, 162, 100, 0, 0},
        {-3, -7, 160, 97, 1, 2}, // -3 at ratio 2: -2 pixels, 1 kept; -7 at 3: -3, 2 kept
        {-1, 4, 160, 99, 0, 0},
    };
    for (const Step& s : steps) {
        move(s.dx, s.dy);
        EXPECT_EQ(ztDisplay.pointer_x, s.x) << s.dx << "," << s.dy;
        EXPECT_EQ(ztDisplay.pointer_y, s.y) << s.dx << "," << s.dy;
        EXPECT_EQ(old_rx, s.rx);
        EXPECT_EQ(old_ry, s.ry);
        EXPECT_GE(old_rx, 0);
        EXPECT_GE(old_ry, 0);
    }
}

TEST_F(Mouse, TheSixteenBitCountersWrapWithoutAJump) {
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    MouseHandler256(platform::kMouseMoved, 0, 0, 0, 32766, 0);
    ZtMouseSetPosition(100, 100);
    MouseHandler256(platform::kMouseMoved, 0, 0, 0, s16(-32768), 0); // +2 across the wrap
    EXPECT_EQ(ztDisplay.pointer_x, 102);
}

TEST_F(Mouse, PressesAndReleasesAreLatchedWithTheirPlaces) {
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    button(0, true);
    move(5, 0);
    button(0, false);
    EXPECT_EQ(ztDisplay.left_pressed, 1);
    EXPECT_EQ(ztDisplay.left_released, 1);
    EXPECT_EQ(ztDisplay.left_down, 0);
    EXPECT_EQ(ztDisplay.press_x, 160);
    EXPECT_EQ(ztDisplay.release_x, 165);
    // Latches stay until the game clears them; a second press does not move press_x.
    move(5, 0);
    button(0, true);
    EXPECT_EQ(ztDisplay.press_x, 160);
    EXPECT_EQ(ztDisplay.left_down, 1);
    EXPECT_EQ(ztDisplay.left_released, 1); // the press latch was still set
    ztDisplay.left_pressed = 0;
    button(0, false);
    button(0, true); // a new press clears the release latch
    EXPECT_EQ(ztDisplay.press_x, 170);
    EXPECT_EQ(ztDisplay.left_released, 0);
    button(1, true);
    button(2, true);
    button(2, false);
    EXPECT_EQ(ztDisplay.right_pressed, 1);
    EXPECT_EQ(ztDisplay.right_down, 1);
    EXPECT_EQ(ztDisplay.middle_pressed, 1);
    EXPECT_EQ(ztDisplay.middle_released, 1);
    EXPECT_EQ(ztDisplay.middle_down, 0);
}

TEST_F(Mouse, ThePointerStaysInTheMouseWindow) {
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    move(1000, 1000);
    EXPECT_EQ(ztDisplay.pointer_x, 319);
    EXPECT_EQ(ztDisplay.pointer_y, 199);
    button(0, true);
    ASSERT_EQ(ZtMouseSetWindow(10, 20, 100, 50), 1);
    EXPECT_EQ(ztDisplay.pointer_x, 109);
    EXPECT_EQ(ztDisplay.pointer_y, 69);
    EXPECT_EQ(ztDisplay.press_x, 109);
    EXPECT_EQ(ztDisplay.press_y, 69);
    move(-1000, -1000);
    EXPECT_EQ(ztDisplay.pointer_x, 10);
    EXPECT_EQ(ztDisplay.pointer_y, 20);
    ZtMouseSetPosition(500, -3);
    EXPECT_EQ(ztDisplay.pointer_x, 109);
    EXPECT_EQ(ztDisplay.pointer_y, 20);
    EXPECT_EQ(ZtMouseSetWindow(0, 0, 0, 10), -1);
}

TEST_F(Mouse, PointerSpritesAreCheckedAndDrawnWithTransparency) {
    ASSERT_EQ(ZtMouseSetup(&pointer), 1);
    ZkSprite big{pointer.data, 65, 2};
    EXPECT_EQ(ZtMouseChangeSprite(&big), -1);
    EXPECT_EQ(ztDisplay.pointer_sprite, &pointer);
    ZtMouseSetPosition(10, 20);
    ASSERT_EQ(ZtMouseSetPointerHotspot(1, 1), 1); // place: (9, 19)
    std::memset(work.data(), 7, work.size());
    ZtScreenSwap();
    const u8* v = video();
    EXPECT_EQ(v[19 * 320 + 9], 1);
    EXPECT_EQ(v[19 * 320 + 10], 7); // transparent in the sprite
    EXPECT_EQ(v[19 * 320 + 11], 2);
    EXPECT_EQ(v[20 * 320 + 9], 7); // colour 254: transparent too
    EXPECT_EQ(v[20 * 320 + 10], 3);
    EXPECT_EQ(v[20 * 320 + 11], 4);
    for (u8 p : work) ASSERT_EQ(p, 7); // the work screen got its pixels back
    // Between frames the handler moves the pointer in video memory.
    move(100, 0);
    v = video();
    EXPECT_EQ(v[19 * 320 + 9], 7);
    EXPECT_EQ(v[20 * 320 + 10], 7);
    EXPECT_EQ(v[19 * 320 + 109], 1);
    EXPECT_EQ(v[20 * 320 + 111], 4);
    // Suspending takes it off.
    ZtMouseSuspend();
    v = video();
    EXPECT_EQ(v[19 * 320 + 109], 7);
    EXPECT_EQ(ztDisplay.pointer_sprite, nullptr);
}

TEST_F(Mouse, APointerOffTheEdgeIsCut) {
    ASSERT_EQ(ZtMouseSetup(&pointer), 1);
    ZtMouseSetPosition(319, 199); // only the sprite's top-left pixel shows
    std::memset(work.data(), 7, work.size());
    ZtScreenSwap();
    EXPECT_EQ(video()[199 * 320 + 319], 1);
    EXPECT_EQ(mbuffer.width, 1);
    EXPECT_EQ(mbuffer.height, 1);
    ZtMouseSetPointerHotspot(10, 10);
    ZtMouseSetPosition(0, 0); // wholly off the screen: nothing drawn
    ZtScreenSwap();
    EXPECT_EQ(video()[0], 7);
    EXPECT_EQ(mbuffer.valid, 0);
}

TEST_F(Mouse, AMovementDuringASwapIsAppliedWhenItEnds) {
    ASSERT_EQ(ZtMouseSetup(&pointer), 1);
    ZtMouseSetPosition(50, 50);
    std::memset(work.data(), 7, work.size());
    ZtMousePlace();
    move(3, 0);
    move(2, 1); // a second event replaces the pending one
    EXPECT_EQ(ztDisplay.pointer_x, 50);
    EXPECT_EQ(mouse_pos_change_saved, 1);
    EXPECT_EQ(mouse_dx, 2);
    EXPECT_EQ(mouse_dy, 1);
    ZtMouseRemove();
    EXPECT_EQ(ztDisplay.pointer_x, 52);
    EXPECT_EQ(ztDisplay.pointer_y, 51);
    EXPECT_EQ(redraw_active, 0u);
    EXPECT_EQ(mouse_pos_change_saved, 0);
    // While a routine writes video memory itself the movement waits, too.
    _ztScreenDirectAccessActive = 1;
    move(1, 0);
    EXPECT_EQ(ztDisplay.pointer_x, 52);
    _ztScreenDirectAccessActive = 0;
    ZtMouseUpdatePosition();
    EXPECT_EQ(ztDisplay.pointer_x, 53);
}

TEST_F(Mouse, InVesaModesThePointerCrossesBanksAndThePageIsPutBack) {
    ZtScreenReset();
    set_mode(MODE_640_480_8, 640, 480);
    ASSERT_EQ(ZtMouseSetup(&pointer), 1);
    std::memset(work.data(), 7, work.size());
    ZtScreenSwap();
    ZtVesaSetPage(2);
    ZtMouseSetPosition(255, 102); // row 102 crosses 65536 at x 256
    EXPECT_EQ(ztVesaPage, 2);
    ZtVesaSetPage(0);
    const u8* v = video();
    EXPECT_EQ(v[102 * 640 + 255], 1);
    EXPECT_EQ(v[102 * 640 + 256], 7);
    EXPECT_EQ(v[102 * 640 + 257], 2);
    EXPECT_EQ(v[103 * 640 + 257], 4);
}
