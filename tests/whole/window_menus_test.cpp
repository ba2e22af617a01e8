// The in-game menus shown: level 1 started as the game starts it on a copy of the built data
// set, the game's own in-game screen mode set up (its data list loads the GUI sheets, the font
// and the panel texture), then each in-game menu opened by number through the GUI core and
// drawn by the game's frame composition, each frame written as a PNG through the headless
// backend's screenshot path; then every button that takes a left click is clicked through
// the platform's mouse (an input script) and the GUI core must run that button's routine.
//
// The frames are kept in <test folder>/gui-menus-frames (menu-NN.png, and none.png without a
// menu) for looking at; VORLAK_GUI_MENU_FRAMES=<folder> writes them there instead.
//
// Each frame's checksum (FNV-1a of its 8-bit pixels, then its palette) must match the table
// kGuiMenusGolden below. After a change that is meant to alter the pictures, look at the frames,
// then print the new table with
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^GuiMenusShown$' -V
// and paste it over the old one.
#include <gtest/gtest.h>

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/render/draw.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/palette.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input_script.h"
#include "platform/png.h"
#include "platform/pump.h"
#include "tests/game/core/level_start.h"
#include "tests/whole/data_set.h"
#include "tests/whole/golden_frames.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The in-game menus of the game (the front-end screens and the menus that are never opened
// are left out).
const s32 kGuiShownMenus[] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 28, 29, 30, 31, 32, 34, 35, 37, 38};

// The checksums of the frames (see the top of the file for how to renew them).
const whole_test::GoldenFrameSum kGuiMenusGolden[] = {
    {"none.png", 0xcb69b638u},
    {"menu-01.png", 0xaf8a1487u},
    {"menu-02.png", 0xb5a73fa6u},
    {"menu-03.png", 0x5e42e156u},
    {"menu-04.png", 0x8c016bafu},
    {"menu-05.png", 0x0938c070u},
    {"menu-07.png", 0x18b814dcu},
    {"menu-08.png", 0x9187d89cu},
    {"menu-10.png", 0x7584f792u},
    {"menu-11.png", 0xb7d1f9bau},
    {"menu-12.png", 0xf2d83ff6u},
    {"menu-13.png", 0x27fe4a08u},
    {"menu-14.png", 0xbb0dc37cu},
    {"menu-15.png", 0x307d0bbbu},
    {"menu-16.png", 0xb33d118fu},
    {"menu-17.png", 0xee459fb1u},
    {"menu-28.png", 0x5df785b2u},
    {"menu-29.png", 0xc375e574u},
    {"menu-30.png", 0xc1b9dcc4u},
    {"menu-31.png", 0xf569a20fu},
    {"menu-32.png", 0xb94c1924u},
    {"menu-34.png", 0xd6efba51u},
    {"menu-35.png", 0x09837672u},
    {"menu-37.png", 0xace2ab78u},
    {"menu-38.png", 0x518f5debu},
};

class GuiMenusShown : public level_start::LevelOneTest {
  protected:
    GuiMenusShown() : LevelOneTest("guimenus") {}

