// The in-game menus as the game uses them, on the GUI core.
#include "game/interface/newgui.h"

#include <cstring>

#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/interface/gui_routines.h"
#include "game/render/camera.h"


namespace {

// The menus hidden with the side panel, in the order they are hidden and in the order they
// are shown again, and what each was when hidden.
constexpr s8 newgui_kHideOrder[] = {2, 3, 38, 4, 5, 6, 7, 31, 35, 32, 16, 34, 27};
constexpr s8 newgui_kShowOrder[] = {2, 3, 38, 4, 6, 7, 5, 31, 35, 32, 34, 16, 27};
constexpr s8 newgui_kDialogs[] = {10, 11, 12, 8, 13, 14, 15, 9, 28, 29, 30, 37, 38};
u8 newgui_hidden_visible[GUI_MENU_LIST_COUNT];
u8 newgui_possession_visible[2]; // 31, 35
// The side panel's width, game-screen units: the view window starts right of it.
constexpr u16 newgui_kPanelWidth = 140;

void newgui_close_menus(const s8* numbers, int count) {
    for (int i = 0; i < count; ++i) gui_close_menu_id(numbers[i]);
}

bool newgui_menu_visible(s32 menu_number) {
    const s32 slot = gui_find_open_menu(menu_number);
    return slot >= 0 && gui_active_menus[slot].visible;
}

bool newgui_is_panel_tab(s32 menu_number) {
    if (menu_number <= 0 || menu_number >= GUI_MENU_LIST_COUNT || !gui_menu_list[menu_number]) return false;
    return gui_menu_list[menu_number]->panel_tab != 0;
}

} // namespace

// ---- Dialogs, message bars and visibility ----------------------------------------------------

bool close_dialog_menus() {
    bool any = false;
    for (s8 number : newgui_kDialogs) {
        if (!gui_menu_is_open(number)) continue;
        gui_close_menu_id(number);
        any = true;
    }
    return any;
}

void close_option_and_message_menus() {
    static constexpr s8 menus[] = {13, 14, 10, 17, 30, 16};
    newgui_close_menus(menus, sizeof menus);
}

void close_all_ingame_menus() {
    close_panel_tab_menus();
    close_dialog_menus();
    gui_close_menu_id(16);
    gui_close_menu_id(34);
    gui_close_menu_id(27);
}

bool gui_dialog_open() {
    for (int i = 0; i < gui_menu_stack.count; ++i) {
        const s32 n = gui_menu_stack.numbers[i];
        const bool panel_or_bar = (n >= 1 && n <= 7) || n == 16 || n == 27 || n == 31 || n == 32 || n == 34 ||
                                  n == 35 || n == 38;
        if (!panel_or_bar) return true;
    }
    return false;
}

void set_side_panel_shown(u8 shown) {
    if (shown) {
        game.operation_flags |= GOF_SIDE_PANEL;
    } else {
        game.operation_flags &= ~GOF_SIDE_PANEL;
    }
    const Player* local = player_get(my_player_number);
    if (local->view_mode == 2)
        set_possession_pages_visible(shown);
    else
        set_ingame_menus_visible(shown);
    // The view takes the screen right of the panel, or the whole screen without it: its
    // width goes with its left edge, so that hiding the panel gives its place to the view.
    const u16 left = shown ? newgui_kPanelWidth : 0;
    view_window_set(left, 0, screen_width - left, screen_height);
}

void toggle_side_panel() {
    set_side_panel_shown((game.operation_flags & GOF_SIDE_PANEL) ? 0 : 1);
}

void toggle_side_panel_flag() {
    game.operation_flags ^= GOF_SIDE_PANEL;
}

void toggle_tooltips() {
    game_settings.player_flag = game_settings.player_flag ? 0 : 1;
    settings_save();
}

void set_ingame_menus_visible(u8 visible) {
    if (newgui_menu_visible(1) == (visible != 0)) return;
    if (!visible) {
        gui_hide_menu(1);
        for (s8 number : newgui_kHideOrder) {
            newgui_hidden_visible[number] = newgui_menu_visible(number);
            gui_hide_menu(number);
        }
        return;
    }
    gui_show_menu(1);
    for (s8 number : newgui_kShowOrder)
        if (newgui_hidden_visible[number]) gui_show_menu(number);
}

void set_possession_pages_visible(u8 visible) {
    if (!visible) {
        newgui_possession_visible[0] = newgui_menu_visible(31);
        newgui_possession_visible[1] = newgui_menu_visible(35);
        gui_hide_menu(31);
        gui_hide_menu(35);
        return;
    }
    if (newgui_possession_visible[0])
        gui_show_menu(31);
    else if (newgui_possession_visible[1])
        gui_show_menu(35);
}

void restore_side_panel() {
    const Player* local = player_get(my_player_number);
    const u8 mode = local->view_mode;
    if (mode == 2 || mode == 3) {
        gui_open_menu_id(31);
    } else {
        gui_open_menu_id(1);
        // The saved game's tab is taken only when it names a tab menu.
        const s32 tab = newgui_is_panel_tab(game.gui_last_panel_tab) ? game.gui_last_panel_tab : 2;
        select_panel_tab(tab);
        gui_open_menu_id(tab);
    }
    set_side_panel_shown(mode >= 4 && mode <= 6 ? 0 : 1);
}

int pointer_over_gui() {
    if (!gui_pointer_over_menu) return 0;
    if (gui_hover_thing == 0) return 1;
    const Player* local = player_get(my_player_number);
    const u8 flags = work_state_power_target_flags(local->work_state);
    if (!(flags & 0x01)) return 1;
    if (thing_get(gui_hover_thing)->owner == local->player_number) return 0;
    return (flags & 0x02) ? 0 : 1;
}
