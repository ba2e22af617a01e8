// The front end's look and its own menus: the background picture (LDATA\FRONT.RAW, 640 x 480
// palette indices), the front-end sprite sheet (LDATA\FRONTBIT.DAT / .TAB) and the four fonts by
// style (0 title, 1 normal, 2 highlighted, 3 disabled), the item table that turns a button's
// data value into a text and a style, the drawing routines every front-end menu uses (buttons,
// labels, text fields, scroll arrows and thumbs, panel frames, header strips, sliders, value
// boxes, the message box), and the main menu (menu 18), the saved-game list (19), the options
// (39) and the key bindings (36).
//
// Everything here is the local machine's: nothing draws from `game_seed` and no rule reads it.
// Outside input: the background is refused unless it is exactly 307,200 bytes; the saved-game
// catalogue comes through the game core's reader, which ends every name; a binding's scan code
// beyond the key-name table draws as no name.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiButtonInit;
struct GuiMenu;
struct ZkSprite;

// ---- Graphics -----------------------------------------------------------------------------------

constexpr s32 FRONTEND_SCREEN_WIDTH = 640;
constexpr s32 FRONTEND_SCREEN_HEIGHT = 480;
constexpr u32 FRONTEND_BACKGROUND_SIZE = 640 * 480;

// Font styles of the item table and the fonts.
enum FrontendFontStyle : u8 {
    FFS_TITLE = 0,
    FFS_NORMAL = 1,
    FFS_HIGHLIGHT = 2, // hovered or being edited
    FFS_DISABLED = 3,
};

// frontend_load_graphics (declared in frontend.h) loads the background and the sprite sheet
// from the install path's LDATA folder; 0 when the background is not 307,200 bytes or a sheet
// file is missing (the front end cannot run).
// Frees what frontend_load_graphics loaded.
void frontend_free_graphics();
// The background picture (null until loaded) and the sheet's sprite n (null when out of range
// or not loaded).
const u8* frontend_background();
const ZkSprite* frontend_sprite(s32 number);
// The loaded font of a style (null before the front-end screen mode loaded them); makes it the
// library's current font.
const ZkSprite* frontend_font(s32 style);
void frontend_select_font(s32 style);

// ---- The item table -----------------------------------------------------------------------------

constexpr s32 FRONTEND_ITEMS_COUNT = 105;
struct FrontendItem {
    s16 text; // language text number; -1 ends the table
    u8 style; // FrontendFontStyle
};
// Indexed by a front-end button's data value; entry 105 ends it with {-1, 255}.
extern FrontendItem frontend_items[FRONTEND_ITEMS_COUNT + 1];
// The item's text ("" for a value out of the table).
const char* frontend_item_text(s32 item);

// ---- Hover --------------------------------------------------------------------------------------

// The data value (an edit field: its param) of the button under the pointer this frame, 0
// none; the previous frame's; the millisecond clock when the hover began.
extern s32 frontend_hover_item;
extern s32 frontend_hover_item_previous;
extern u32 frontend_hover_start;
// The run loop's step before the GUI: this frame's hover becomes the previous one, cleared.
void frontend_hover_new_frame();

// ---- Button and menu routines of the front-end menus ------------------------------------------

void frontend_button_hover(GuiButton* button);
void frontend_draw_background(GuiMenu* menu); // the draw routine of every front-end menu
// Buttons of 2 (247 wide), 3 (371) and 4 (495) pieces, with the item's text centred.
void frontend_draw_small_button(GuiButton* button);
void frontend_draw_large_button(GuiButton* button);
void frontend_draw_vlarge_button(GuiButton* button);
void draw_front_button(GuiButton* button, s32 pieces);
void draw_front_label(GuiButton* button);
void draw_text_field(GuiButton* button);
void draw_front_sprite(GuiButton* button);
void frontend_draw_scroll_arrow(GuiButton* button);
void draw_scroll_thumb(GuiButton* button, s32 position, s32 count);
// Panel frames by the button's data (24, 25, 26, 89, 90, 91, 94); the narrow variant for 24-26.
void frontend_draw_panel(GuiButton* button);
void frontend_draw_narrow_panel(GuiButton* button);
// A frame of `units` body units at (x, y); with_column adds the scroll column.
void frontend_draw_frame(s32 x, s32 y, s32 units, int with_column);
// Header strips: 71 72x4 73; 80 81x4 82; 74 75 75 76; 74 75 77 76; 74 77 76 with one player
// icon per player; 74 75 75 76 upside down.
void frontend_draw_strip_long(GuiButton* button);
void frontend_draw_strip_long2(GuiButton* button);
void frontend_draw_strip(GuiButton* button);
void frontend_draw_strip_alt(GuiButton* button);
void frontend_draw_strip_players(GuiButton* button, s32 players);
void frontend_draw_strip_flipped(GuiButton* button);
void frontend_draw_slider_wide(GuiButton* button);
void frontend_draw_slider_narrow(GuiButton* button);
void frontend_draw_value_box_wide(GuiButton* button);
void frontend_draw_value_box_narrow(GuiButton* button);
// The message box in the middle of the screen (the network screens, the key prompt).
void frontend_draw_error_box(const char* text);

