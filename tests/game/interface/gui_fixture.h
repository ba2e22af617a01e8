// The headless screen and mouse that the GUI, side panel, input and pointer tests share: the
// library's 640 x 400 game screen on the headless video and the library's mouse on the
// headless input, as the game sets them up, and their release.
#pragma once

#include "game/core/setup.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/mouse.h"
#include "library/dos/screen.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui_fixture {

// The screen draws into `work` (kept by the caller while the screen is up). A failed set-up
// is a fatal failure of the calling test (check HasFatalFailure()).
inline void screen_and_mouse_up(std::vector<u8>& work) {
    platform::set_backend(platform::Backend::headless);
    platform::video_configure(platform::VideoConfig{});
    platform::input_reset();
    platform::mouse_set_present(true);
    ztMouseInstalled = 0;
    zt_mouse::mouse_initialised = 0;
    _ztScreenModeSetUp = 0;
    ztDisplay = DisplayRecord{};
    work.assign(640 * 480, 0);
    ztDisplay.work_screen = work.data();
    ASSERT_EQ(ZtScreenSetupAnyMode(MODE_640_400_8, 640, 400, nullptr), 1);
    ASSERT_EQ(ZtMouseSetup(nullptr), 1);
    pixel_scale = 1;
    screen_width = 640;
    screen_height = 400;
}

// The GUI's menus closed, the mouse and the screen released, the devices as at start.
inline void screen_and_mouse_down() {
    gui_reset_all();
    ZtMouseReset();
    ZtScreenReset();
    ztDisplay = DisplayRecord{};
    platform::input_reset();
}

// The pointer to (x, y) units; a button (0 left, 1 right) down or up through the driver.
inline void point(s32 x, s32 y) {
    ZtMouseSetPosition(x, y);
}
inline void mouse_button(int button, bool down) {
    platform::input_host_mouse_button(button, down);
    platform::input_deliver();
}

} // namespace gui_fixture
