// The routines of later modules that the menu tables and the GUI core call; each is a least
// form, its line saying until what lands.
#include "game/interface/gui_routines.h"

#include "game/core/setup.h"
#include "game/fabric/specials.h"
#include "game/interface/gui.h"

// Least form until the side panel's routines land.
void minimap_zoom_halve_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void minimap_zoom_double_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void map_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void assist_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void assist_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void panel_tab_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void panel_tab_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void event_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void event_button_right_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void event_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void room_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void room_button_right_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void room_button_hover(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void room_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void sell_room_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void room_info_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void power_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void power_button_right_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void power_confirm_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void power_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void power_info_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void possess_power_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void workshop_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void trap_button_right_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void trap_button_hover(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void trap_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void door_button_right_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void door_button_hover(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void door_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void sell_trap_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void workshop_info_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_job_pick_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_job_zoom_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_list_scroll_up_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_list_scroll_down_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_list_up_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_list_down_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_kind_pick_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_kind_zoom_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_kind_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_kind_job_pick_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_kind_job_zoom_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void creature_job_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void query_button_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void tendency_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void tendency_imprison_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void player_info_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void alliance_click(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void alliance_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's routines land.
void instance_button_maintain(GuiButton* /*button*/) {}
// Least form until the side panel's creature list lands.
void creature_kind_list_update() {}
// Least form until the game menu's dialogs land.
void save_load_button_maintain(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void quit_level_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void hold_audience_confirm_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void armageddon_confirm_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void load_slot_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void load_slot_maintain(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void save_slot_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void option1_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void option2_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void option3_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void option4_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void option5_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void options_view_maintain(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void sound_volume_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void music_volume_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void autopilot_choice_click(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void load_menu_create(GuiMenu* /*menu*/) {}
// Least form until the game menu's dialogs land.
void save_menu_create(GuiMenu* /*menu*/) {}
// Least form until the game menu's dialogs land.
void options_menu_create(GuiMenu* /*menu*/) {}
// Least form until the game menu's dialogs land.
void sound_menu_create(GuiMenu* /*menu*/) {}
// Least form until the message and battle bars land.
void message_bar_create(GuiMenu* /*menu*/) {}
// Least form until the message and battle bars land.
void message_zoom_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void message_zoom_maintain(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void message_close_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_previous_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_next_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_creature_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_creature_right_click(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_friend_hover(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_enemy_hover(GuiButton* /*button*/) {}
// Least form until the message and battle bars land.
void battle_lists_update() {}
// The special boxes' two lists (menus 28 and 29): the buttons' param is the row (0..5) or the
// scroll direction (1 up, 2 down); the list is the button's menu.
namespace {
s32 special_box_menu_of(const GuiButton* button) {
    return button->menu_slot < GUI_MENU_SLOTS ? gui_active_menus[button->menu_slot].number : 0;
}
void special_box_set_enabled(GuiButton* button, int enabled) {
    button->flags = u8(enabled ? (button->flags | GBF_ENABLED) : (button->flags & ~GBF_ENABLED));
}
} // namespace
void special_box_row_draw(GuiButton* button) {
    const s32 s = screen_pixel_scale();
    special_list_row_draw(special_box_menu_of(button), button->param & 0xFF, button->draw_x / s, button->draw_y / s,
                          button->width / s, button->height / s);
}
void special_box_row_maintain(GuiButton* button) {
    special_box_set_enabled(button, special_list_row_enabled(special_box_menu_of(button), button->param & 0xFF));
}
void special_box_row_click(GuiButton* button) {
    special_list_row_click(special_box_menu_of(button), button->param & 0xFF);
}
void special_box_scroll_click(GuiButton* button) {
    if (button->param == 1) special_list_up_click(special_box_menu_of(button));
    if (button->param == 2) special_list_down_click(special_box_menu_of(button));
}
void special_box_scroll_maintain(GuiButton* button) {
    const s32 menu = special_box_menu_of(button);
    special_box_set_enabled(button, button->param == 1 ? special_list_up_enabled(menu) : special_list_down_enabled(menu));
}
// Least form until the front end's menus land.
void frontend_draw_background(GuiMenu* /*menu*/) {}
// Least form until the front end's menus land.
void frontend_sound_menu_create(GuiMenu* /*menu*/) {}

// Least form until the game menu's dialogs land: the data their buttons show.
char save_slot_labels[GUI_SLOT_LABELS][GUI_SLOT_LABEL_SIZE] = {};
u8 options_menu_values[5] = {};
s32 sound_menu_volumes[2] = {};
u8 computer_assist_flags[4] = {1, 0, 0, 0};

// Least form until the tooltips land: no tooltip is set up.
u8 gui_button_tooltip(GuiButton* /*button*/) {
    return 0;
}
// Least form until the tooltips land.
u8 gui_map_tooltip(s32 /*stl_x*/, s32 /*stl_y*/) {
    return 0;
}
// Least form until the tooltips land.
void gui_map_tooltip_clear() {}
// Least form until the tooltips land.
void gui_tooltip_scroll_restart() {}
// Least form until the text input lands.
void gui_input_start(GuiButton* /*button*/) {}
// Least form until the text input lands: editing ends at once, the text unchanged.
u8 gui_input_key(GuiButton* /*button*/, s32 /*id*/) {
    gui_input_button = nullptr;
    return 0;
}
// Least form until the text input lands.
void gui_input_end() {
    gui_input_button = nullptr;
}

// Least form until the view modes' input lands: the pointer is never over the mini-map.
bool pointer_in_minimap(s32 /*x*/, s32 /*y*/) {
    return false;
}
// Least form until the powers' target flags land: no work state casts at creatures.
u8 work_state_power_target_flags(s32 /*work_state*/) {
    return 0;
}
