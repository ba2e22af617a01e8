// The GUI core: open-menu slots, live buttons, the menu stack, the mouse edges, dispatch to the
// button routines, sliders, the tooltip hover and the flashing tutorial button.
#include "game/interface/gui.h"

#include <algorithm>
#include <cstring>

#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/game_menu.h"
#include "game/interface/event_panel.h"
#include "game/interface/gui_draw.h"
#include "game/interface/tooltips.h"
#include "game/interface/gui_routines.h"
#include "game/interface/newgui.h"
#include "game/interface/sound.h"
#include "game/render/camera.h"
#include "library/dos/display.h"
#include "library/general/sprite.h"
#include "library/general/text.h"

// Turns static menu records into live menus and buttons, and turns mouse state into calls of their
// routines. gui_open_menu claims a slot, places the menu and has gui_create_button copy its
// buttons into one shared array, where they refer back to the menu by slot index.
// gui_update_mouse_buttons must run before gui_process_mouse, which uses up the click and release
// flags as it sends them to gui_button_press, gui_button_hold and gui_button_release. Closing is
// mostly just a state change: gui_draw_all steps the fades, frees the finished menus and draws the
// rest in stack order. gui_reset_all drops everything at once.
GuiMenu gui_active_menus[GUI_MENU_SLOTS];
// An entry is free when GBF_IN_USE is clear. Removing a menu zeroes only the flags, so the other
// fields stay stale until gui_create_button overwrites them; test the flag before reading anything
// else.
GuiButton gui_active_buttons[GUI_BUTTONS_COUNT];
// Menu numbers in drawing order, the last one on top. Opening a menu that is already open does not
// move it, because gui_open_menu returns before the push.
GuiMenuStack gui_menu_stack;

// Held is latched by a press and cleared once the button is seen up. Released and clicked describe
// a single update, and gui_process_mouse zeroes them when a button takes them.
u8 gui_left_held, gui_right_held;
u8 gui_left_released, gui_right_released;
u8 gui_left_clicked, gui_right_clicked;
s32 gui_left_click_x, gui_left_click_y;

u8 gui_pointer_over_menu;
GuiButton* gui_input_button;
// Counts the calls of gui_reset_all, so that code which has just run a routine can tell whether
// its button pointer still means the same button.
u32 gui_reset_count = 0;
u16 gui_hover_thing;
// Index into gui_active_buttons of the slider being dragged, -1 for none.
s8 gui_dragged_slider = -1;
s16 gui_tooltip_button = -1;
s16 gui_tooltip_hover_count;
s16 gui_tooltip_x, gui_tooltip_y;
// The point that menus placed with GUI_PLACE_AT_ANCHOR open around. Opening menu 1 sets it to the
// pointer, and gui_drag_menu shifts it along with the dragged menu.
s16 gui_panel_anchor_x = GUI_PLACE_AT_POINTER, gui_panel_anchor_y = GUI_PLACE_AT_POINTER;
s16 gui_drag_point_x = GUI_PLACE_AT_POINTER, gui_drag_point_y = GUI_PLACE_AT_POINTER;
s32 gui_last_left_click_id, gui_last_right_click_id;
GuiDispatchRecord gui_last_dispatch = {nullptr, 0, 0, -1, 0};

