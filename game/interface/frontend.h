// The front end between levels, and the game's palette and data-name services.
#pragma once

#include "base/types.h"

struct Player;

// Runs the front end until a level is ready to play or the program is to end.
void frontend_run();
// Fades the screen palette toward the palette in the given number of steps; with the
// wait flag 1 it returns when the fade is done.
void frontend_palette_fade(const u8* palette, s32 steps, u8 wait);
void store_level_statistics();
// The high score the front end enters when it next shows the high-score table (a load of
// an ended level sets one of 0). One machine's; never in the game record.
void frontend_set_pending_score(s32 score);
// 1 and the score when one is pending, else 0.
int frontend_pending_score(s32* score);
// Writes the continue game (the whole game record with the level to continue from).
void save_continue_game(s32 level_number, u8 flag);
void use_install_path_for_data();
void use_plain_data_names();
// 1 while the data-list loader puts the install path in front of file names.
int data_names_use_install_path();

// ---- The player's palette and its red flashes (frontend_palette.cpp)
// A player's palette is a number (PLAYER_PALETTE_*); the hurt flash (1..10) and the second
// tint (1..13) redden it while they run, and fade out by themselves.

// Once a turn for the local player: shows its palette through the running flashes and
// counts them down (the second tint holds during player instances 17 and 18, and grows
// during 5 and 6). Nothing while neither runs.
void player_palette_flash_update(Player* player);
// Makes the palette the player's current one and, for the local player, shows it
// (tinted while a flash runs). The blue palette twice in a row is applied once; while a
// palette is held, only that one is taken.
void player_set_palette(Player* player, u32 palette);
// Adds to the hurt flash, which stays within 1..10.
void player_add_hurt_flash(Player* player, s32 amount);
// The tint's strength f for the two counters: 120 none, 0 every colour pure red.
s32 player_palette_flash_strength(u32 hurt_flash, u32 second_tint);
// Writes the 768 colours of the palette tinted toward red with strength f.
void player_palette_tint(const u8* palette, s32 strength, u8* out);
