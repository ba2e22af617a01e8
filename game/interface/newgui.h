// The GUI: menus, panels, messages and events shown to the local player.
#pragma once

#include "base/types.h"

void add_information_event(s32 text_number, s32 x, s32 y);
void add_objective_event(s32 player, s32 stl_x, s32 stl_y);
void close_all_ingame_menus();
void set_ingame_menus_visible(u8 visible);
void close_event_message_if_shown(s32 player, s32 event_number);
void close_panel_tab_menus();
void select_panel_tab(s32 tab);
void close_possession_panels();
void open_side_panel();
void draw_dialog_box(s32 x, s32 y, s32 width, s32 height);
void gui_open_menu_id(s32 menu_number);
void gui_close_menu_id(s32 menu_number);
void gui_reset_all();
void restore_side_panel();
void gui_update_mouse_buttons();
void open_event_message(s32 player, s32 event_number);
// Nonzero when the pointer is over a menu or button.
int pointer_over_gui();
void set_instance_list_page(s32 instance);
// Copies the text into the objective text buffer of the game record.
void set_objective_text(const char* text);
void set_side_panel_shown(u8 shown);
void set_tutorial_flash_button(s32 button_id, s32 turns);
