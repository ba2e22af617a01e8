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
// Writes the continue game (the whole game record with the level to continue from).
void save_continue_game(s32 level_number, u8 flag);
void use_install_path_for_data();
void use_plain_data_names();
// 1 while the data-list loader puts the install path in front of file names.
int data_names_use_install_path();
void player_palette_flash_update(Player* player);
// Makes the palette the player's current one (and shows it for the local player).
void player_set_palette(Player* player, u32 palette);