    void SetUp() override {
        const char* folder = std::getenv("VORLAK_GUI_MENU_FRAMES");
        frames_ = folder && *folder ? fs::path(folder) : fs::current_path() / "gui-menus-frames";
        fs::create_directories(frames_);
        root_ = fs::temp_directory_path() / ("vorlak-guimenus-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
        old_cwd_ = installed_tree::enter(root_);
        entered_ = true;
        platform::clock_use_virtual(true);
        // The game's start-up (the legal screen, the texts, the data, the tables), the front
        // end's screen, then the level start and the in-game screen the level is played in, as
        // the game sets it up when the front end starts a level.
        ASSERT_EQ(game_startup(), 1) << report_error_last();
        started_ = true;
        ASSERT_EQ(frontend_screen_mode_switch(13), 1) << report_error_last();
        start_level();
        run_until(40, [] { return false; }); // the level's first turns: its lights cast
        ASSERT_EQ(screen_mode_switch(13), 1) << report_error_last();
        ASSERT_NE(game_palette, nullptr);
        ZtPaletteSet(game_palette);
        gui_reset_all();
    }
    void TearDown() override {
        platform::headless_set_screenshot_folder("");
        gui_reset_all();
        if (started_) game_shutdown();
        started_ = false;
        platform::clock_use_virtual(false);
        if (entered_) installed_tree::leave(old_cwd_, root_);
        entered_ = false;
        LevelOneTest::TearDown();
    }

    // One frame of the level as the main loop draws it: the platform step (which plays the
    // input script into the mouse), the GUI's mouse edges and input, the frame composition
    // and the swap that presents it.
    static void frame(const std::string& screenshots = "") {
        platform::clock_advance_micros(20000);
        platform::pump_step();
        gui_update_mouse_buttons();
        gui_process_mouse(1);
        frame_compose();
        platform::headless_set_screenshot_folder(screenshots);
        ZtScreenSwap();
        platform::headless_set_screenshot_folder("");
    }

    // Frames until menu n is open (at most 20).
    static bool open_menu(s32 n) {
        gui_reset_all();
        if (gui_open_menu_id(n) == 255) return false;
        for (int i = 0; i < 20; ++i) {
            frame();
            const s32 slot = gui_find_open_menu(n);
            if (slot >= 0 && gui_active_menus[slot].state == GUI_MENU_OPEN) return true;
        }
        return false;
    }

    // The next frame written as a PNG file named `name` in the frames folder; its picture.
    platform::PngPicture shot(const std::string& name) {
        frame(frames_.string());
        const std::string written = platform::headless_last_screenshot();
        const fs::path to = frames_ / name;
        std::error_code ec;
        fs::rename(written, to, ec);
        EXPECT_FALSE(ec) << "the frame of " << name << " (" << written << ")";
        platform::PngPicture picture = platform::png_read_file(to.string());
        sums_.push_back({name, whole_test::picture_checksum(picture)});
        return picture;
    }

    // Each frame's checksum against the table, or (VORLAK_UPDATE_GOLDEN=1) the new table printed.
    void check_sums() const { whole_test::check_golden_sums(sums_, kGuiMenusGolden, "kGuiMenusGolden"); }

    // The pointer moved onto the point (units) and the left button clicked, through an input
    // script played into the platform's mouse.
    static void click_at(s32 x, s32 y) {
        const s32 scale = screen_pixel_scale();
        const s32 top = ztDisplay.screen_mode == 13 ? 40 : 0; // the game area of the 640 x 480 mode
        const u32 now = platform::clock_millis();
        const std::string script = std::to_string(now) + " move -16000 -16000\n" + std::to_string(now + 1) +
                                   " move " + std::to_string(x / scale) + " " + std::to_string(y / scale + top) +
                                   "\n" + std::to_string(now + 30) + " button left down\n" +
                                   std::to_string(now + 70) + " button left up\n";
        std::vector<platform::InputScriptEvent> events;
        std::string error;
        ASSERT_TRUE(platform::input_script_parse(script, &events, &error)) << error;
        platform::input_script_play(events);
        for (int i = 0; i < 8; ++i) frame();
    }

    fs::path frames_;
    std::vector<std::pair<std::string, u32>> sums_;
    bool entered_ = false;
    bool started_ = false;
};

// A pixel of the picture at game-screen units (the 640 x 480 mode shows the game 40 rows
// down).
u8 gui_menus_pixel(const platform::PngPicture& p, s32 x, s32 y) {
    const s32 scale = screen_pixel_scale();
    const s32 top = p.height == 480 ? 40 : 0;
    const s32 px = x / scale, py = y / scale + top;
    if (px < 0 || py < 0 || px >= p.width || py >= p.height) return 0;
    return p.pixels[static_cast<size_t>(py) * p.width + px];
}

// Some pixel of the box (units) differs between the pictures.
bool gui_menus_box_changed(const platform::PngPicture& a, const platform::PngPicture& b, s32 x, s32 y, s32 w, s32 h) {
    for (s32 j = y; j < y + h; ++j)
        for (s32 i = x; i < x + w; ++i)
            if (gui_menus_pixel(a, i, j) != gui_menus_pixel(b, i, j)) return true;
    return false;
}

TEST_F(GuiMenusShown, EachMenuIsDrawnWholeAndEachButtonReachesItsRoutine) {
    gui_reset_all();
    frame();
    const platform::PngPicture none = shot("none.png");
    ASSERT_EQ(none.error, "");
    for (s32 n : kGuiShownMenus) {
        SCOPED_TRACE("menu " + std::to_string(n));
        ASSERT_TRUE(open_menu(n));
        char name[32];
        std::snprintf(name, sizeof name, "menu-%02d.png", n);
        const platform::PngPicture picture = shot(name);
        ASSERT_EQ(picture.error, "");
        const s32 slot = gui_find_open_menu(n);
        ASSERT_GE(slot, 0);
        const GuiMenu menu = gui_active_menus[slot];
        // A dialog or a message bar shows its box in each of its four corners.
        if (menu.draw == draw_dialog_menu || menu.draw == draw_message_bar) {
            const s32 cw = std::min<s32>(16, menu.width / 2), ch = std::min<s32>(16, menu.height / 2);
            EXPECT_TRUE(gui_menus_box_changed(none, picture, menu.x, menu.y, cw, ch)) << "top left";
            EXPECT_TRUE(gui_menus_box_changed(none, picture, menu.x + menu.width - cw, menu.y, cw, ch)) << "top right";
            EXPECT_TRUE(gui_menus_box_changed(none, picture, menu.x, menu.y + menu.height - ch, cw, ch))
                << "bottom left";
            EXPECT_TRUE(gui_menus_box_changed(none, picture, menu.x + menu.width - cw, menu.y + menu.height - ch, cw, ch))
                << "bottom right";
        }
        std::vector<GuiButton> buttons;
        for (const GuiButton& b : gui_active_buttons)
            if ((b.flags & GBF_IN_USE) && b.menu_slot == slot) buttons.push_back(b);
        EXPECT_EQ(buttons.empty(), n == 15) << "menu 15 alone is shown with a text and no buttons";
        // Every shown and enabled button with a look and a picture chosen for it shows it.
        for (const GuiButton& b : buttons) {
            if (!(b.flags & GBF_VISIBLE) || !(b.flags & GBF_ENABLED) || !b.draw || b.sprite == 0) continue;
            EXPECT_TRUE(gui_menus_box_changed(none, picture, b.draw_x, b.draw_y, std::max<s32>(b.width, 8),
                                              std::max<s32>(b.height, 8)))
                << "button " << b.id << " at (" << b.draw_x << ", " << b.draw_y << ")";
        }
        // A click on each enabled button with a left routine runs that routine.
        for (size_t i = 0; i < buttons.size(); ++i) {
            const GuiButton b = buttons[i];
            if (!b.left || !(b.flags & GBF_VISIBLE) || !(b.flags & GBF_ENABLED) || (b.param & GUI_PARAM_NO_POINTER))
                continue;
            if (b.kind == GUI_BUTTON_SLIDER || b.kind == GUI_BUTTON_EDIT || b.kind == GUI_BUTTON_HOLD) continue;
            ASSERT_TRUE(open_menu(n));
            const u32 before = gui_last_dispatch.count;
            click_at(b.hit_x + b.width / 2, b.hit_y + b.height / 2);
            EXPECT_GT(gui_last_dispatch.count, before) << "button " << b.id << " at (" << b.hit_x << ", " << b.hit_y << ")";
            EXPECT_EQ(gui_last_dispatch.routine, b.left) << "button " << b.id << " at (" << b.hit_x << ", " << b.hit_y << ")";
        }
    }
    check_sums();
    std::printf("the frames are in %s\n", frames_.c_str());
}

} // namespace
