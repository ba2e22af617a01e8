// The GUI core of the game and of the front end: static menu records, each with a static list
// of button templates; opening a menu copies it into one of 8 open-menu slots and makes live
// buttons from its templates. Every frame the GUI turns the mouse into press, hold and release
// edges, runs the routines of the button under the pointer and draws the open menus in the
// order they were opened.
//
// Positions and sizes are game-screen units (640 x 400, 640 x 480 in the front end); the
// pointer in units is the library's pointer x times the pixel scale and `get_mouse_y`.
// Everything here is the local machine's: no rule reads it and nothing in it draws from
// `game_seed`; what a button does to the world it does through the local player's packet.
// The tables are fixed (8 slots, 86 live buttons, a stack of 8): a full table is reported
// through `report_error` (module "newgui") and the open takes its failure path.
#pragma once

#include <cstdint>

#include "base/types.h"

struct GuiButton;
struct GuiButtonInit;
struct GuiMenu;

// Every routine of a button takes the live button; a menu's draw and create routines take its
// open-menu slot (an entry of gui_active_menus). Results are not used.
using GuiButtonRoutine = void (*)(GuiButton* button);
using GuiMenuRoutine = void (*)(GuiMenu* menu);

constexpr int GUI_MENU_SLOTS = 8;
constexpr int GUI_BUTTONS_COUNT = 86;
constexpr int GUI_MENU_STACK_SIZE = 8;
constexpr int GUI_MENU_LIST_COUNT = 40; // menu numbers 1..39; entries 0 and 33 are empty

// The state of an open-menu slot (0 in the static records).
enum GuiMenuState : u8 {
    GUI_MENU_CLOSED = 0, // the slot is free
    GUI_MENU_OPENING = 1,
    GUI_MENU_OPEN = 2,
    GUI_MENU_CLOSING = 3,
};

// Button kinds; a template list ends with GUI_BUTTON_END.
enum GuiButtonKind : s8 {
    GUI_BUTTON_END = -1,
    GUI_BUTTON_NORMAL = 0,
    GUI_BUTTON_REPEAT = 1, // acts every frame from the seventh it is held
    GUI_BUTTON_CYCLE = 2,  // a release steps its data byte through 0..maximum
    GUI_BUTTON_RADIO = 3,  // one of the menu's radio buttons is on; its data byte says which
    GUI_BUTTON_SLIDER = 4, // a knob dragged over 0..255; its data is an s32 of 0..maximum
    GUI_BUTTON_EDIT = 5,   // a text input field
    GUI_BUTTON_HOLD = 6,   // runs its routine every frame the left button holds it
};

// GuiButton::flags.
enum : u8 {
    GBF_IN_USE = 0x01,
    GBF_CLOSE = 0x02,   // a left release closes its own menu
    GBF_VISIBLE = 0x04, // drawn and hit (maintain routines change it)
    GBF_ENABLED = 0x08, // presses act (maintain routines change it)
    GBF_HOVERED = 0x10, // took the pointer this frame
    GBF_EXTRA = 0x20,   // the template's extra flag
};

// Bits of a button's param above its low byte (the per-button number).
enum : u16 {
    GUI_PARAM_NO_POINTER = 0x4000, // the button never takes the pointer
    GUI_PARAM_NO_TOOLTIP = 0x8000,
};

// Placement codes of a static record's x and y, and of a template's positions.
constexpr s16 GUI_PLACE_AT_POINTER = -999;
constexpr s16 GUI_PLACE_CENTRED = 999; // menus: in the view window; buttons: in their menu
constexpr s16 GUI_PLACE_AT_ANCHOR = -998;
constexpr s16 GUI_NO_TOOLTIP = 201; // the empty text

// A menu: a static record (fade time, placement, template list) or an open-menu slot (the fade
// counter, the resolved top-left corner, the slot's own index, the record it came from).
struct GuiMenu {
    s8 number;                    // 1..39; 0 in a free slot
    u8 state;                     // GuiMenuState (slots); 0 in the records
    s16 fade;                     // record: fade time in frames (at least 1); slot: the counter
    const GuiButtonInit* buttons; // the template list, ended by GUI_BUTTON_END
    s16 x, y;                     // record: position or placement code; slot: top-left (units)
    u16 width, height;            // units
    GuiMenuRoutine draw;          // the background (may be none)
    u8 slot;                      // the slot's index, set when opened
    const GuiMenu* record;        // slot: its static record
    GuiMenuRoutine create;        // run once when opened into a free slot (may be none)
    u8 visible;                   // slot: 1 while it takes part in drawing and input
    u8 modal;                     // 1 for dialogs: while open only their buttons take the pointer
    u8 panel_tab;                 // 1 for the side-panel tab menus
};

