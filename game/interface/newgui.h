// The in-game menus as the game uses them: the dialogs, the message bars, their visibility
// with the side panel, and the events shown to the local player. Built on the GUI core
// (gui.h); the side panel itself is panel.h.
#pragma once

#include "base/types.h"
#include "game/interface/gui.h"
// The side panel's tabs and state (its callers in the game core include this header).
#include "game/interface/panel.h"

// The event messages, objectives and information events (their callers in the game core
// include this header).
#include "game/interface/event_panel.h"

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
// The side panel shown or hidden (Tab), and its flag alone (the passenger view's Tab).
void toggle_side_panel();
void toggle_side_panel_flag();
// The tooltips setting flipped and the settings saved.
void toggle_tooltips();
// Hides the in-game menus remembering which were shown, or shows those again; nothing when
// menu 1 is already so.
void set_ingame_menus_visible(u8 visible);
// The same for the possession pages 31 and 35.
void set_possession_pages_visible(u8 visible);
// After a load: the panel of the local player's view mode with the last panel tab.
void restore_side_panel();

// Nonzero when a click at the pointer belongs to the GUI rather than the world.
int pointer_over_gui();
