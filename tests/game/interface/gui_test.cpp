// The GUI core over the library's mouse on the headless mouse driver: where menus open
// against the local player's view window, which button takes the pointer, what a press, a
// hold and a release do by button kind, the sliders' knobs, the fades and the menu stack, and
// the saved panel tab bounded before it opens a menu.
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/newgui.h"
#include "platform/settings.h"
#include "tests/game/interface/gui_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Calls of the test's own button routines, by routine.
int guitest_left_calls, guitest_right_calls, guitest_creates;
void guitest_left(GuiButton*) {
    ++guitest_left_calls;
}
void guitest_right(GuiButton*) {
    ++guitest_right_calls;
}
void guitest_create(GuiMenu*) {
    ++guitest_creates;
}

u8 guitest_cycle_value, guitest_radio[2];

// A menu of one button of each kind the tests press, 20 units wide, in a row 30 units apart.
const GuiButtonInit guitest_kinds_buttons[] = {
    // 0 normal
    {GUI_BUTTON_NORMAL, 1, 0, 0, guitest_left, guitest_right, nullptr, 0, 0, 0, 0, 0, 20, 20, nullptr, 0, 201,
     nullptr, 0, 0, nullptr},
    // 1 repeat
    {GUI_BUTTON_REPEAT, 2, 0, 0, guitest_left, nullptr, nullptr, 0, 30, 0, 30, 0, 20, 20, nullptr, 0, 201, nullptr,
     0, 0, nullptr},
    // 2 cycle 0..2
    {GUI_BUTTON_CYCLE, 3, 0, 0, guitest_left, nullptr, nullptr, 0, 60, 0, 60, 0, 20, 20, nullptr, 0, 201, nullptr,
     gui_data(&guitest_cycle_value), 2, nullptr},
    // 3 no routine at all: a press stays for the world
    {GUI_BUTTON_NORMAL, 4, 0, 0, nullptr, nullptr, nullptr, 0, 90, 0, 90, 0, 20, 20, nullptr, 0, 201, nullptr, 0,
     0, nullptr},
    // 4, 5 a radio pair
    {GUI_BUTTON_RADIO, 5, 0, 0, guitest_left, nullptr, nullptr, 0, 120, 0, 120, 0, 20, 20, nullptr, 0, 201,
     nullptr, gui_data(&guitest_radio[0]), 0, nullptr},
    {GUI_BUTTON_RADIO, 6, 0, 0, guitest_left, nullptr, nullptr, 0, 150, 0, 150, 0, 20, 20, nullptr, 0, 201,
     nullptr, gui_data(&guitest_radio[1]), 0, nullptr},
    // 6 hold: drags its menu
    {GUI_BUTTON_HOLD, 7, 0, 0, gui_drag_menu, nullptr, nullptr, 0, 180, 0, 180, 0, 20, 20, nullptr, 0, 201, nullptr,
     0, 0, nullptr},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};
// A menu whose second button's maintain routine closes it while guitest_close_now is set.
bool guitest_close_now;
void guitest_closing_maintain(GuiButton*) {
    if (guitest_close_now) gui_close_menu_id(9);
}
const GuiButtonInit guitest_closing_buttons[] = {
    {GUI_BUTTON_NORMAL, 1, 0, 0, guitest_left, guitest_right, nullptr, 0, 0, 0, 0, 0, 20, 20, nullptr, 0, 201,
     nullptr, 0, 0, nullptr},
    {GUI_BUTTON_NORMAL, 2, 0, 0, guitest_left, nullptr, nullptr, 0, 30, 0, 30, 0, 20, 20, nullptr, 0, 201, nullptr,
     0, 0, guitest_closing_maintain},
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};
const GuiButtonInit guitest_no_buttons[] = {
    {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr},
};

GuiMenu guitest_record(s8 number, s16 x, s16 y, u16 width, u16 height, s16 fade, u8 modal,
                       const GuiButtonInit* buttons = guitest_no_buttons) {
    GuiMenu m{};
    m.number = number;
    m.fade = fade;
    m.buttons = buttons;
    m.x = x;
    m.y = y;
    m.width = width;
    m.height = height;
    m.create = guitest_create;
    m.modal = modal;
    return m;
}

