// The in-game dialogs reached from the side panel's game-menu button: the game menu (8), the
// quit-level question (10), load game (11), save game (12), options (13), sound options (14)
// and the computer-assistance choice (37). Their button and menu routines are declared with
// the other routines of the menu tables (gui_routines.h); this header holds what the GUI core
// and the tests ask of the module besides.
//
// The dialogs read and write the player's settings (game_settings, SETTINGS.DAT) and the
// saved-game catalogue, and steer the game only through the local player's packet: opening a
// load or save dialog pauses the game, choosing a slot (or closing the dialog without one)
// resumes it. Everything kept here is the local machine's.
#pragma once

#include "base/types.h"

// The text of a save slot that holds no game; saving into a slot whose label still reads it
// (in any letter case) saves nothing.
constexpr s32 GAME_MENU_TEXT_EMPTY_SLOT = 342;
// The click of the front end's sound slider (its button id) and the sample it plays.
constexpr s16 GAME_MENU_FRONTEND_SOUND_SLIDER_ID = 75;
constexpr s32 GAME_MENU_SAMPLE_SLIDER_CLICK = 61;

// The GUI core calls this when menu 11 or 12 closes by any other way than a chosen slot
// (Escape, a right click, the closing of every dialog): the game goes back to the pause state
// it had when the dialog opened (running, or paused by the player). Nothing happens for other
// menus or when no dialog holds the game paused.
void game_menu_dialog_closed(s32 menu_number);
// 1 while an open load or save dialog holds the game paused (it asked for the pause and has
// not yet asked for the resume).
u8 game_menu_holds_pause();
// Forgets the pause a dialog holds without asking for the resume (a new level starts).
void game_menu_reset();
