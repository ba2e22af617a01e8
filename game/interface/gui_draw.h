// The GUI's drawing routines: the routines that menu records and button templates name, the
// box and bar pieces they share, and the panel readouts (counts, progress bars, portraits,
// battle rows).
//
// Every position and size is in game-screen units (640 x 400); each library call divides by
// the pixel scale. Sprites come from the GUI sheets (`gui_sheet`, `gui2_sheet`) through the
// library's sprite drawer, the box fill from the 64 x 64 panel texture, the bar colour from the
// first entry of the colour table, texts from the GUI font. A routine that changes the
// display's draw flags restores them before it returns. Bad buttons (a cycle button without its
// data, a bar too narrow for its pieces) are reported through `report_error` and drawn as far
// as they can be.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiMenu;
struct Thing;
struct ZkSprite;

// The sprite of a sheet's table, or null when the sheet is not loaded or has no such record:
// the number is bounded by the records the table holds. The same of the `gui_sheet` and of the
// `gui2_sheet`.
const ZkSprite* gui_draw_sheet_sprite(const u8* table, const u8* table_end, s32 number);
const ZkSprite* gui_draw_gui_sprite(s32 number);
const ZkSprite* gui_draw_gui2_sprite(s32 number);

// A scrolling text shown by a `gui_draw_scroll_text` button: the text, the text's y within the
// window (units, 0 or negative), a scroll command set by the scroll buttons (1 down 8, 2 up 8,
// 3 a page down, 4 and 5 a page up, 5 wrapping past the end), the measured text height (units,
// 0 until measured) and the window height (units, set from the button each draw).
#pragma pack(push, 1)
struct TextScrollWindow {
    char text[1024];
    s32 offset;
    u8 command;
    s32 text_height;
    s32 window_height;
};
#pragma pack(pop)
static_assert(sizeof(TextScrollWindow) == 1037);

// ---- Boxes, bars and text --------------------------------------------------------------------

// The panel texture box with its frame of small edge sprites, clipped to the screen; also the
// tooltip's and the panel overlays' box.
void draw_tiled_box(s32 x, s32 y, s32 width, s32 height);
// A dialog: the panel texture with the large frame and its ornaments. The frame alone.
void draw_dialog_box(s32 x, s32 y, s32 width, s32 height);
void draw_dialog_frame(s32 x, s32 y, s32 width, s32 height);
// The message bar: a translucent box with its own frame.
void draw_message_box(s32 x, s32 y, s32 width, s32 height);

// Bars of three `gui_sheet` pieces 32 units apart; a bar narrower than its least width reports
// "Bar is too small" and draws nothing.
void gui_draw_bar(s32 x, s32 y, s32 width);
void gui_draw_bar_highlight(s32 x, s32 y, s32 width);
// The bar face, then its groove (the groove alone is checked for width).
void gui_draw_slider_bar(s32 x, s32 y, s32 width);
// A progress bar: covers the unfilled right part of the bar picture under it with the bar
// colour; nothing when `maximum` is 0.
void gui_draw_progress_bar(s32 x, s32 y, s32 width, s32 height, s32 value, s32 maximum);
// The text centred in the button's box (with the input cursor while the button is edited).
void gui_draw_button_text(GuiButton* button, const char* text);
// The possession header: the health bar and the creature's name.
void draw_possession_header(s32 x, s32 y, Thing* creature);
// Writes the creature's name (at most `size` bytes with its end) into `text`: a creature of
// kind 7 is "Avatar", any other's is made of syllables picked by its thing number from the
// random table, so a creature keeps its name.
void creature_name(const Thing* creature, char* text, s32 size);
// The 256 random values the names are picked from.
extern const u32* random_table;

// The creature tab: the column (0..2) of each of the 15 state types a dungeon counts its
// creatures of a kind by, and the three column totals of a kind in a player's dungeon.
extern const u8 state_type_to_gui_state[15];
void creature_kind_job_totals(s32 player, s32 kind, s32 totals[3]);

// ---- Menu backgrounds (take the open-menu slot) ----------------------------------------------

void draw_dialog_menu(GuiMenu* menu);
void draw_message_bar(GuiMenu* menu);
void draw_possession_panel(GuiMenu* menu);
void draw_creature_stats_panel(GuiMenu* menu);
void draw_creature_tab(GuiMenu* menu);

// ---- Button draw routines (take the live button) ---------------------------------------------

void gui_draw_button_sprite(GuiButton* button);
void gui_area_normal_button(GuiButton* button);
void gui_draw_panel_button(GuiButton* button);
void gui_draw_panel_sprite(GuiButton* button);
void gui_draw_tab_button(GuiButton* button);
void gui_draw_assist_button(GuiButton* button);
void gui_draw_cycle_panel_button(GuiButton* button);
void gui_draw_dialog_button(GuiButton* button);
void gui_draw_dialog_panel_button(GuiButton* button);
void gui_draw_title_box(GuiButton* button);
void gui_draw_load_slot(GuiButton* button);
void gui_draw_volume_slider(GuiButton* button);
void gui_draw_scroll_text(GuiButton* button);

// Side-panel readouts.
void gui_draw_room_button(GuiButton* button);
void gui_draw_power_button(GuiButton* button);
void gui_draw_workshop_button(GuiButton* button);
void gui_draw_room_info(GuiButton* button);
void gui_draw_power_info(GuiButton* button);
void gui_draw_workshop_info(GuiButton* button);
void gui_draw_event_button(GuiButton* button);
void gui_draw_job_count(GuiButton* button);
void gui_draw_payday(GuiButton* button);
void gui_draw_research_progress(GuiButton* button);
void gui_draw_manufacture_progress(GuiButton* button);
void gui_draw_player_rooms(GuiButton* button);
void gui_draw_player_creatures(GuiButton* button);
void gui_draw_alliance_button(GuiButton* button);

// Possession and creature panels.
void gui_draw_instance_button(GuiButton* button);
void gui_draw_creature_stat(GuiButton* button);
void gui_draw_creature_mood(GuiButton* button);
void gui_draw_creature_level(GuiButton* button);

// Battle bar rows.
void gui_draw_friend_battler(GuiButton* button);
void gui_draw_enemy_battler(GuiButton* button);

// ---- The scroll buttons of the text window ---------------------------------------------------

// Set the scroll command of the window the text button of the same menu shows (data = the
// `TextScrollWindow`).
void text_scroll_up_click(GuiButton* button);
void text_scroll_down_click(GuiButton* button);
// Enable the scroll buttons while there is text above or below the window.
void text_scroll_up_maintain(GuiButton* button);
void text_scroll_down_maintain(GuiButton* button);
