// The side panel: menu 1 with its tabs (2 rooms, 3 powers, 4 workshop, 5 creatures, 7
// information), the possession pages (31, 32, 35) and the possession powers tab (38); the
// panel's own state and the routines its button templates name.
//
// The buttons never change the world: a left or right routine puts a packet action into the
// local player's packet, which every machine applies in the same game turn. Only the panel's
// view-side state changes at once: the last chosen item of each tab, the creature kind list,
// the hover records and the instance page. Maintain routines run every frame and set each
// button's enabled and visible bits, sprite and tooltip from the local dungeon; every value
// they take from the record (a kind, an event number, an instance) is bounded before it
// indexes a table, since the record comes from a saved game or a peer.
#pragma once

#include "base/types.h"

struct Dungeon;
struct GuiButton;
struct Thing;

// ---- The tab flags ---------------------------------------------------------------------------

// The five tab flags (the data bytes of menu 1's radio tab buttons), one set: information (also
// the possession pages 31, 32, 35), rooms, powers, workshop, creatures.
enum : u8 {
    PANEL_TAB_INFORMATION = 0,
    PANEL_TAB_ROOMS = 1,
    PANEL_TAB_POWERS = 2,
    PANEL_TAB_WORKSHOP = 3,
    PANEL_TAB_CREATURES = 4,
    PANEL_TABS_COUNT = 5,
};
extern u8 panel_tab_flags[PANEL_TABS_COUNT];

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
// Presses every live button of a visible menu with this id as a left click would (a button
// with a left routine, the close flag, a menu to open, or a radio button): the keyboard's tab
// shortcuts.
void gui_press_button_by_id(s32 id);

// ---- Hover records ----------------------------------------------------------------------------

// The room kind (2..16), door kind (1..4), trap kind (1..6) and creature kind (1..30) whose panel
// button lies under the pointer this frame, 255 none: reset at the start of every frame by the
// GUI, set by the tabs' hover routines; the pointer and the mini-map read them.
extern u8 gui_room_kind_hovered, gui_door_kind_hovered, gui_trap_kind_hovered, gui_creature_kind_hovered;

// ---- Last chosen items (Game::last_chosen_room, _power, _workshop) -----------------------------

// The item of each record, bounded: a room kind the rooms tab offers, a power of the powers
// tab, a workshop item 1..10; 0 for none or for a value no tab offers.
s32 panel_chosen_room_kind();
s32 panel_chosen_power();
s32 panel_chosen_workshop_item();

// The workshop items 1..10: traps 1..6 (work state 16), doors 7..10 (work state 18).
constexpr int PANEL_WORKSHOP_ITEMS = 11; // entry 0 is none
struct PanelWorkshopItem {
    s16 work_state;   // 16 place a trap, 18 place a door; 0 none
    s32 kind;         // the trap or door kind
    s16 large_sprite; // gui2 sheet: the info box's picture (+ 1 none in stock)
};
extern const PanelWorkshopItem panel_workshop_items[PANEL_WORKSHOP_ITEMS];
// The info box's picture of a room kind (gui2 sheet, + 1 unaffordable), 0 for a kind the
// rooms tab does not offer.
s32 panel_room_large_sprite(s32 room_kind);

// ---- Creatures tab -------------------------------------------------------------------------------

// The kind list: up to 64 creature kinds with the worker kind (23) always first, and the first
// row shown. Local: rebuilt every frame from the local dungeon.
constexpr int CREATURE_KIND_LIST_SIZE = 64;
constexpr int CREATURE_TAB_ROWS = 6;
struct CreatureKindList {
    u16 kinds[CREATURE_KIND_LIST_SIZE];
    s8 count;
    s8 scroll;
};
extern CreatureKindList creature_kind_list;
// The worker kind alone, no scroll.
void creature_kind_list_reset();
// Every frame: kinds 1..30 the local dungeon counts and the list lacks are appended; kinds
// (other than the worker's) it no longer counts leave the list.
void creature_kind_list_update();
// The count, kept within 0..64; the scroll, kept within 0..count - 1 (0 for an empty list); the
// kind at an index (0 outside the list).
s32 creature_kind_list_count();
s32 creature_kind_list_scroll();
void creature_kind_list_set_scroll(s32 scroll);
s32 creature_kind_list_kind(s32 index);
// The kind row r (0..5) shows: the worker kind in row 0, list entry scroll + r below it; 0
// for a row past the list.
s32 creature_row_kind(s32 row);

// The job totals (columns 0..2) of the six shown rows, filled as the tab is drawn.
extern s32 creature_row_job_totals[CREATURE_TAB_ROWS][3];