namespace {

// Marks an anchor or drag point that holds no position; gui_drag_menu tests for it before using
// either.
constexpr s16 gui_kUnset = -999;
constexpr s32 gui_kSampleTab = 60;
constexpr s32 gui_kSampleClick = 61;
constexpr s32 gui_kFlashSprite = 176;
constexpr s32 gui_kWorkStateQuery = 12;
// A repeat button held down counts its state from 0 to 6 in six calls of gui_button_hold, and runs
// its routine from the seventh call on.
constexpr s32 gui_kHoldFramesBeforeRepeat = 6;

// The local player's view window (units).
const Player* gui_local_player() {
    return player_get(my_player_number);
}

s32 gui_screen_units_width() {
    return screen_width;
}
s32 gui_screen_units_height() {
    return screen_height;
}

// Gives null for a number outside the table, and the table may itself hold null entries, so
// callers must test the result.
const GuiMenu* gui_record_of(s32 menu_number) {
    if (menu_number < 0 || menu_number >= GUI_MENU_LIST_COUNT) return nullptr;
    return gui_menu_list[menu_number];
}

// The record is written before the call because the routine may close the menu or reset the whole
// GUI, after which the button's fields mean nothing. The button must point into
// gui_active_buttons, since its index comes from pointer subtraction.
void gui_run(GuiButton* button, GuiButtonRoutine routine) {
    if (!routine) return;
    gui_last_dispatch.routine = routine;
    gui_last_dispatch.menu_number = gui_active_menus[button->menu_slot % GUI_MENU_SLOTS].number;
    gui_last_dispatch.button_id = button->id;
    gui_last_dispatch.button_index = s16(button - gui_active_buttons);
    ++gui_last_dispatch.count;
    routine(button);
}

// A press of this button with the left mouse button means something (a routine, its close
// flag, a menu to open, or a radio button).
bool gui_left_acts(const GuiButton* button) {
    // gui_process_mouse asks this before it uses up a left click. A cycle or edit button with no
    // routine, close flag or menu to open is therefore never pressed.
    return button->left || (button->flags & GBF_CLOSE) || button->menu_to_open || button->kind == GUI_BUTTON_RADIO;
}

void gui_click_sound(const GuiButton* button) {
    play_non3d_sample(button->id >= 1 && button->id <= 5 ? gui_kSampleTab : gui_kSampleClick);
}

// Closes the gap and keeps the order: removing 7 from {1, 7, 3} leaves {1, 3} and zeroes the freed
// place. A number that is not there changes nothing.
void gui_stack_remove(s32 menu_number) {
    GuiMenuStack& stack = gui_menu_stack;
    for (int i = 0; i < stack.count; ++i) {
        if (stack.numbers[i] != menu_number) continue;
        for (int j = i; j + 1 < stack.count; ++j) stack.numbers[j] = stack.numbers[j + 1];
        --stack.count;
        stack.numbers[stack.count] = 0;
        return;
    }
}

void gui_stack_push(s32 menu_number) {
    GuiMenuStack& stack = gui_menu_stack;
    if (stack.count >= GUI_MENU_STACK_SIZE) {
        report_error("newgui", __LINE__, "NO MORE ROOM FOR MENU STACK");
        return;
    }
    // Removing first keeps a number from standing in the stack twice: pushing 7 onto {1, 7, 3}
    // gives {1, 3, 7}.
    gui_stack_remove(menu_number);
    stack.numbers[stack.count++] = s8(menu_number);
}

// Accepts any slot number, so the -1 of gui_find_open_menu can be passed straight in. Menus that
// are fading in or out count as visible.
bool gui_slot_visible(s32 slot) {
    return slot >= 0 && slot < GUI_MENU_SLOTS && gui_active_menus[slot].state != GUI_MENU_CLOSED &&
           gui_active_menus[slot].visible;
}

// The two halves are truncated separately. Origin 100, outer 200 and inner 50 give 100 + 100 - 25
// = 175.
s32 gui_centred(s32 origin, s32 outer, s32 inner) {
    return origin + outer / 2 - inner / 2;
}

// The flash sprite of the tutorial's button, centred on the hit box.
void gui_draw_flash_on(const GuiButton* button) {
    if (!gui_sprite_table) return;
    const auto* sheet = reinterpret_cast<const ZkSprite*>(gui_sprite_table);
    const s32 count = s32((gui_sprite_table_end - gui_sprite_table) / s32(sizeof(ZkSprite)));
    // Eight frames, each shown for two game turns: turn 5 gives 5 >> 1 = 2, so sprite 178, and the
    // cycle starts again after 16 turns.
    const s32 index = gui_kFlashSprite + s32((game.GameTurn >> 1) & 7);
    if (index >= count) return;
    const s32 scale = screen_pixel_scale();
    // The size comes from the first frame, so the flash keeps one position even if the frames
    // differ in size.
    const s32 width = sheet[gui_kFlashSprite].width * scale;
    const s32 height = sheet[gui_kFlashSprite].height * scale;
    const s32 x = button->hit_x + button->width / 2 - width / 2;
    const s32 y = button->hit_y + button->height / 2 - height / 2;
    // Button positions are in screen units, which include the pixel scale; the sprite call takes
    // them with that scale divided out.
    ZtSpriteDraw(x / scale, y / scale, &sheet[index]);
}

// The flash ranges of the side panel's tab buttons 1..4: the tab flashes while a button of it
// is to flash and its menu is closed.
bool gui_flash_in_tab(s32 tab_id, s32 flash_id) {
    switch (tab_id) {
        case 1: return flash_id >= 68 && flash_id <= 71;
        case 2: return flash_id >= 6 && flash_id <= 20;
        case 3: return flash_id >= 21 && flash_id <= 36;
        case 4: return flash_id >= 53 && flash_id <= 61;
        default: return false;
    }
}

void gui_draw_flashing_button() {
    const s32 flash = game.gui_flash_button_id;
    if (flash == 0) return;
    // The flash is drawn only while menu 1 is visible, but the countdown below runs either way.
    const s32 panel = gui_find_open_menu(1);
    if (panel >= 0 && gui_active_menus[panel].visible) {
        for (GuiButton& b : gui_active_buttons) {
            if (!(b.flags & GBF_IN_USE) || !(b.flags & GBF_VISIBLE) || !b.draw) continue;
            if (b.id >= 1 && b.id <= 4 && gui_flash_in_tab(b.id, flash)) {
                // The low byte of a tab's param is the number of the menu it opens. Once that menu
                // is open the tab stops flashing and the button inside it matches the id test
                // below instead.
                if (!gui_menu_is_open(b.param & 0xFF)) gui_draw_flash_on(&b);
            } else if (b.id == flash) {
                gui_draw_flash_on(&b);
            }
        }
    }
    // -1 flashes with no time limit. Any other value drops by one per call, so it counts drawn
    // frames, not game turns: 3 gives three calls, and the third clears the button id.
    if (game.gui_flash_turns != -1) {
        if (--game.gui_flash_turns <= 0) {
            game.gui_flash_turns = 0;
            game.gui_flash_button_id = 0;
        }
    }
}

} // namespace

// ---- Queries ----------------------------------------------------------------------------------

s32 gui_pointer_x() {
    return ztDisplay.pointer_x * screen_pixel_scale();
}
s32 gui_pointer_y() {
    return get_mouse_y();
}

bool gui_menu_is_open(s32 menu_number) {
    return gui_find_open_menu(menu_number) >= 0;
}

// A closing menu still counts as open until its buttons are removed, which is how gui_open_menu
// can revive it in the middle of a fade. Numbers of 0 and below never match, as 0 is what a freed
// slot holds.
s32 gui_find_open_menu(s32 menu_number) {
    if (menu_number <= 0) return -1;
    for (int i = 0; i < GUI_MENU_SLOTS; ++i)
        if (gui_active_menus[i].state != GUI_MENU_CLOSED && gui_active_menus[i].number == menu_number) return i;
    return -1;
}

s32 gui_free_menu_slot() {
    for (int i = 0; i < GUI_MENU_SLOTS; ++i)
        if (gui_active_menus[i].state == GUI_MENU_CLOSED) return i;
    return -1;
}

// Takes the lowest free entry, so a menu's buttons need not lie next to each other. That is why
// the loops below scan the whole array and compare menu_slot.
s32 gui_free_button_slot() {
    for (int i = 0; i < GUI_BUTTONS_COUNT; ++i)
        if (!(gui_active_buttons[i].flags & GBF_IN_USE)) return i;
    return -1;
}

// With several modal menus open the one in the lowest slot wins, whatever the stack order.
s32 gui_find_modal_menu() {
    for (int i = 0; i < GUI_MENU_SLOTS; ++i)
        if (gui_active_menus[i].state != GUI_MENU_CLOSED && gui_active_menus[i].modal) return i;
    return -1;
}

