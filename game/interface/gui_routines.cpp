// The routines of later modules that the menu tables and the GUI core call; each is a least
// form, its line saying until what lands.
#include "game/interface/gui_routines.h"

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/fabric/event.h"
#include "game/fabric/specials.h"
#include "game/interface/gui.h"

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