class GuiCore : public ::testing::Test {
  protected:
    void SetUp() override {
        gui_fixture::screen_and_mouse_up(work);
        if (HasFatalFailure()) return;
        my_player_number = 0;
        set_view(0, 0, 640, 400);
        game.operation_flags |= GOF_SIDE_PANEL;
        guitest_left_calls = guitest_right_calls = guitest_creates = 0;
        gui_reset_all();
        report_error_reset();
    }
    void TearDown() override { gui_fixture::screen_and_mouse_down(); }
    static void set_view(u16 x, u16 y, u16 width, u16 height) {
        Player* local = player_get(my_player_number);
        local->view_x = x;
        local->view_y = y;
        local->view_width = width;
        local->view_height = height;
    }
    // The pointer to (x, y) units, and the left (0) or right (1) button through the driver.
    static void point(s32 x, s32 y) { gui_fixture::point(x, y); }
    static void button(int b, bool down) { gui_fixture::mouse_button(b, down); }
    // One frame of the GUI as the front end runs it.
    static u8 frame() {
        gui_update_mouse_buttons();
        const u8 acted = gui_process_mouse(0);
        gui_draw_all();
        return acted;
    }
    static GuiButton* live(s32 slot, int template_index) {
        int seen = 0;
        for (GuiButton& b : gui_active_buttons)
            if ((b.flags & GBF_IN_USE) && b.menu_slot == slot && seen++ == template_index) return &b;
        return nullptr;
    }
    static void open_until_open(s32 number) {
        ASSERT_NE(gui_open_menu_id(number), 255);
        for (int i = 0; i < 8 && gui_active_menus[gui_find_open_menu(number)].state != GUI_MENU_OPEN; ++i) frame();
        ASSERT_EQ(gui_active_menus[gui_find_open_menu(number)].state, GUI_MENU_OPEN);
    }

    std::vector<u8> work;
};