// A button template of a static menu.
struct GuiButtonInit {
    s8 kind;              // GuiButtonKind
    s16 id;               // 0 none; 1..5 the side-panel tab buttons
    u8 close;             // a left release closes its own menu
    u8 extra;             // copied into GBF_EXTRA
    GuiButtonRoutine left, right, hover;
    s16 param;            // low byte: row, slot or tab menu number; GUI_PARAM_* bits
    s16 draw_x, draw_y;   // relative to the menu (units; GUI_PLACE_CENTRED centres in it)
    s16 hit_x, hit_y;     // relative to the menu (units; GUI_PLACE_CENTRED centres in it)
    u16 width, height;    // the hit box (units)
    GuiButtonRoutine draw;
    s16 sprite;           // `gui2_sheet` unless the draw routine says otherwise
    s16 tooltip;          // text number; GUI_NO_TOOLTIP none
    const GuiMenu* menu_to_open; // opened on a left release (none: null)
    std::uintptr_t data;  // a pointer (gui_data) to what the button shows or edits, or a number
    s16 maximum;          // cycle buttons, sliders, input fields
    GuiButtonRoutine maintain; // run when the menu opens or is shown again, and every frame
};

// A live button of an open menu.
struct GuiButton {
    u8 flags;       // GBF_*
    u8 left_state;  // pressed; on (radio); frames held (repeat)
    u8 right_state; // the same for the right button
    u8 menu_slot;   // the slot of its menu
    s16 id;
    s8 kind; // GuiButtonKind
    GuiButtonRoutine left, right, hover, draw, maintain;
    s16 param;
    s16 draw_x, draw_y; // absolute (units)
    s16 hit_x, hit_y;   // absolute (units)
    u16 width, height;  // the hit box (units)
    s16 sprite, tooltip, maximum;
    const GuiMenu* menu_to_open;
    std::uintptr_t data;
    u16 knob; // a slider's knob position 0..255
};

// A template's data word for a pointer, and a live button's data read as a pointer.
inline std::uintptr_t gui_data(const volatile void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}
inline u8* gui_button_data_byte(const GuiButton* button) {
    return reinterpret_cast<u8*>(button->data);
}
inline s32* gui_button_data_s32(const GuiButton* button) {
    return reinterpret_cast<s32*>(button->data);
}

// ---- State (the local machine's; cleared by gui_reset_all) ----------------------------------

extern GuiMenu gui_active_menus[GUI_MENU_SLOTS];
extern GuiButton gui_active_buttons[GUI_BUTTONS_COUNT];
// The static records by menu number (gui_menus.cpp); null for 0 and 33.
extern const GuiMenu* const gui_menu_list[GUI_MENU_LIST_COUNT];

// Menu numbers in opening order; a number stands here exactly while its menu has a slot.
struct GuiMenuStack {
    s8 numbers[GUI_MENU_STACK_SIZE];
    u8 count;
};
extern GuiMenuStack gui_menu_stack;

// Mouse edges of this frame (gui_update_mouse_buttons). A consumer that acts on an edge
// clears it, so a press acts once.
extern u8 gui_left_held, gui_right_held;
extern u8 gui_left_released, gui_right_released;
extern u8 gui_left_clicked, gui_right_clicked;
extern s32 gui_left_click_x, gui_left_click_y; // the left press position (units)

extern u8 gui_pointer_over_menu;   // the pointer lies over an open menu or a button took it
extern GuiButton* gui_input_button; // the text input field being edited, or null
extern u32 gui_reset_count;         // how many times gui_reset_all ran (a routine may run it)
extern u16 gui_hover_thing;         // the creature whose panel icon is under the pointer
extern s8 gui_dragged_slider;       // the live slider being dragged, -1 none
extern s16 gui_tooltip_button;      // the button the pointer rests on, -1 none
extern s16 gui_tooltip_hover_count; // frames it has rested there
extern s16 gui_tooltip_x, gui_tooltip_y;
extern s16 gui_panel_anchor_x, gui_panel_anchor_y; // pointer when menu 1 opened; -999 unset
extern s16 gui_drag_point_x, gui_drag_point_y;     // last frame's pointer while dragging
extern s32 gui_last_left_click_id, gui_last_right_click_id;