// ---- Helpers of the front-end menus' own routines ---------------------------------------------

// Sprite n of the sheet drawn at (x, y): its width (0 when there is none); its height.
s32 frontend_sprite_draw(s32 number, s32 x, s32 y);
s32 frontend_sprite_height(s32 number);
// The current font's line height, and the row that centres a line in a height.
s32 frontend_line_height();
s32 frontend_centred_row(s32 height);
// Text in the window (x, y, w, h) with the justification flags (ZT_DRAW_TEXT_*), at the
// window's row `row`; the whole screen is the window again afterwards.
void frontend_text_in(s32 x, s32 y, s32 w, s32 h, u16 justify, s32 row, const char* text);
// Language text n ("" for a number without a text).
const char* frontend_text(s32 text);
bool frontend_button_enabled(const GuiButton* button);
// The button's data value is the item under the pointer this frame.
bool frontend_button_hovered(const GuiButton* button);
void frontend_button_set_enabled(GuiButton* button, bool enabled);
// The item's font style (FFS_NORMAL for a value out of the table).
s32 frontend_item_style(s32 item);

// Templates of the front-end menus: kind, id, close, extra, left, right, hover, param, draw x,
// draw y, hit x, hit y, width, height, draw, sprite, tooltip, menu to open, data, maximum,
// maintain. A 371-wide button centred at y with an item's text; any element; a picture or
// label that never takes the pointer; the end of a list.
#define FE_BUTTON(y, item, left, param, maintain)                                                                   \
    {GUI_BUTTON_NORMAL, 0, 0, 0, left, nullptr, frontend_button_hover, param, GUI_PLACE_CENTRED, y,                 \
     GUI_PLACE_CENTRED, y, 371, 46, frontend_draw_large_button, 0, GUI_NO_TOOLTIP, nullptr, item, 0, maintain}
#define FE_ITEM(kind, left, param, x, y, w, h, draw, sprite, data, maximum, maintain)                             \
    {kind, 0, 0, 0, left, nullptr, frontend_button_hover, param, x, y, x, y, w, h, draw, sprite, GUI_NO_TOOLTIP,   \
     nullptr, data, maximum, maintain}
#define FE_STILL(x, y, w, h, draw, sprite, data)                                                                    \
    {GUI_BUTTON_NORMAL, 0, 0, 0, nullptr, nullptr, nullptr, GUI_PARAM_NO_POINTER, x, y, x, y, w, h, draw, sprite,   \
     GUI_NO_TOOLTIP, nullptr, data, 0, nullptr}
#define FE_END {GUI_BUTTON_END, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr}

// ---- Saved-game catalogue -----------------------------------------------------------------------

// Loads SAVE.CAT through the game core into the front end's copy and counts its used slots;
// returns that count.
s32 frontend_load_save_catalogue();
s32 frontend_used_slots();
// The slot number (0..7) of the n-th used slot, -1 none.
s32 frontend_used_slot_number(s32 n);

// ---- Main menu (state 1, menu 18) -------------------------------------------------------------

extern const GuiButtonInit frontend_main_menu_buttons[];
void new_game_click(GuiButton* button);
// Each frame of state 1: the continue button and item 8's style follow whether a continue
// game is available (the continue file's check, frontend_story).
void frontend_main_menu_update(int continue_available);

// ---- Load game (state 2, menu 19) ---------------------------------------------------------------

extern const GuiButtonInit frontend_load_menu_buttons[];
extern s32 frontend_load_list_position;
// Each frame of state 2: the list position within 0..used slots - 1.
void frontend_load_menu_update();

// ---- Options (state 27, menu 39) ----------------------------------------------------------------

extern const GuiButtonInit frontend_options_menu_buttons[];
extern s32 frontend_mouse_sensitivity; // the sensitivity slider's value (0..7)
void frontend_sound_menu_create(GuiMenu* menu);

// ---- Key bindings (state 26, menu 36) -----------------------------------------------------------

constexpr s32 FRONTEND_KEY_ROWS = 10;
extern const GuiButtonInit frontend_keys_menu_buttons[];
extern s32 frontend_keys_list_position;
extern u8 frontend_key_wait;     // a binding waits for its key
extern s32 frontend_key_binding; // the binding that waits
// State 26's set-up: no binding waits, the list at its top.
void frontend_key_bindings_setup();
// State 26's input while a binding waits (frontend_key_wait): takes the last key typed; 1 when
// it ran (the GUI does not run that frame), 0 when no binding waits.
int frontend_key_bindings_input();
// State 26's draw after the GUI: the key prompt while a binding waits.
void frontend_key_bindings_draw();
// The right-hand text of a binding's row: the modifiers' names and the key's name.
void frontend_key_binding_text(s32 binding, char* out, u32 size);