TEST_F(GuiCore, MenusArePlacedAgainstTheViewWindow) {
    struct Case {
        const char* what;
        s16 x, y;
        u16 width, height;
        u16 view_x, view_width, view_height;
        s32 pointer_x, pointer_y, anchor_x, anchor_y;
        u16 screen_height;
        s32 want_x, want_y;
    };
    const Case cases[] = {
        {"centred in the whole view", 999, 999, 308, 120, 0, 640, 400, 0, 0, 0, 0, 400, 166, 130},
        {"centred in the view right of the panel", 999, 999, 308, 120, 140, 500, 400, 0, 0, 0, 0, 400, 236, 130},
        {"centred in a view narrower than the menu keeps its left edge", 999, 999, 308, 120, 140, 200, 300, 0, 0, 0,
         0, 400, 140, 80},
        {"at the pointer, kept left of the right edge", -999, -999, 100, 50, 0, 640, 400, 600, 20, 0, 0, 400, 540,
         -5},
        {"at the panel anchor", -998, 0, 100, 40, 0, 640, 400, 0, 0, 300, 200, 400, 250, 180},
        {"at an anchor left of the panel", -998, 0, 100, 40, 0, 640, 400, 0, 0, 20, 390, 400, 140, 370},
        {"a fixed place past the right edge", 600, 10, 140, 40, 0, 640, 400, 0, 0, 0, 0, 400, 500, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_reset_all();
        set_view(c.view_x, 0, c.view_width, c.view_height);
        point(c.pointer_x, c.pointer_y);
        gui_panel_anchor_x = s16(c.anchor_x);
        gui_panel_anchor_y = s16(c.anchor_y);
        screen_height = c.screen_height;
        const GuiMenu record = guitest_record(9, c.x, c.y, c.width, c.height, 1, 0);
        const u8 slot = gui_open_menu(&record);
        ASSERT_NE(slot, 255);
        EXPECT_EQ(gui_active_menus[slot].x, c.want_x);
        EXPECT_EQ(gui_active_menus[slot].y, c.want_y);
    }
    // The message bars come down 80 units on the 480-unit screen; other menus keep their place.
    struct BarCase {
        s32 menu;
        u16 screen_height;
        s32 want_y;
    };
    for (const BarCase& c : {BarCase{16, 400, 316}, BarCase{16, 480, 396}, BarCase{34, 480, 380}, BarCase{2, 480, 0}}) {
        SCOPED_TRACE(c.menu);
        gui_reset_all();
        set_view(0, 0, 640, 400);
        screen_height = c.screen_height;
        const u8 slot = gui_open_menu_id(c.menu);
        ASSERT_NE(slot, 255);
        EXPECT_EQ(gui_active_menus[slot].y, c.want_y);
    }
    screen_height = 400;
}

TEST_F(GuiCore, ButtonsTakeThePointerWithinTheirHitBoxes) {
    open_until_open(8); // the game menu: 308 x 120 centred at (166, 130)
    const s32 slot = gui_find_open_menu(8);
    // The title is centred in the menu; the six buttons lie 48 units apart from (178, 166).
    EXPECT_EQ(live(slot, 0)->draw_x, 166 + 154 - 77);
    EXPECT_EQ(live(slot, 0)->draw_y, 140);
    struct Case {
        const char* what;
        s32 x, y;
        int want; // template index, -1 none
    };
    const Case cases[] = {
        {"the load button's first unit", 178, 166, 1},
        {"the load button's last unit", 223, 229, 1},
        {"the gap after it", 224, 180, -1},
        {"the save button's first unit", 226, 166, 2},
        {"left of the load button", 177, 166, -1},
        {"below the buttons", 178, 230, -1},
        {"the quit button", 252 + 166 + 45, 166 + 63, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        point(c.x, c.y);
        frame();
        int hovered = -1;
        for (int i = 0; i < 7; ++i)
            if (live(slot, i)->flags & GBF_HOVERED) hovered = i;
        EXPECT_EQ(hovered, c.want);
        EXPECT_EQ(gui_pointer_over_menu, 1) << "the pointer lies over the open menu";
    }
    // While the modal game menu is open the side panel's buttons do not take the pointer,
    // though the pointer lies over the panel.
    ASSERT_NE(gui_open_menu_id(1), 255);
    frame();
    point(10, 10); // the full-map button
    frame();
    EXPECT_FALSE(live(gui_find_open_menu(1), 2)->flags & GBF_HOVERED);
    gui_close_menu_id(8);
    frame();
    EXPECT_TRUE(live(gui_find_open_menu(1), 2)->flags & GBF_HOVERED);
}

TEST_F(GuiCore, AGameMenuButtonOpensItsDialogAndTheQuestionReachesItsRoutine) {
    open_until_open(8);
    point(166 + 252 + 10, 166 + 10); // the quit button
    button(0, true);
    frame();
    EXPECT_EQ(gui_find_open_menu(10), -1) << "nothing opens on the press";
    button(0, false);
    frame();
    EXPECT_FALSE(gui_menu_is_open(8)) << "the close flag closes the game menu in the same release";
    ASSERT_TRUE(gui_menu_is_open(10));
    const s32 slot = gui_find_open_menu(10);
    ASSERT_EQ(gui_menu_stack.count, 1);
    EXPECT_EQ(gui_menu_stack.numbers[0], 10);
    frame();
    // The yes button's hit box: (138, 58) in the 264 x 116 question centred at (188, 132).
    EXPECT_EQ(gui_active_menus[slot].x, 188);
    EXPECT_EQ(gui_active_menus[slot].y, 132);
    point(188 + 138 + 5, 132 + 58 + 5);
    const u32 before = gui_last_dispatch.count;
    button(0, true);
    button(0, false);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(gui_last_dispatch.count, before + 1);
    EXPECT_EQ(gui_last_dispatch.routine, &quit_level_click);
    EXPECT_EQ(gui_last_dispatch.menu_number, 10);
    EXPECT_FALSE(gui_menu_is_open(10));
}

TEST_F(GuiCore, ButtonKindsActOnTheirEdges) {
    const GuiMenu record = guitest_record(9, 200, 100, 220, 40, 1, 0, guitest_kinds_buttons);
    ASSERT_NE(gui_open_menu(&record), 255);
    frame();
    const s32 slot = gui_find_open_menu(9);
    ASSERT_EQ(gui_active_menus[slot].state, GUI_MENU_OPEN);

    // A press and its release in one frame on a normal button: the routine once, on the release.
    point(205, 105);
    button(0, true);
    button(0, false);
    frame();
    EXPECT_EQ(guitest_left_calls, 1);
    button(1, true);
    button(1, false);
    frame();
    EXPECT_EQ(guitest_right_calls, 1);

    // A repeat button held for 8 frames acts on frames 7 and 8 and once more on the release.
    guitest_left_calls = 0;
    point(235, 105);
    button(0, true);
    std::vector<int> calls;
    for (int i = 0; i < 8; ++i) {
        frame();
        calls.push_back(guitest_left_calls);
    }
    EXPECT_EQ(calls, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 2}));
    button(0, false);
    frame();
    EXPECT_EQ(guitest_left_calls, 3);

    // A cycle button steps its byte through 0..maximum.
    guitest_cycle_value = 0;
    point(265, 105);
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) {
        button(0, true);
        frame();
        button(0, false);
        frame();
        values.push_back(guitest_cycle_value);
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2, 0}));

    // A press on a button with nothing to do stays for the world's input.
    point(295, 105);
    button(0, true);
    gui_update_mouse_buttons();
    gui_process_mouse(0);
    EXPECT_EQ(gui_left_clicked, 1);
    button(0, false);
    frame();

    // Radio buttons: pressing one sets its byte and clears the other's.
    guitest_radio[0] = 1;
    guitest_radio[1] = 0;
    gui_refresh_radio_buttons(slot);
    point(355, 105);
    button(0, true);
    frame();
    button(0, false);
    frame();
    EXPECT_EQ(guitest_radio[0], 0);
    EXPECT_EQ(guitest_radio[1], 1);

    // A hold button keeps the pointer while held, off it too, and drags its menu.
    point(385, 105);
    button(0, true);
    frame();
    point(375, 125);
    frame();
    point(300, 300);
    frame();
    EXPECT_EQ(gui_active_menus[slot].x, 200 - 10 - 75);
    EXPECT_EQ(gui_active_menus[slot].y, 100 + 20 + 175);
    EXPECT_EQ(live(slot, 0)->hit_x, gui_active_menus[slot].x) << "its buttons move with it";
    button(0, false);
    frame();
    EXPECT_EQ(live(slot, 6)->left_state, 0);
}

