// The message bar that explains a dungeon event (menu 16) and the battle bar (menu 34): the
// shown event of a dungeon, the objective and information events the level script and the
// turn update raise, the battle rows of the local dungeon and the floating spirit.
//
// What lives where: the shown event (Dungeon::open_event) and the events are rule state,
// changed only by packet actions and the rules, the same on every machine. The message
// text window, the objective text, the new-objective flag, the battle buttons of the
// dungeons (Dungeon::battle_button_slots) and the battle rows are this machine's: no rule
// reads them (the record's local ranges name the first three record fields).
//
// The events the rules raise for "the player" (objectives, information, the end-of-level
// message) are made for every human player of the game, never for the machine's own player
// alone, so that every machine makes the same events.
#pragma once

#include "base/types.h"

struct GuiButton;
struct GuiMenu;
struct Thing;

// ---- Event messages ------------------------------------------------------------------------

// Packet action 115: the event becomes the dungeon's shown event and, for the local player,
// its message opens (menu 16, or the battle bar 34 for a battle). An information event's
// text number is made positive on every machine. A kind outside 1..26 reports "Undefined
// event type: %d" and opens nothing.
void open_event_message(s32 player, s32 event_number);
// When the event is the dungeon's shown event it is shown no more and, for the local player,
// menus 16, 34 and 27 close (packet actions 92 and 116, the deletion of an event).
void close_event_message_if_shown(s32 player, s32 event_number);
// Packet action 116: the dungeon's shown event message closes.
void dungeon_open_event_close(s32 player);

// The players the rules' messages are for: in use, playing a dungeon and not played by the
// computer.
bool event_player_takes_messages(s32 player);
// An objective event for the player at slab (x, y) (the map position of the slab's centre,
// (0, 0) for (0, 0)): the player's objective event is refreshed there when one is on its
// buttons; otherwise one is made or refreshed near the position, or for (255, 255) at the
// knight (nothing when there is none).
void add_objective_event(s32 player, s32 slb_x, s32 slb_y);
// The same for every player that takes the rules' messages.
void add_objective_event_for_players(s32 slb_x, s32 slb_y);
// An information event (kind 21) with the text for every player that takes the rules'
// messages, at slab (x, y) as above.
void add_information_event(s32 text_number, s32 slb_x, s32 slb_y);
// The objective text becomes the text (at most 1023 characters kept) and the new-objective
// flag is set.
void set_objective_text(const char* text);
// The new-objective flag: set by a new objective text, cleared when its message opens. Local.
u8 event_new_objective();
void event_new_objective_clear();
// Opens the text dialog (menu 15) with the text unless a load or save dialog is up holding the
// game paused (game_menu_holds_pause): then nothing happens.
void open_text_dialog(s32 text_number);
// The text the text dialog shows (bounded, terminated).
const char* event_text_dialog_label();

// Packet action 110: the player's current camera zoom is kept and the player takes control of
// a new floating spirit (creature kind 31) at its dungeon's heart; "Unable to create floating
// spirit" when none was made.
void become_floating_spirit(s32 player);

// ---- The battle bar --------------------------------------------------------------------------

constexpr int BATTLE_BAR_ROWS = 3;
constexpr int BATTLE_ROW_CREATURES = 7;
// A row of the battle bar: the creatures of the local player and the others in the battle
// the row shows (0 = empty), filled by battle_lists_update. Local.
struct BattleRow {
    u16 friends[BATTLE_ROW_CREATURES];
    u16 enemies[BATTLE_ROW_CREATURES];
};
extern BattleRow battle_rows[BATTLE_BAR_ROWS];

// The battle a row of the local dungeon shows, 0 none.
s32 battle_bar_row_battle(s32 row);
// Draws a battle row's friends (packed from the right) or enemies (from the left) into the
// button's slot (gui_draw_friend_battler, gui_draw_enemy_battler).
void battle_row_draw(GuiButton* button, bool friends);
// The creature a hover routine found under the pointer in a row, 0 none: the cell index
// (0..6 from the list's start) or -1 for a pointer outside the slot.
s32 battle_row_cell_at(const GuiButton* button, s32 pointer_x, bool friends);

// Clears the event messages' local state (the GUI's reset).
void event_panel_reset();