// Only fully open menus count, so one that is fading does not catch the pointer. Overlaps go to
// the highest slot, not to the top of the stack. The right and bottom edges are outside: x 10 with
// width 20 covers 10 to 29.
s32 gui_menu_under_pointer(s32 x, s32 y) {
    for (int i = GUI_MENU_SLOTS - 1; i >= 0; --i) {
        const GuiMenu& m = gui_active_menus[i];
        if (m.state != GUI_MENU_OPEN || !m.visible) continue;
        if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) return i;
    }
    return -1;
}

// The menus that belong to the side panel. gui_open_menu opens them hidden while GOF_SIDE_PANEL is
// clear, and the others visible.
bool gui_menu_is_panel(s32 menu_number) {
    switch (menu_number) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 16:
        case 27:
        case 31:
        case 32:
        case 34:
        case 35:
        case 38: return true;
        default: return false;
    }
}

bool gui_pointer_over_button(const GuiButton* button, s32 x, s32 y) {
    return (button->flags & GBF_VISIBLE) && x >= button->hit_x && x < button->hit_x + button->width &&
           y >= button->hit_y && y < button->hit_y + button->height;
}

bool gui_input_active() {
    return gui_input_button != nullptr;
}

// ---- Menus and their buttons ----------------------------------------------------------------

void gui_call_maintain(GuiButton* button) {
    if (button->maintain) button->maintain(button);
}

// Visibility is separate from state: a hidden menu keeps its slot, buttons and stack place.
// gui_process_mouse skips the maintain routines of hidden menus, so they run here to bring the
// buttons up to date.
void gui_show_menu(s32 menu_number) {
    const s32 slot = gui_find_open_menu(menu_number);
    if (slot < 0) return;
    gui_active_menus[slot].visible = 1;
    for (GuiButton& b : gui_active_buttons)
        if ((b.flags & GBF_IN_USE) && b.menu_slot == slot) gui_call_maintain(&b);
}

void gui_hide_menu(s32 menu_number) {
    const s32 slot = gui_find_open_menu(menu_number);
    if (slot >= 0) gui_active_menus[slot].visible = 0;
}

// Copies from the data bytes to the buttons; gui_store_radio_group copies the other way. A button
// without data keeps its state.
void gui_refresh_radio_buttons(s32 slot) {
    for (GuiButton& b : gui_active_buttons) {
        if (!(b.flags & GBF_IN_USE) || b.menu_slot != slot || b.kind != GUI_BUTTON_RADIO) continue;
        if (const u8* data = gui_button_data_byte(&b)) b.left_state = *data != 0;
    }
}

void gui_store_radio_group(s32 slot) {
    for (GuiButton& b : gui_active_buttons) {
        if (!(b.flags & GBF_IN_USE) || b.menu_slot != slot || b.kind != GUI_BUTTON_RADIO) continue;
        if (u8* data = gui_button_data_byte(&b)) *data = b.left_state != 0;
    }
}

// Clears the button states but not the data bytes; those follow when gui_store_radio_group runs,
// so call it afterwards.
void gui_clear_radio_group(s32 slot) {
    for (GuiButton& b : gui_active_buttons)
        if ((b.flags & GBF_IN_USE) && b.menu_slot == slot && b.kind == GUI_BUTTON_RADIO) b.left_state = 0;
}

// Turns the stored value into a knob position on a scale of 256. With maximum 9, value 5 gives 5 *
// 256 / 10 = 128. Values outside 0 to maximum are clamped for the knob, while the data itself is
// left alone.
void gui_init_sliders(s32 slot) {
    for (GuiButton& b : gui_active_buttons) {
        if (!(b.flags & GBF_IN_USE) || b.menu_slot != slot || b.kind != GUI_BUTTON_SLIDER) continue;
        const s32* data = gui_button_data_s32(&b);
        if (!data) continue;
        const s32 maximum = std::max<s32>(b.maximum, 0);
        const s32 value = std::clamp<s32>(*data, 0, maximum);
        b.knob = u16(value * 256 / (maximum + 1));
    }
}

// The reverse of gui_init_sliders. With maximum 9, knob 128 stores 10 * 128 >> 8 = 5, and knob 255
// stores 2550 >> 8 = 9, so the far end reaches the maximum.
void gui_slider_store(GuiButton* button) {
    if (s32* data = gui_button_data_s32(button))
        *data = (std::max<s32>(button->maximum, 0) + 1) * button->knob >> 8;
}

// Returns the index of the new button, or 255 when no entry is free. The slot must already hold
// the placed menu, because the button's position is worked out from it.
u8 gui_create_button(s32 slot, const GuiButtonInit* init) {
    const s32 index = gui_free_button_slot();
    if (index < 0) return 255;
    const GuiMenu& menu = gui_active_menus[slot];
    GuiButton& b = gui_active_buttons[index];
    // Wipes what the entry's last user left behind, since removal cleared only its flags.
    b = GuiButton{};
    b.flags = u8(GBF_IN_USE | (init->close ? GBF_CLOSE : 0) | GBF_VISIBLE | GBF_ENABLED | (init->extra ? GBF_EXTRA : 0));
    b.menu_slot = u8(slot);
    b.id = init->id;
    b.kind = init->kind;
    b.left = init->left;
    b.right = init->right;
    b.hover = init->hover;
    b.draw = init->draw;
    b.maintain = init->maintain;
    b.param = init->param;
    b.width = init->width;
    b.height = init->height;
    b.sprite = init->sprite;
    b.tooltip = init->tooltip;
    b.maximum = init->maximum;
    b.menu_to_open = init->menu_to_open;
    b.data = init->data;
    // If either the drawing or the hit position asks for centring, both are centred on this axis
    // and share one coordinate; the other one's offset is ignored.
    if (init->draw_x == GUI_PLACE_CENTRED || init->hit_x == GUI_PLACE_CENTRED) {
        b.draw_x = b.hit_x = s16(gui_centred(menu.x, menu.width, init->width));
    } else {
        // The record's offsets are relative to the menu, the live ones are screen positions. A
        // menu that moves must therefore move its buttons too, as gui_drag_menu does.
        b.draw_x = s16(init->draw_x + menu.x);
        b.hit_x = s16(init->hit_x + menu.x);
    }
    if (init->draw_y == GUI_PLACE_CENTRED || init->hit_y == GUI_PLACE_CENTRED) {
        b.draw_y = b.hit_y = s16(gui_centred(menu.y, menu.height, init->height));
    } else {
        b.draw_y = s16(init->draw_y + menu.y);
        b.hit_y = s16(init->hit_y + menu.y);
    }
    const u8* data = gui_button_data_byte(&b);
    // Only a byte of exactly 1 starts a radio button as chosen. With any other value it starts
    // clear, and gui_open_menu then stores 0 in that byte.
    b.left_state = b.kind == GUI_BUTTON_RADIO && data && *data == 1;
    b.right_state = 0;
    return u8(index);
}