// The last button routine the GUI ran for a press, hold or release (for tests and the
// debugger): the routine, the button's menu number, its id and its index in
// gui_active_buttons (-1 none), and how many routines have run since gui_reset_all.
struct GuiDispatchRecord {
    GuiButtonRoutine routine;
    s8 menu_number;
    s16 button_id;
    s16 button_index;
    u32 count;
};
extern GuiDispatchRecord gui_last_dispatch;

// ---- Per frame -------------------------------------------------------------------------------

// The mouse edges from the library's latched presses; once per frame before input.
void gui_update_mouse_buttons();
// Hit tests, dispatch, slider dragging and the tooltip hover; 1 when the mouse acted on the GUI
// this frame. in_game: 1 from the game's input, 0 from the front end.
u8 gui_process_mouse(u8 in_game);
// Fades and draws every open menu, the open ones with their buttons, and the flashing button.
void gui_draw_all();
// Draws the buttons of a slot, pressed ones last.
void gui_draw_menu_buttons(s32 slot);

// ---- Opening and closing ---------------------------------------------------------------------

// Opens the record (or restarts the fade of an open one); its slot, 255 on failure.
u8 gui_open_menu(const GuiMenu* record);
// Opens menu n of gui_menu_list (255 for a number with no record); a panel tab opened this way
// becomes the last panel tab.
u8 gui_open_menu_id(s32 menu_number);
// Starts closing menu n; a fade of 1 frees it at once. The option menus save the settings.
void gui_close_menu_id(s32 menu_number);
// Starts closing every open menu.
void gui_close_all_menus();
// One fade step of a slot: 1 it became open, -1 it is to be freed, 0 otherwise.
s32 gui_menu_fade_step(s32 slot);
// Frees a slot and its live buttons and takes its menu off the stack.
void gui_menu_remove_buttons(s32 slot);

// ---- Queries ----------------------------------------------------------------------------------

bool gui_menu_is_open(s32 menu_number);     // has a slot (any state but 0)
s32 gui_find_open_menu(s32 menu_number);    // its slot, or -1
s32 gui_free_menu_slot();                   // -1 when none
s32 gui_free_button_slot();                 // -1 when none
s32 gui_find_modal_menu();                  // first slot in use with its modal byte, or -1
s32 gui_menu_under_pointer(s32 x, s32 y);   // highest open visible slot holding (x, y), or -1
bool gui_menu_is_panel(s32 menu_number);    // hidden while the side panel is off
bool gui_pointer_over_button(const GuiButton* button, s32 x, s32 y);
bool gui_input_active();
// The pointer in game-screen units.
s32 gui_pointer_x();
s32 gui_pointer_y();

// ---- Menus and their buttons ----------------------------------------------------------------

// Sets menu n visible and runs the maintain routine of each of its buttons; clears visible.
// Both do nothing for a menu that is not open.
void gui_show_menu(s32 menu_number);
void gui_hide_menu(s32 menu_number);
// Radio buttons of a slot: left_state from their data bytes, their data bytes from left_state,
// left_state cleared.
void gui_refresh_radio_buttons(s32 slot);
void gui_store_radio_group(s32 slot);
void gui_clear_radio_group(s32 slot);
// Sliders of a slot: the knob from the s32 value (clamped to 0..maximum); the value from the
// knob.
void gui_init_sliders(s32 slot);
void gui_slider_store(GuiButton* button);
// Makes a live button of the slot from the template; its index, 255 when none is free.
u8 gui_create_button(s32 slot, const GuiButtonInit* init);
void gui_call_maintain(GuiButton* button);
// The press edge, a frame held and the release edge of a button (mouse_button 0 left, 1
// right); the keyboard's shortcuts press buttons this way too.
void gui_button_press(GuiButton* button, s32 mouse_button);
void gui_button_hold(GuiButton* button, s32 mouse_button);
void gui_button_release(GuiButton* button, s32 mouse_button);
// A hold button's routine: drags the button's menu (and its buttons, the panel anchor and the
// tooltip) with the pointer, kept on the screen.
void gui_drag_menu(GuiButton* button);

// The tutorial's flashing button (in the game record) and for how many drawn frames (-1 until
// changed); (0, 0) stops it.
void set_tutorial_flash_button(s32 button_id, s32 turns);
// 1 when a button of some menu's templates carries this id (0, no button, is not one).
int gui_button_id_known(s32 button_id);

// Clears every menu, button, the stack and the GUI state (level start, front end, player
// set-up, after a load).
void gui_reset_all();
