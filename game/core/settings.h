// The install configuration (VORLAK.CFG) and the player's settings (SAVE\SETTINGS.DAT).
#pragma once

#include "base/types.h"

VORLAK_PACKED_BEGIN
struct KeyBinding {
    u8 code;      // scan code (set 1), 0x80 added for the extended keys
    u8 modifiers; // 0x01 shift, 0x02 control, 0x04 alt
};

struct GameSettings {
    u8 view_detail;        // 3D view detail 0..3
    u8 thing_lights;       // nearest lights that light a thing
    u8 sight_radius_index; // creature sight radius used while exploring
    u8 player_mode_option; // the local player's mode byte becomes 5 when set, else 2
    u8 options_menu_option;
    u8 view_option_packet;
    u8 sound_volume; // 0..127
    u8 music_volume; // 0..127
    u8 view_option_kind;
    u8 palette_level; // 0..4
    u8 reserved;
    u32 screen_mode; // in-game ZkScreenMode: 1 or 13
    KeyBinding keys[32];
    u8 player_flag;
    u8 mouse_option;
    u8 mouse_speed; // movement x (speed + 1)
};
VORLAK_PACKED_END
static_assert(sizeof(GameSettings) == 82);
static_assert(offsetof(GameSettings, screen_mode) == 11);
static_assert(offsetof(GameSettings, keys) == 15);
static_assert(offsetof(GameSettings, player_flag) == 79);
static_assert(offsetof(GameSettings, mouse_speed) == 81);

extern GameSettings game_settings;
extern const GameSettings default_settings;

extern char install_path[150];
extern s32 install_language;

int load_install_config();
// Reads a configuration file's text (what load_install_config does after reading the file).
int install_config_parse(const char* text, u32 length);
int settings_load();
// Brings every byte of the settings that chooses from a table or a fixed range (detail, lights,
// view distance, view kind, wall height, volumes, palette) within it, each one out of range
// reported and set to its largest value; how many were out of range. settings_load runs it on
// what it reads.
int settings_bound(GameSettings* settings);
int settings_save();
int install_config_write(int language, int install_type, const char* directory, const char* path);