TEST_F(GuiCore, SlidersFollowTheirValueAndThePointer) {
    struct KnobCase {
        s32 value;
        u16 want_knob;
    };
    // The sound options open on the settings' sound volume (a byte: above 127 the knob stops).
    for (const KnobCase& c : {KnobCase{0, 0}, KnobCase{64, 128}, KnobCase{127, 254}, KnobCase{255, 254}}) {
        SCOPED_TRACE(c.value);
        gui_reset_all();
        game_settings.sound_volume = u8(c.value);
        const u8 slot = gui_open_menu_id(14);
        ASSERT_NE(slot, 255);
        EXPECT_EQ(live(slot, 3)->knob, c.want_knob);
    }
    // The sound options: 280 x 170 centred at (180, 105); the sound slider at (246, 163),
    // 190 x 32, its knob 0 centred at 278.
    gui_reset_all();
    game_settings.sound_volume = 0;
    open_until_open(14);
    const s32 slot = gui_find_open_menu(14);
    GuiButton* slider = live(slot, 3);
    ASSERT_EQ(slider->draw_x, 246);
    ASSERT_EQ(slider->hit_y, 163);
    struct GrabCase {
        s32 x, y;
        bool grabbed;
    };
    const GrabCase grabs[] = {{268, 170, false}, {269, 170, true}, {290, 170, true}, {291, 170, false},
                              {278, 163, false}, {278, 164, true}, {278, 195, true}, {278, 196, false}};
    for (const GrabCase& c : grabs) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        slider->knob = 0;
        point(c.x, c.y);
        button(0, true);
        frame();
        EXPECT_EQ(gui_dragged_slider >= 0, c.grabbed);
        button(0, false);
        frame();
        EXPECT_EQ(gui_dragged_slider, -1);
    }
    struct DragCase {
        s32 x;
        u16 want_knob;
        s32 want_value;
    };
    point(278, 170);
    button(0, true);
    frame();
    for (const DragCase& c : {DragCase{341, 128, 64}, DragCase{500, 255, 127}, DragCase{279, 2, 1},
                              DragCase{100, 0, 0}}) {
        SCOPED_TRACE(c.x);
        point(c.x, 300);
        EXPECT_EQ(frame(), 1);
        EXPECT_EQ(slider->knob, c.want_knob);
        EXPECT_EQ(sound_menu_volumes[0], c.want_value);
        EXPECT_EQ(gui_last_dispatch.routine, &sound_volume_click);
    }
    button(0, false);
    frame();
    EXPECT_EQ(gui_dragged_slider, -1);
}