// ---- Information tab and possession pages -----------------------------------------------------------

// The two tendency flags the tendency buttons show and cycle (imprison, flee): they follow the
// local dungeon's tendency bits every frame.
extern u8 panel_tendency_flags[2];

// Which available instances of the possessed creature the instance buttons list: 1 the first
// page (31: 0..5), 0 the second (35: 4..9).
extern u8 instance_page_flag;
// Shows the page of the possession panel's instance list that holds the instance (the local
// player chose it while possessing).
void set_instance_list_page(s32 instance);
// The instance kind an instance button shows (the k-th of the kind's ten instance slots that
// the creature has, k the button's data), 0 none.
s32 instance_button_instance(const GuiButton* button, Thing* creature);
// The k-th (from 0) of the creature kind's ten instance slots that the creature has: what the
// instance buttons and the possession view's digits choose; 0 none (or a kind out of range).
s32 creature_available_instance(Thing* creature, s32 k);

// ---- Event buttons ----------------------------------------------------------------------------------

// One turn of the dungeon's event buttons (on every machine): each event with an empty slot
// below it moves down a slot; a falling event (its is_new byte) that comes to rest on slot 0 or
// on another button stops falling and, for the local player's dungeon, sounds.
void event_buttons_settle_step(Dungeon* dungeon);

// ---- The panel mini-map's zoom ---------------------------------------------------------------------------

// The local player's mini-map zoom (the player's PLAYER_OFFSET_MAP_ZOOM) lies in 128..2048.
constexpr u16 MINIMAP_ZOOM_LEAST = 128, MINIMAP_ZOOM_MOST = 2048;
// Half or twice the local player's zoom through the packet (action 28), while it stays within
// the limits; nothing at a limit (the zoom buttons and the keypad's plus and minus).
void minimap_zoom_halve();
void minimap_zoom_double();
// The power target flags of a work state (gui_routines.h: 0x01 the power may target
// creatures, 0x02 also other players' creatures) are defined in panel.cpp, next to the powers.

// ---- Button routines ---------------------------------------------------------------------------------

// Menu 1.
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
// The message bar's and battle bar's close button (also an event button on its shown event).
void message_close_click(GuiButton* button);

// Rooms tab.
void room_button_click(GuiButton* button);
void room_button_right_click(GuiButton* button);
void room_button_hover(GuiButton* button);
void room_button_maintain(GuiButton* button);
void sell_room_click(GuiButton* button);
void room_info_maintain(GuiButton* button);

// Powers tab, its two questions (menus 17, 30) and the possession powers tab.
void power_button_click(GuiButton* button);
void power_button_right_click(GuiButton* button);
void power_confirm_click(GuiButton* button);
void power_button_maintain(GuiButton* button);
void power_info_maintain(GuiButton* button);
void hold_audience_confirm_click(GuiButton* button);
void armageddon_confirm_click(GuiButton* button);
void possess_power_click(GuiButton* button);

// Workshop tab.
void workshop_button_click(GuiButton* button);
void trap_button_right_click(GuiButton* button);
void trap_button_hover(GuiButton* button);
void trap_button_maintain(GuiButton* button);
void door_button_right_click(GuiButton* button);
void door_button_hover(GuiButton* button);
void door_button_maintain(GuiButton* button);
void sell_trap_click(GuiButton* button);
void workshop_info_maintain(GuiButton* button);

// Creatures tab.
void creature_job_pick_click(GuiButton* button);
void creature_job_zoom_click(GuiButton* button);
void creature_list_scroll_up_click(GuiButton* button);
void creature_list_scroll_down_click(GuiButton* button);
void creature_list_up_maintain(GuiButton* button);
void creature_list_down_maintain(GuiButton* button);
void creature_kind_pick_click(GuiButton* button);
void creature_kind_zoom_click(GuiButton* button);
void creature_kind_button_maintain(GuiButton* button);
// The kind of the icon's row becomes the creature hover record (the mini-map marks its
// creatures).
void creature_kind_button_hover(GuiButton* button);
void creature_kind_job_pick_click(GuiButton* button);
void creature_kind_job_zoom_click(GuiButton* button);
void creature_job_button_maintain(GuiButton* button);

// Information tab.
void query_button_click(GuiButton* button);
void tendency_click(GuiButton* button);
void tendency_imprison_maintain(GuiButton* button);
void player_info_maintain(GuiButton* button);
void alliance_click(GuiButton* button);
void alliance_button_maintain(GuiButton* button);

// Possession pages.
void instance_button_maintain(GuiButton* button);
