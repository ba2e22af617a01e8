// The in-game menus as the game uses them: the side panel and its tabs, the dialogs, the
// message bars, their visibility with the side panel, and the events shown to the local
// player. Built on the GUI core (gui.h).
#pragma once

#include "base/types.h"
#include "game/interface/gui.h"

void add_information_event(s32 text_number, s32 x, s32 y);
void add_objective_event(s32 player, s32 stl_x, s32 stl_y);
void close_event_message_if_shown(s32 player, s32 event_number);
void open_event_message(s32 player, s32 event_number);
// Copies the text into the objective text buffer of the game record.
void set_objective_text(const char* text);
void set_instance_list_page(s32 instance);

// ---- The side panel's tabs ----------------------------------------------------------------

// The five tab flags (the data bytes of menu 1's tab buttons), one set: information (also the
// possession pages 31, 32, 35), rooms, powers, workshop, creatures.
enum : u8 {
    PANEL_TAB_INFORMATION = 0,
    PANEL_TAB_ROOMS = 1,
    PANEL_TAB_POWERS = 2,
    PANEL_TAB_WORKSHOP = 3,
    PANEL_TAB_CREATURES = 4,
    PANEL_TABS_COUNT = 5,
};
extern u8 panel_tab_flags[PANEL_TABS_COUNT];
// The room, door and trap kind under the pointer this frame, 255 none.
extern u8 gui_room_kind_hovered, gui_door_kind_hovered, gui_trap_kind_hovered;

// The creatures tab's kind list: up to 64 creature kinds, the worker kind (23) always first, and
// the first row shown.
constexpr int CREATURE_KIND_LIST_SIZE = 64;
struct CreatureKindList {
    u16 kinds[CREATURE_KIND_LIST_SIZE];
    s8 count;
    s8 scroll;
};
extern CreatureKindList creature_kind_list;
// The worker kind alone, no scroll.
void creature_kind_list_reset();
// The count, kept within 0..64; the scroll, kept within 0..count - 1 (0 for an empty list); the
// kind at an index (0 outside the list).
s32 creature_kind_list_count();
s32 creature_kind_list_scroll();
void creature_kind_list_set_scroll(s32 scroll);
s32 creature_kind_list_kind(s32 index);

// The creatures tab's job totals of its six shown rows (columns 0..2), filled as it is drawn.
extern s32 creature_row_job_totals[6][3];

// Sets the flag of tab menu n (7, 31, 32 or 35 information, 2 rooms, 3 powers, 4 workshop,
// 5 creatures) and clears the others; a number of no tab clears them all.
void set_panel_tab_flags(s32 menu_number);
// set_panel_tab_flags, then menu 1's tab buttons follow the flags.
void select_panel_tab(s32 menu_number);
// Menu 1's tab buttons follow the flags; the tab menus close.
void close_panel_tab_menus();
// Opens menu 1 when it is not open, then the tab whose flag is set.
void open_side_panel();
void close_possession_panels();

// ---- Dialogs, message bars and visibility ----------------------------------------------------

// Closes the dialogs that are open; true when any was.
bool close_dialog_menus();
void close_option_and_message_menus();
// The tab menus, the dialogs and the message bars close (the side panel stays).
void close_all_ingame_menus();
// True while a menu other than the panel's and the message bars' is open.
bool gui_dialog_open();
// Sets the side-panel-shown flag of the game record and hides or shows the menus with it.
void set_side_panel_shown(u8 shown);
// Hides the in-game menus remembering which were shown, or shows those again; nothing when
// menu 1 is already so.
void set_ingame_menus_visible(u8 visible);
// The same for the possession pages 31 and 35.
void set_possession_pages_visible(u8 visible);
// After a load: the panel of the local player's view mode with the last panel tab.
void restore_side_panel();

// Nonzero when a click at the pointer belongs to the GUI rather than the world.
int pointer_over_gui();