// ---- Opening and closing ---------------------------------------------------------------------

u8 gui_open_menu(const GuiMenu* record) {
    // Returns the slot, or 255 on failure. Null is allowed and fails quietly.
    if (!record) return 255;
    const s32 open = gui_find_open_menu(record->number);
    if (open >= 0) {
        GuiMenu& m = gui_active_menus[open];
        // The menu is already open or still closing: its fade-in starts again while its place,
        // buttons and stack position stay. The create routine does not run a second time.
        m.state = GUI_MENU_OPENING;
        m.fade = record->fade;
        m.visible = (game.operation_flags & GOF_SIDE_PANEL) || !gui_menu_is_panel(record->number);
        return u8(open);
    }
    gui_stack_push(record->number);
    const s32 slot = gui_free_menu_slot();
    if (slot < 0) {
        // The stack holds exactly the menus that have a slot.
        gui_stack_remove(record->number);
        report_error("newgui", __LINE__, "Too many menus open");
        return 255;
    }
    GuiMenu& m = gui_active_menus[slot];
    m = GuiMenu{};
    m.state = GUI_MENU_OPENING;
    m.record = record;
    m.slot = u8(slot);
    m.number = record->number;
    const s32 px = gui_pointer_x(), py = gui_pointer_y();
    // Must come before the placing below, which may read the anchor.
    if (record->number == 1) {
        gui_panel_anchor_x = s16(px);
        gui_panel_anchor_y = s16(py);
    }
    const Player* local = gui_local_player();
    const s32 units_width = gui_screen_units_width();
    // For a centred menu of width 200 in a view 640 wide that starts at 0, x is 320 - 100 + 0 =
    // 220.
    s32 x;
    if (record->x == GUI_PLACE_AT_POINTER)
        x = px - record->width / 2;
    else if (record->x == GUI_PLACE_CENTRED)
        x = local->view_width / 2 - record->width / 2 + local->view_x;
    else if (record->x == GUI_PLACE_AT_ANCHOR)
        x = std::clamp<s32>(gui_panel_anchor_x - record->width / 2, 140, std::max<s32>(140, ztDisplay.screen_width));
    else
        x = record->x;
    // A centred menu sits 10 units above the middle: view height 480 and menu height 200 give 240
    // - 100 - 10 = 130.
    s32 y;
    if (record->y == GUI_PLACE_AT_POINTER)
        y = py - record->height / 2;
    else if (record->y == GUI_PLACE_CENTRED)
        y = local->view_height / 2 - record->height / 2 - 10;
    else if (record->x == GUI_PLACE_AT_ANCHOR)
        y = std::clamp<s32>(gui_panel_anchor_y - record->height / 2, 0,
                            std::max<s32>(0, gui_screen_units_height() / screen_pixel_scale()));
    else
        y = record->y;
    // A centred menu may not start left of the view window; the others may go as far as the screen
    // edge.
    const s32 low = record->x == GUI_PLACE_CENTRED ? local->view_x : 0;
    // Keeps the right edge on the screen: at 640 units, a menu 140 wide asked for at 600 lands at
    // 500. The inner max stops the upper bound falling below the lower one when the menu is wider
    // than the screen, which std::clamp does not allow.
    x = std::clamp<s32>(x, low, std::max<s32>(low, units_width - record->width));
    if ((record->number == 34 || record->number == 16 || record->number == 27) && gui_screen_units_height() == 480)
        y += 80;
    m.x = s16(x);
    m.y = s16(y);
    // This is only reported; the menu still opens with the fade it was given.
    if (record->fade < 1) report_error("newgui", __LINE__, "Oi! There is a fade time less than 1. Idiot.");
    m.fade = record->fade;
    m.buttons = record->buttons;
    m.width = record->width;
    m.height = record->height;
    m.draw = record->draw;
    m.create = record->create;
    m.modal = record->modal;
    m.panel_tab = record->panel_tab;
    m.visible = (game.operation_flags & GOF_SIDE_PANEL) || !gui_menu_is_panel(record->number);
    // Runs once the menu is placed but before it has buttons. A change the routine makes to the
    // position or size carries over to the buttons created next, whereas the list of buttons is
    // taken from the record.
    if (m.create) m.create(&m);
    for (const GuiButtonInit* init = record->buttons; init && init->kind != GUI_BUTTON_END; ++init) {
        if (gui_create_button(slot, init) == 255) {
            report_error("newgui", __LINE__, "Cannot Allocate button");
            return 255;
        }
    }
    // Needs the whole group to exist. It writes the starting states back, so that the data bytes
    // hold plain 0 or 1.
    gui_store_radio_group(slot);
    gui_init_sliders(slot);
    for (GuiButton& b : gui_active_buttons)
        if ((b.flags & GBF_IN_USE) && b.menu_slot == slot) gui_call_maintain(&b);
    return u8(slot);
}

// The last panel tab is remembered only when the menu really opened and its record is marked as a
// tab. Opening by record through gui_open_menu leaves that memory alone.
u8 gui_open_menu_id(s32 menu_number) {
    const GuiMenu* record = gui_record_of(menu_number);
    if (!record) return 255;
    const u8 slot = gui_open_menu(record);
    if (slot != 255 && record->panel_tab) game.gui_last_panel_tab = u8(menu_number);
    return slot;
}

