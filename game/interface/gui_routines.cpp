// The routines of later modules that the menu tables and the GUI core call; each is a least
// form, its line saying until what lands.
#include "game/interface/gui_routines.h"

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/fabric/event.h"
#include "game/fabric/specials.h"
#include "game/interface/gui.h"

// Least form until the game menu's dialogs land.
void save_load_button_maintain(GuiButton* /*button*/) {}
// Least form until the game menu's dialogs land.
void quit_level_click(GuiButton* /*button*/) {}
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
void ensure_message_bar_open(s32 event_number) {
    const bool battle = event_number > 0 && event_number < EVENTS_COUNT && game.events[event_number].kind == EvK_BATTLE;
    const s32 bar = battle ? 34 : 16;
    if (!gui_menu_is_open(bar)) gui_open_menu_id(bar);
}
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
