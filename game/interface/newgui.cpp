// Least form until the GUI module lands: the record-held results (objective text,
// side-panel flag, the open event) are kept.
#include "game/interface/newgui.h"

#include <cstring>

#include "game/core/structs.h"

void add_information_event(s32 /*text_number*/, s32 /*x*/, s32 /*y*/) {}
void add_objective_event(s32 /*player*/, s32 /*stl_x*/, s32 /*stl_y*/) {}
void close_all_ingame_menus() {}
void set_ingame_menus_visible(u8 /*visible*/) {}
void close_event_message_if_shown(s32 player, s32 event_number) {
    if (player < 0 || player >= DUNGEONS_COUNT || event_number <= 0) return;
    Dungeon& dungeon = game.dungeons[player];
    if (dungeon.open_event == event_number) dungeon.open_event = 0;
}
void close_panel_tab_menus() {}
void select_panel_tab(s32 /*tab*/) {}
void close_possession_panels() {}
void open_side_panel() {}
void draw_dialog_box(s32 /*x*/, s32 /*y*/, s32 /*width*/, s32 /*height*/) {}
void gui_open_menu_id(s32 /*menu_number*/) {}
void gui_close_menu_id(s32 /*menu_number*/) {}
void gui_reset_all() {}
void restore_side_panel() {}
void gui_update_mouse_buttons() {}
void open_event_message(s32 /*player*/, s32 /*event_number*/) {}
int pointer_over_gui() {
    return 0;
}
void set_instance_list_page(s32 /*instance*/) {}

void set_objective_text(const char* text) {
    std::size_t size = sizeof(game.objective_text);
    std::strncpy(game.objective_text, text, size - 1);
    game.objective_text[size - 1] = '\0';
}

void set_side_panel_shown(u8 shown) {
    if (shown) {
        game.operation_flags |= GOF_SIDE_PANEL;
    } else {
        game.operation_flags &= ~GOF_SIDE_PANEL;
    }
}

void set_tutorial_flash_button(s32 /*button_id*/, s32 /*turns*/) {}