void gui_menu_remove_buttons(s32 slot) {
    if (slot < 0 || slot >= GUI_MENU_SLOTS) return;
    GuiMenu& m = gui_active_menus[slot];
    // Kept because the menu's number is zeroed before the stack entry is removed.
    const s32 number = m.number;
    for (int i = 0; i < GUI_BUTTONS_COUNT; ++i) {
        GuiButton& b = gui_active_buttons[i];
        if (!(b.flags & GBF_IN_USE) || b.menu_slot != slot) continue;
        // Typing, dragging and the tooltip refer to a button by pointer or index. Left in place,
        // they would pass to whichever button takes this entry next.
        if (gui_input_button == &b) gui_input_button = nullptr;
        if (gui_dragged_slider == i) gui_dragged_slider = -1;
        if (gui_tooltip_button == i) {
            gui_tooltip_button = -1;
            gui_tooltip_hover_count = 0;
        }
        b.flags = 0;
    }
    m.state = GUI_MENU_CLOSED;
    m.number = 0;
    gui_stack_remove(number);
}

// Returns 1 on the step that finishes opening, -1 when a closing menu is ready to be removed, and
// 0 otherwise. The caller must do the removal.
s32 gui_menu_fade_step(s32 slot) {
    if (slot < 0 || slot >= GUI_MENU_SLOTS) return 0;
    GuiMenu& m = gui_active_menus[slot];
    switch (m.state) {
        case GUI_MENU_OPENING:
            // A fade of 0 is raised to 1 first, so such a menu opens on its second step and the
            // decrement never starts from 0.
            if (m.fade == 0) {
                m.fade = 1;
                return 0;
            }
            // Fade 3 steps to 2 and 1, then reaches 0: the counter is reloaded with 3 for the
            // later closing and the menu becomes open.
            if (--m.fade == 0) {
                const s16 fade = m.record ? m.record->fade : 1;
                m.fade = fade != 0 ? fade : 1;
                m.state = GUI_MENU_OPEN;
                return 1;
            }
            return 0;
        case GUI_MENU_CLOSING:
            // Closing from 3 gives 0 at 2 and at 1, then -1 at 0. A fade of 1 is finished on the
            // first step.
            if (m.fade == 0) return -1;
            --m.fade;
            return m.fade > 0 ? 0 : -1;
        default: return 0;
    }
}

void gui_close_menu_id(s32 menu_number) {
    // Comes before the lookup, so the settings are saved even when the dialog is not open.
    if (menu_number == 13 || menu_number == 14) settings_save();
    const s32 slot = gui_find_open_menu(menu_number);
    if (slot < 0) return;
    if (menu_number == 11 || menu_number == 12) game_menu_dialog_closed(menu_number);
    // Typing must end while its button still exists.
    if (gui_input_button && gui_input_button->menu_slot == slot) gui_input_end();
    gui_active_menus[slot].state = GUI_MENU_CLOSING;
    // Takes the first fade step at once, so a menu with fade 1 is gone on return. Longer fades
    // finish in gui_draw_all.
    if (gui_menu_fade_step(slot) == -1) gui_menu_remove_buttons(slot);
}

// Only marks the menus; they stay findable until gui_draw_all has stepped their fades to the end.
void gui_close_all_menus() {
    for (GuiMenu& m : gui_active_menus)
        if (m.state != GUI_MENU_CLOSED) m.state = GUI_MENU_CLOSING;
}

// ---- Button actions --------------------------------------------------------------------------

void gui_button_press(GuiButton* button, s32 mouse_button) {
    if (!(button->flags & GBF_ENABLED)) return;
    if (mouse_button != 0 && button->kind == GUI_BUTTON_RADIO) return;
    u8& state = mouse_button == 0 ? button->left_state : button->right_state;
    const GuiButtonRoutine routine = mouse_button == 0 ? button->left : button->right;
    // For most kinds a press only marks the button, and the routine waits for the release. A radio
    // button acts right here.
    switch (button->kind) {
        case GUI_BUTTON_NORMAL:
        case GUI_BUTTON_CYCLE:
        case GUI_BUTTON_EDIT:
        case GUI_BUTTON_HOLD: state = 1; break;
        case GUI_BUTTON_RADIO: {
            u8* data = gui_button_data_byte(button);
            // Pressing the button already chosen plays no sound and changes no data, but its
            // routine still runs.
            if (!button->left_state && data) {
                gui_click_sound(button);
                // All radio buttons of one menu form a single group. The states are cleared, this
                // one is set, and then the whole group is stored, so the other data bytes become
                // 0.
                gui_clear_radio_group(button->menu_slot);
                *data = 1;
                button->left_state = 1;
                gui_store_radio_group(button->menu_slot);
            }
            gui_run(button, routine);
            break;
        }
        default: break;
    }
}

void gui_button_hold(GuiButton* button, s32 mouse_button) {
    if (!(button->flags & GBF_ENABLED)) return;
    if (mouse_button != 0 && button->kind == GUI_BUTTON_RADIO) return;
    u8& state = mouse_button == 0 ? button->left_state : button->right_state;
    const GuiButtonRoutine routine = mouse_button == 0 ? button->left : button->right;
    switch (button->kind) {
        case GUI_BUTTON_REPEAT:
            // The state doubles as a frame counter. Without a routine it just keeps counting.
            if (state < gui_kHoldFramesBeforeRepeat || !routine)
                ++state;
            else
                gui_run(button, routine);
            break;
        case GUI_BUTTON_HOLD: gui_run(button, routine); break;
        default: break;
    }
}

