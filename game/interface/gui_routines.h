// The button and menu routines that the GUI's menu tables name and that the option, load and
// save dialogs, the messages and battle bar, the special boxes' list menus and the front end
// provide (the side panel's are panel.h); with the few services the GUI core asks of them each
// frame (the battle lists, the tooltips, the text input field, the mini-map's circle). Each
// button routine takes the live button, each menu routine the open-menu slot.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiMenu;

// ---- Game menu, options, load and save (menus 8, 10-14, 17, 30, 37) ------------------------

void save_load_button_maintain(GuiButton* button);
void quit_level_click(GuiButton* button);
void load_menu_create(GuiMenu* menu);
void load_slot_click(GuiButton* button);
void load_slot_maintain(GuiButton* button);
void save_menu_create(GuiMenu* menu);
void save_slot_click(GuiButton* button);
void options_menu_create(GuiMenu* menu);
void option1_click(GuiButton* button);
void option2_click(GuiButton* button);
void option3_click(GuiButton* button);
void option4_click(GuiButton* button);
void option5_click(GuiButton* button);
void options_view_maintain(GuiButton* button);
void sound_menu_create(GuiMenu* menu);
void sound_volume_click(GuiButton* button);
void music_volume_click(GuiButton* button);
void autopilot_choice_click(GuiButton* button);

// What those dialogs' buttons show and edit: the eight slot labels (15 characters each), the
// five option bytes (options 1, 2, 4, 5 and a spare), the two volume values (0..127) of the
// sliders, the four computer-assistance choices (one set).
constexpr int GUI_SLOT_LABELS = 8;
constexpr int GUI_SLOT_LABEL_SIZE = 16;
extern char save_slot_labels[GUI_SLOT_LABELS][GUI_SLOT_LABEL_SIZE];
extern u8 options_menu_values[5];
extern s32 sound_menu_volumes[2];
extern u8 computer_assist_flags[4];

// ---- Messages and the battle bar (menus 16, 34) ---------------------------------------------

void message_bar_create(GuiMenu* menu);
void message_zoom_click(GuiButton* button);
void message_zoom_maintain(GuiButton* button);
// Opens the battle bar (34) for a battle event, else the message bar (16), when it is not open.
void ensure_message_bar_open(s32 event_number);
void battle_previous_click(GuiButton* button);
void battle_next_click(GuiButton* button);
void battle_creature_click(GuiButton* button);
void battle_creature_right_click(GuiButton* button);
void battle_friend_hover(GuiButton* button);
void battle_enemy_hover(GuiButton* button);
// Each frame in the game: the local dungeon's shown battles and their creature rows.
void battle_lists_update();

// ---- Tooltips and the text input field --------------------------------------------------------

// Sets up the tooltip of the button the pointer rests on; 1 when a tooltip became active.
u8 gui_button_tooltip(GuiButton* button);
// The tooltip of what lies at the subtile under the pointer; 1 when one was set up. The map
// tooltip record is cleared when none applies.
u8 gui_map_tooltip(s32 stl_x, s32 stl_y);
void gui_map_tooltip_clear();
// The tooltip's scrolling text starts again from its beginning.
void gui_tooltip_scroll_restart();
// Editing of a text input field: its start on the field's release, a frame's key (1 when the
// frame's key was taken), and its end without taking the text.
void gui_input_start(GuiButton* button);
u8 gui_input_key(GuiButton* button, s32 id);
void gui_input_end();

// ---- Special boxes' list menus (28 resurrect, 29 transfer) -----------------------------------

// One set for both lists; the list is the button's menu. Rows take their param (0..5), the
// scroll buttons param 1 (up) or 2 (down).
void special_box_row_draw(GuiButton* button);
void special_box_row_maintain(GuiButton* button);
void special_box_row_click(GuiButton* button);
void special_box_scroll_click(GuiButton* button);
void special_box_scroll_maintain(GuiButton* button);

// ---- Front end (menus 18-26, 36, 39) --------------------------------------------------------

void frontend_draw_background(GuiMenu* menu);
void frontend_sound_menu_create(GuiMenu* menu);

// ---- Input and powers -------------------------------------------------------------------------

// The pointer (units) lies within the side panel's mini-map circle at the local player's
// mini-map position (input_modes.cpp).
bool pointer_in_minimap(s32 x, s32 y);
// The target flags of the power cast in a work state: 0x01 may target creatures, 0x02 may
// target other players' creatures; 0 for a work state without a power (panel.cpp).
enum : u8 {
    POWER_TARGETS_CREATURES = 0x01,
    POWER_TARGETS_OTHERS = 0x02,
};
u8 work_state_power_target_flags(s32 work_state);
