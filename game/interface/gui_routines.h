// The button and menu routines that the GUI's menu tables name and that the side panel, the
// option, load and save dialogs, the messages and battle bar, the special boxes' list menus
// and the front end provide; with the few services the GUI core asks of them each frame (the
// creature kind list, the battle lists, the tooltips, the text input field, the mini-map's
// circle). Each button routine takes the live button, each menu routine the open-menu slot.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiMenu;

// ---- Side panel (menu 1, the tabs 2, 3, 4, 5, 7 and 38, the possession pages 31, 32, 35) ----

void minimap_zoom_halve_click(GuiButton* button);
void minimap_zoom_double_click(GuiButton* button);
void map_button_click(GuiButton* button);
void assist_button_click(GuiButton* button);
void assist_button_maintain(GuiButton* button);
void panel_tab_click(GuiButton* button);
void panel_tab_maintain(GuiButton* button);
void event_button_click(GuiButton* button);
void event_button_right_click(GuiButton* button);
void event_button_maintain(GuiButton* button);

void room_button_click(GuiButton* button);
void room_button_right_click(GuiButton* button);
void room_button_hover(GuiButton* button);
void room_button_maintain(GuiButton* button);
void sell_room_click(GuiButton* button);
void room_info_maintain(GuiButton* button);

void power_button_click(GuiButton* button);
void power_button_right_click(GuiButton* button);
void power_confirm_click(GuiButton* button);
void power_button_maintain(GuiButton* button);
void power_info_maintain(GuiButton* button);
void possess_power_click(GuiButton* button);

void workshop_button_click(GuiButton* button);
void trap_button_right_click(GuiButton* button);
void trap_button_hover(GuiButton* button);
void trap_button_maintain(GuiButton* button);
void door_button_right_click(GuiButton* button);
void door_button_hover(GuiButton* button);
void door_button_maintain(GuiButton* button);
void sell_trap_click(GuiButton* button);
void workshop_info_maintain(GuiButton* button);

void creature_job_pick_click(GuiButton* button);
void creature_job_zoom_click(GuiButton* button);
void creature_list_scroll_up_click(GuiButton* button);
void creature_list_scroll_down_click(GuiButton* button);
void creature_list_up_maintain(GuiButton* button);
void creature_list_down_maintain(GuiButton* button);
void creature_kind_pick_click(GuiButton* button);
void creature_kind_zoom_click(GuiButton* button);
void creature_kind_button_maintain(GuiButton* button);
void creature_kind_job_pick_click(GuiButton* button);
void creature_kind_job_zoom_click(GuiButton* button);
void creature_job_button_maintain(GuiButton* button);

void query_button_click(GuiButton* button);
void tendency_click(GuiButton* button);
void tendency_imprison_maintain(GuiButton* button);
void player_info_maintain(GuiButton* button);
void alliance_click(GuiButton* button);
void alliance_button_maintain(GuiButton* button);

void instance_button_maintain(GuiButton* button);

// The per-frame refresh of the creature tab's kind list.
void creature_kind_list_update();

// ---- Game menu, options, load and save (menus 8, 10-14, 17, 30, 37) ------------------------

void save_load_button_maintain(GuiButton* button);
void quit_level_click(GuiButton* button);
void hold_audience_confirm_click(GuiButton* button);
void armageddon_confirm_click(GuiButton* button);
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
void message_close_click(GuiButton* button);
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
// mini-map position.
bool pointer_in_minimap(s32 x, s32 y);
// The target flags of the power cast in a work state: 0x01 may target creatures, 0x02 may
// target other players' creatures; 0 for a work state without a power.
u8 work_state_power_target_flags(s32 work_state);