void gui_button_release(GuiButton* button, s32 mouse_button) {
    if (!(button->flags & GBF_ENABLED)) return;
    if (mouse_button != 0 && button->kind == GUI_BUTTON_RADIO) return;
    u8& state = mouse_button == 0 ? button->left_state : button->right_state;
    const GuiButtonRoutine routine = mouse_button == 0 ? button->left : button->right;
    switch (button->kind) {
        case GUI_BUTTON_CYCLE:
            // Steps through 0 to maximum and wraps: with maximum 2 the byte goes 0, 1, 2, 0. This
            // comes before the routine runs, so the routine sees the new value.
            if (u8* data = gui_button_data_byte(button)) {
                *data = u8(*data + 1);
                if (*data > button->maximum) *data = 0;
            }
            [[fallthrough]];
        case GUI_BUTTON_NORMAL:
        case GUI_BUTTON_REPEAT:
            // A repeat button's state is set by holding, so a short click runs its routine once,
            // here.
            if (state && routine) {
                gui_click_sound(button);
                // Taken before the call, as the routine may reach gui_reset_all.
                const u32 resets = gui_reset_count;
                gui_run(button, routine);
                // The routine rebuilt the GUI (a load): the live button is another's now.
                if (gui_reset_count != resets) return;
            }
            state = 0;
            break;
        case GUI_BUTTON_EDIT:
            gui_input_button = button;
            gui_input_start(button);
            break;
        default: break;
    }
    // A release of the right button ends here; it neither opens nor closes menus.
    if (mouse_button != 0) return;
    if (button->menu_to_open) gui_open_menu(button->menu_to_open);
    // An edit button has just started its text input, so its close flag is not acted on yet. The
    // click sound is for buttons with no left routine.
    if ((button->flags & GBF_CLOSE) && button->kind != GUI_BUTTON_EDIT) {
        if (!button->left) play_non3d_sample(gui_kSampleClick);
        const s32 slot = button->menu_slot;
        if (slot < GUI_MENU_SLOTS && gui_active_menus[slot].state != GUI_MENU_CLOSED)
            gui_active_menus[slot].state = GUI_MENU_CLOSING;
    }
}

void gui_drag_menu(GuiButton* button) {
    const s32 px = gui_pointer_x(), py = gui_pointer_y();
    // The first call of a drag only notes the pointer; movement starts with the second.
    // gui_process_mouse unsets the point whenever the left button is not held, so a new drag does
    // not jump.
    if (gui_drag_point_x != gui_kUnset) {
        GuiMenu& m = gui_active_menus[button->menu_slot % GUI_MENU_SLOTS];
        const s32 x = std::clamp<s32>(m.x + (px - gui_drag_point_x), 0,
                                      std::max<s32>(0, gui_screen_units_width() - m.width));
        const s32 y = std::clamp<s32>(m.y + (py - gui_drag_point_y), 0,
                                      std::max<s32>(0, gui_screen_units_height() - m.height));
        // Taken after clamping, so the buttons move exactly as far as the menu. A menu at 50 asked
        // to go to -10 stops at 0, and everything shifts by -50.
        const s32 dx = x - m.x, dy = y - m.y;
        m.x = s16(x);
        m.y = s16(y);
        for (GuiButton& b : gui_active_buttons) {
            if (!(b.flags & GBF_IN_USE) || b.menu_slot != button->menu_slot) continue;
            b.draw_x = s16(b.draw_x + dx);
            b.hit_x = s16(b.hit_x + dx);
            b.draw_y = s16(b.draw_y + dy);
            b.hit_y = s16(b.hit_y + dy);
        }
        if (gui_panel_anchor_x != gui_kUnset) {
            gui_panel_anchor_x = s16(gui_panel_anchor_x + dx);
            gui_panel_anchor_y = s16(gui_panel_anchor_y + dy);
        }
        if (gui_tooltip_button >= 0) {
            gui_tooltip_x = s16(gui_tooltip_x + dx);
            gui_tooltip_y = s16(gui_tooltip_y + dy);
        }
    }
    // Updated even if an edge stopped the menu, so moving the pointer back moves the menu at once.
    gui_drag_point_x = s16(px);
    gui_drag_point_y = s16(py);
}

// ---- Per frame -------------------------------------------------------------------------------

void gui_update_mouse_buttons() {
    const s32 scale = screen_pixel_scale();
    gui_left_released = 0;
    // Press and release are tested in turn within one call. A click shorter than a frame, with the
    // press flag set but the button already up, gives clicked and released together, and
    // gui_process_mouse can handle both in one pass.
    if (ztDisplay.left_pressed) gui_left_held = 1;
    if (gui_left_held && !ztDisplay.left_down) {
        gui_left_held = 0;
        gui_left_released = 1;
    }
    gui_left_clicked = ztDisplay.left_pressed;
    gui_left_click_x = ztDisplay.press_x * scale;
    gui_left_click_y = ztDisplay.press_y * scale;
    gui_right_released = 0;
    if (ztDisplay.right_pressed) gui_right_held = 1;
    if (gui_right_held && !ztDisplay.right_down) {
        gui_right_held = 0;
        gui_right_released = 1;
    }
    gui_right_clicked = ztDisplay.right_pressed;
    // Cleared once read; otherwise the same press would count again at the next update.
    ztDisplay.left_pressed = 0;
    ztDisplay.right_pressed = 0;
}

