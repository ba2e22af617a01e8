// What the game builds once at start-up: graphic remap tables, object model defaults,
// colour look-up files, spiral offsets, key names, creature table corrections and
// scores; and the start of the sound system.
#pragma once

#include "base/types.h"

// ---- One-time initialisation ------------------------------------------------------------

void init_game_data_once();

// Two tables by graphic number: -1 keeps the graphic, else the graphic to use instead.
// The first serves the sprite sets other than 2 and 3, the second sets 2 and 3.
constexpr int GRAPHIC_REMAP_ENTRIES = 982;
extern s16 graphic_remap_tables[2][GRAPHIC_REMAP_ENTRIES];
void graphic_remap_tables_init();

// The start values of an object model (a row of the record's object_config).
struct ObjectConfigView {
    u16 start_health;
    u8 fall_acceleration;
    u8 draw_flag_02;
    u8 is_heart;
    u8 resists_shots; // shots without the resistance-breaking flag pass it by
    u8 not_moved;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    u8 light_is_dynamic;
};
constexpr int OBJECT_CONFIG_ROW_SIZE = 29;
constexpr int OBJECT_CONFIG_ROWS = 135;
ObjectConfigView object_config_view(s32 model);
void object_config_init();

// Colour look-up tables of the renderer and the GUI, kept in DATA\colours.col,
// DATA\redpal.col and DATA\whitepal.col under the install path. Each file is built from
// the game palette when missing, and built again when the palette it was built from has
// changed: DATA\colours.sum holds the palette's checksum (8 hexadecimal digits and a line
// feed), written beside the files whenever they are built.
extern u8 colour_cube_table[4096];
extern u8 red_tint_table[256];
extern u8 white_tint_table[256];
void colour_palettes_load();
// The checksum colours.sum holds for a palette of 768 bytes.
u32 colour_palette_checksum(const u8* palette);

// The square spiral of offsets around (0, 0), used to search outward from a subtile.
constexpr int SPIRAL_OFFSETS_COUNT = 2500;
struct SpiralOffset {
    s8 dy;
    s8 dx;
    s16 packed; // dx + 256 dy
};
extern SpiralOffset spiral_offsets[SPIRAL_OFFSETS_COUNT];
void spiral_offsets_init();
// The point after (x, y) on the spiral.
void spiral_step(s32* x, s32* y);

// By keyboard scan code (extended keys + 128): 0 none, a negative value the character
// whose code is its negation, a positive value the text number of the key's name.
extern s32 key_name_table[256];
void key_name_table_init();

// Mends inconsistent creature statistics (each correction reported).
void creature_stats_fix();
// Fills creature_scores from the five fighting values of each kind.
void creature_scores_init();

// ---- Sound ----------------------------------------------------------------------------

void sound_system_start();
// The settings' volumes on the sound library: CD audio from the music volume, samples and
// MIDI from the sound volume.
void game_volumes_apply();
// Stops every sample the sound library plays.
void game_sound_stop_all_samples();
// Serves the streamed sound once a turn.
void game_stream_sound_service();
// Stops CD audio and the music.
void game_cd_audio_stop();
void game_music_stop();
// Shuts the sound library down.
void game_sound_shutdown();