TEST_F(GuiCore, MenusFadeInAndOutAndTheTablesRefuseWhenFull) {
    const GuiMenu slow = guitest_record(9, 0, 0, 50, 50, 3, 0);
    const u8 slot = gui_open_menu(&slow);
    ASSERT_NE(slot, 255);
    EXPECT_EQ(guitest_creates, 1);
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
        gui_draw_all();
        states.push_back(gui_active_menus[slot].state);
    }
    EXPECT_EQ(states, (std::vector<int>{GUI_MENU_OPENING, GUI_MENU_OPENING, GUI_MENU_OPEN}));
    // Opening it again restarts its fade; its create routine is not run again.
    EXPECT_EQ(gui_open_menu(&slow), slot);
    EXPECT_EQ(gui_active_menus[slot].state, GUI_MENU_OPENING);
    EXPECT_EQ(guitest_creates, 1);
    // Closing: freed after its fade; a fade of 1 frees at once.
    gui_close_menu_id(9);
    EXPECT_TRUE(gui_menu_is_open(9));
    gui_draw_all();
    gui_draw_all();
    EXPECT_FALSE(gui_menu_is_open(9));
    EXPECT_EQ(gui_menu_stack.count, 0);
    const GuiMenu quick = guitest_record(9, 0, 0, 50, 50, 1, 0);
    gui_open_menu(&quick);
    gui_close_menu_id(9);
    EXPECT_FALSE(gui_menu_is_open(9));

    // Eight menus fill the slots; a ninth is refused and the stack still holds only the eight.
    std::vector<GuiMenu> records;
    for (int n = 0; n < 9; ++n) records.push_back(guitest_record(s8(10 + n), 0, 0, 10, 10, 1, 0));
    for (int n = 0; n < 8; ++n) ASSERT_NE(gui_open_menu(&records[n]), 255);
    report_error_reset();
    EXPECT_EQ(gui_open_menu(&records[8]), 255);
    EXPECT_EQ(report_error_count(), 2u) << "the stack is full and no slot is free";
    EXPECT_EQ(gui_menu_stack.count, 8);
    EXPECT_FALSE(gui_menu_is_open(18));

    // The live buttons run out: the menu stays open with the buttons made so far.
    gui_reset_all();
    report_error_reset();
    EXPECT_NE(gui_open_menu_id(5), 255); // 29 buttons
    EXPECT_NE(gui_open_menu_id(1), 255); // 24
    EXPECT_NE(gui_open_menu_id(7), 255); // 18
    EXPECT_EQ(gui_open_menu_id(2), 255); // 17 more than the 15 left
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_TRUE(gui_menu_is_open(2));
    EXPECT_EQ(gui_free_button_slot(), -1);
}

TEST_F(GuiCore, TheSavedPanelTabIsBoundedBeforeItOpensAMenu) {
    struct Case {
        u8 saved;
        s32 want_open;
    };
    for (const Case& c : {Case{3, 3}, Case{5, 5}, Case{0, 2}, Case{8, 2}, Case{200, 2}, Case{33, 2}}) {
        SCOPED_TRACE(int(c.saved));
        gui_reset_all();
        player_get(my_player_number)->view_mode = 1;
        game.gui_last_panel_tab = c.saved;
        restore_side_panel();
        EXPECT_TRUE(gui_menu_is_open(1));
        EXPECT_TRUE(gui_menu_is_open(c.want_open));
        EXPECT_EQ(gui_menu_stack.count, 2);
    }
}

// A button under the pointer whose menu a later button's maintain routine closes in the same
// frame is no longer the hovered button: the click on it is not taken, and no tooltip waits on it.
TEST_F(GuiCore, AButtonWhoseMenuClosesDuringTheFrameIsNotActedOn) {
    guitest_close_now = false;
    const GuiMenu record = guitest_record(9, 200, 100, 80, 40, 1, 0, guitest_closing_buttons);
    ASSERT_NE(gui_open_menu(&record), 255);
    frame();
    ASSERT_EQ(gui_active_menus[gui_find_open_menu(9)].state, GUI_MENU_OPEN);
    point(205, 105);
    frame();
    guitest_close_now = true;
    button(0, true);
    gui_update_mouse_buttons();
    EXPECT_EQ(gui_process_mouse(0), 0) << "the click is left for the world";
    EXPECT_EQ(gui_tooltip_button, -1);
    EXPECT_EQ(guitest_left_calls, 0);
    EXPECT_FALSE(gui_menu_is_open(9));
    guitest_close_now = false;
    button(0, false);
    frame();
}

TEST_F(GuiCore, HidingTheSidePanelRemembersWhichMenusWereShown) {
    player_get(my_player_number)->view_mode = 1;
    for (s32 n : {1, 2, 16, 8}) ASSERT_NE(gui_open_menu_id(n), 255);
    const auto visible = [](s32 n) {
        const s32 slot = gui_find_open_menu(n);
        return slot >= 0 && gui_active_menus[slot].visible != 0;
    };
    set_side_panel_shown(0);
    EXPECT_FALSE(game.operation_flags & GOF_SIDE_PANEL);
    EXPECT_FALSE(visible(1));
    EXPECT_FALSE(visible(2));
    EXPECT_FALSE(visible(16));
    EXPECT_TRUE(visible(8)) << "a dialog is not a panel menu";
    // A panel menu opened while the panel is off opens hidden.
    ASSERT_NE(gui_open_menu_id(3), 255);
    EXPECT_FALSE(visible(3));
    set_side_panel_shown(1);
    EXPECT_TRUE(visible(1));
    EXPECT_TRUE(visible(2));
    EXPECT_TRUE(visible(16));
    EXPECT_FALSE(visible(3)) << "it was not shown when the panel went";
}

} // namespace