u8 gui_process_mouse(u8 in_game) {
    u8 result = 0;
    bool tooltip_set = false;
    creature_kind_list_update();
    gui_room_kind_hovered = 255;
    gui_door_kind_hovered = 255;
    gui_trap_kind_hovered = 255;
    gui_creature_kind_hovered = 255;
    gui_hover_thing = 0;
    if (in_game) battle_lists_update();
    if (!gui_left_held) {
        // Ends a menu drag and lets go of hold buttons. A hold button stays hovered while its
        // state is set, so without this it would keep the pointer after the release.
        gui_drag_point_x = gui_drag_point_y = gui_kUnset;
        for (GuiButton& b : gui_active_buttons)
            if ((b.flags & GBF_IN_USE) && b.kind == GUI_BUTTON_HOLD) b.left_state = 0;
    }
    const s32 px = gui_pointer_x(), py = gui_pointer_y();
    gui_pointer_over_menu = gui_menu_under_pointer(px, py) != -1;
    // While a modal menu is open, only its own buttons can be hovered.
    const s32 modal = gui_find_modal_menu();
    s32 hovered = -1;
    const Player* local = gui_local_player();
    const bool over_minimap = pointer_in_minimap(px, py);
    for (int i = 0; i < GUI_BUTTONS_COUNT; ++i) {
        GuiButton& b = gui_active_buttons[i];
        if (!(b.flags & GBF_IN_USE) || !gui_slot_visible(b.menu_slot)) continue;
        gui_call_maintain(&b);
        if (!(b.flags & GBF_IN_USE)) continue; // its maintain routine closed the menu
        if ((b.param & GUI_PARAM_NO_POINTER) || over_minimap) continue;
        const bool over = gui_pointer_over_button(&b, px, py) && !gui_input_button;
        // A hold button being dragged keeps the input even if the pointer outruns it. The break
        // below stops later buttons from taking over.
        const bool holding = b.kind == GUI_BUTTON_HOLD && b.left_state;
        if ((over || holding) && (modal == -1 || b.menu_slot == modal)) {
            gui_pointer_over_menu = 1;
            b.flags |= GBF_HOVERED;
            // Later entries overwrite earlier ones, so where buttons overlap the highest index
            // wins.
            hovered = i;
            if (b.hover) b.hover(&b);
            if (b.kind == GUI_BUTTON_HOLD) break;
            if (b.kind != GUI_BUTTON_SLIDER) gui_dragged_slider = -1;
        } else {
            b.flags &= ~GBF_HOVERED;
        }
        if (b.kind == GUI_BUTTON_SLIDER) {
            // The track starts 32 units from the left and is width - 64 long. With width 164 and
            // knob 128 the knob stands at draw_x + 32 + 50.
            const s32 k = b.draw_x + 32 + ((b.width - 64) * s32(b.knob) >> 8);
            if (k - 10 < px && px <= k + 12 && b.hit_y < py && py <= b.hit_y + b.height && gui_left_clicked) {
                // The click is used up here, so it does not also count as a press of the button
                // further down.
                gui_left_clicked = 0;
                gui_dragged_slider = s8(i);
                play_non3d_sample_once(gui_kSampleClick);
            }
        }
    }
    // A later maintain or hover routine may have closed the hovered button's menu.
    if (hovered != -1 && !(gui_active_buttons[hovered].flags & GBF_IN_USE)) hovered = -1;
    if (gui_input_button) {
        gui_pointer_over_menu = 1;
        if (gui_input_key(gui_input_button, gui_input_button->id) == 1) result = 1;
    }
    // Runs before the drag below, so no value is stored after the release, and the release reaches
    // no other button.
    if (gui_dragged_slider >= 0 && gui_left_released) {
        gui_left_released = 0;
        gui_active_buttons[gui_dragged_slider].left_state = 0;
        gui_dragged_slider = -1;
        play_non3d_sample_once(gui_kSampleClick);
    }
    // The tooltip of the button the pointer rests on.
    if (hovered == -1 || gui_active_menus[gui_active_buttons[hovered].menu_slot].state != GUI_MENU_OPEN ||
        gui_active_buttons[hovered].param < 0) {
        gui_tooltip_hover_count = 0;
        gui_tooltip_button = -1;
    } else if (hovered == gui_tooltip_button) {
        GuiButton& b = gui_active_buttons[hovered];
        gui_pointer_over_menu = 1;
        // The count rises once per frame on the same button, so the tooltip needs eleven counts
        // before it shows. In the query work state it shows without that wait.
        if (gui_tooltip_hover_count > 10 || local->work_state == gui_kWorkStateQuery) {
            if (b.draw != gui_draw_title_box && gui_button_tooltip(&b)) tooltip_set = true;
        } else {
            ++gui_tooltip_hover_count;
        }
    } else {
        gui_tooltip_button = s16(hovered);
        gui_tooltip_hover_count = 0;
        gui_tooltip_x = s16(px);
        gui_tooltip_y = s16(py + 86);
    }
    if (gui_dragged_slider >= 0) {
        GuiButton& b = gui_active_buttons[gui_dragged_slider];
        b.left_state = 1;
        // The last 32 units at each end pin the knob to 0 or 255. In between, hit_x 100, width 164
        // and pointer 150 give (18 << 8) / 100 = 46.
        if (px <= b.hit_x + 32)
            b.knob = 0;
        else if (px >= b.hit_x + b.width - 32)
            b.knob = 255;
        else
            b.knob = u16(std::clamp<s32>(((px - (b.hit_x + 32)) << 8) / std::max<s32>(b.width - 64, 1), 0, 255));
        // The value is stored before the routine runs, and both happen on every frame of the drag,
        // so changes take effect as the knob moves.
        gui_slider_store(&b);
        gui_run(&b, b.left);
        return 1;
    }
    if (hovered != -1) {
        GuiButton& b = gui_active_buttons[hovered];
        if (gui_left_held) {
            // The mouse input counts as taken even when the button has nothing to do with it, so
            // the caller is told 1.
            result = 1;
            if (gui_left_acts(&b)) gui_button_hold(&b, 0);
        } else if (gui_right_held) {
            result = 1;
            if (b.right) gui_button_hold(&b, 1);
        }
        if (gui_left_clicked) {
            result = 1;
            // A click on the flashing button, with either mouse button, ends the flashing.
            if (game.gui_flash_button_id == b.id) game.gui_flash_button_id = 0;
            if (gui_left_acts(&b)) {
                gui_last_left_click_id = b.id;
                gui_left_clicked = 0;
                gui_button_press(&b, 0);
            }
        } else if (gui_right_clicked) {
            result = 1;
            if (game.gui_flash_button_id == b.id) game.gui_flash_button_id = 0;
            if (b.right) {
                gui_last_right_click_id = b.id;
                gui_right_clicked = 0;
                gui_button_press(&b, 1);
            }
        }
        // Its press or hold routine may have closed its menu.
        if (!(b.flags & GBF_IN_USE)) hovered = -1;
    }
    // Clears the press of every button the pointer is no longer on, so sliding off before the
    // release cancels the click. Radio buttons are left out because their state is the choice
    // itself, and so is the button being typed into.
    for (int i = 0; i < GUI_BUTTONS_COUNT; ++i) {
        GuiButton& b = gui_active_buttons[i];
        if (i == hovered || !(b.flags & GBF_IN_USE) || b.kind == GUI_BUTTON_RADIO || &b == gui_input_button) continue;
        b.left_state = b.right_state = 0;
        b.flags &= ~GBF_HOVERED;
    }
    if (hovered != -1) {
        GuiButton& b = gui_active_buttons[hovered];
        // The routine runs only if the button was pressed and the pointer is still on it.
        if (b.left_state && gui_left_released) {
            result = 1;
            if (gui_left_acts(&b)) {
                gui_left_released = 0;
                gui_button_release(&b, 0);
            }
        } else if (b.right_state && gui_right_released) {
            result = 1;
            if (b.right) {
                gui_right_released = 0;
                gui_button_release(&b, 1);
            }
        }
    }
    if (in_game && gui_tooltip_hover_count == 0 && !gui_pointer_over_menu) {
        u16 position[2] = {0, 0};
        bool set = false, hit = false;
        // Cameras are numbered from 1, so the range test must come before the index current_camera
        // - 1.
        if (local->current_camera >= 1 && local->current_camera <= CAMERA_SLOTS && local->view_kind != 1 &&
            camera_screen_to_map(&local->cameras[local->current_camera - 1], px, py, position)) {
            // Map positions have 256 units to a subtile: 1300 >> 8 is subtile 5.
            const s32 stl_x = position[0] >> 8, stl_y = position[1] >> 8;
            if (subtile_revealed_to(stl_x, stl_y, my_player_number)) {
                hit = true;
                set = gui_map_tooltip(stl_x, stl_y) != 0;
            }
        }
        // A target being counted keeps its count; gui_map_tooltip clears it when none applies.
        if (set)
            tooltip_set = true;
        else if (!hit)
            gui_map_tooltip_clear();
    }
    if (!tooltip_set) gui_tooltip_scroll_restart();
    return result;
}

void gui_draw_menu_buttons(s32 slot) {
    const auto pressed = [](const GuiButton& b) { return b.left_state || b.right_state; };
    const auto drawn = [slot](const GuiButton& b) {
        return (b.flags & GBF_IN_USE) && (b.flags & GBF_VISIBLE) && b.draw && b.menu_slot == slot;
    };
    // Pressed buttons come in the second pass, so they lie over their neighbours. Sliders and
    // buttons drawn by gui_draw_button_sprite stay in the first pass, pressed or not; the two
    // conditions are exact opposites.
    for (GuiButton& b : gui_active_buttons) {
        if (!drawn(b)) continue;
        if (!pressed(b) || b.kind == GUI_BUTTON_SLIDER || b.draw == gui_draw_button_sprite) b.draw(&b);
    }
    for (GuiButton& b : gui_active_buttons) {
        if (!drawn(b)) continue;
        if (pressed(b) && b.kind != GUI_BUTTON_SLIDER && b.draw != gui_draw_button_sprite) b.draw(&b);
    }
}

void gui_draw_all() {
    const u16 flags = ztDisplay.draw_flags;
    if (font_table) ztFontPtr = reinterpret_cast<ZkSprite*>(font_table);
    const s32 scale = screen_pixel_scale();
    ZtTextSetWindow(0, 0, gui_screen_units_width() / scale, gui_screen_units_height() / scale);
    // Fades advance once per call, so their length is counted in drawn frames. Finished menus are
    // removed before anything is drawn.
    for (int slot = 0; slot < GUI_MENU_SLOTS; ++slot)
        if (gui_menu_fade_step(slot) == -1) gui_menu_remove_buttons(slot);
    // The stack may shrink while a draw routine runs; walk a copy.
    const GuiMenuStack stack = gui_menu_stack;
    for (int i = 0; i < stack.count; ++i) {
        const s32 slot = gui_find_open_menu(stack.numbers[i]);
        // A number in the copy whose menu has closed meanwhile gives slot -1, which is not visible
        // and is skipped.
        if (!gui_slot_visible(slot)) continue;
        GuiMenu& m = gui_active_menus[slot];
        // Menus fading in or out are drawn with the ghost flag and without buttons. The flag is
        // cleared after each menu so that it does not reach the next.
        const bool fading = m.state != GUI_MENU_OPEN && m.fade != 0 && m.record && m.record->fade != 0;
        if (fading) ztDisplay.draw_flags |= ZT_DRAW_GHOST;
        if (m.draw) m.draw(&m);
        if (m.state == GUI_MENU_OPEN) gui_draw_menu_buttons(slot);
        ztDisplay.draw_flags &= ~ZT_DRAW_GHOST;
    }
    // Drawn last, so the flash lies over all the menus.
    gui_draw_flashing_button();
    ztDisplay.draw_flags = flags;
}

// ---- Lifecycle -------------------------------------------------------------------------------

void set_tutorial_flash_button(s32 button_id, s32 turns) {
    // An id of 0 stops the flashing; turns of -1 keep it going until the button is clicked or
    // another call replaces it.
    game.gui_flash_button_id = button_id;
    game.gui_flash_turns = turns;
}

// Searches the static records, not the live buttons, so a button is known even while its menu is
// closed.
int gui_button_id_known(s32 button_id) {
    if (button_id <= 0) return 0;
    for (const GuiMenu* record : gui_menu_list) {
        if (record == nullptr) continue;
        for (const GuiButtonInit* init = record->buttons; init && init->kind != GUI_BUTTON_END; ++init)
            if (init->id == button_id) return 1;
    }
    return 0;
}

void gui_reset_all() {
    // Lets gui_button_release notice that the routine it ran has replaced the buttons. It then
    // leaves without touching its old pointer.
    ++gui_reset_count;
    game_menu_reset();
    creature_kind_list_reset();
    gui_menu_stack = GuiMenuStack{};
    // Menus vanish without a fade, and gui_close_menu_id does not run for them.
    for (GuiMenu& m : gui_active_menus) m = GuiMenu{};
    for (GuiButton& b : gui_active_buttons) b = GuiButton{};
    gui_panel_anchor_x = gui_panel_anchor_y = gui_kUnset;
    gui_drag_point_x = gui_drag_point_y = gui_kUnset;
    set_panel_tab_flags(2);
    gui_input_button = nullptr;
    gui_pointer_over_menu = 0;
    gui_dragged_slider = -1;
    gui_tooltip_button = -1;
    gui_tooltip_hover_count = 0;
    gui_last_dispatch = GuiDispatchRecord{nullptr, 0, 0, -1, 0};
    event_panel_reset();
    tooltip_reset();
}
