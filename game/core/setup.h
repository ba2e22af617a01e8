// Start-up and shut-down of the game program, the command line, and the two screen-mode
// switches between the front end's screen and the in-game screen.
#pragma once

#include "base/types.h"

struct ZkSprite;

constexpr int kGameTextCount = 886;

extern char exit_message[128];
extern u32 exit_message_pending;
// The program's exit status: 0, or 1 when it ends on a failure the player was shown.
extern int exit_status;
extern u32 sound_disabled;
extern s32 memory_class;
extern char program_directory[150];
extern double moon_phase_value;
extern const char* game_texts[kGameTextCount];
extern u8* text_file_buffer;
// The loaded level-name file LEVELS\\LEVELS.TXT and its length; null while none is loaded.
const char* level_names_text(u32* length);

struct ProcessorInfo {
    u32 signature; // family in bits 8-11
    u32 features;
    u32 tsc_usable; // family 5 or more with feature bit 4
    char vendor[13];
};
extern ProcessorInfo processor_info;

extern u8* graphics_heap;
extern u32 graphics_heap_size;
extern u8* sound_heap;
extern u32 sound_heap_size;

// Screen geometry of the game, in 640-wide game units.
extern u16 screen_width;
extern u16 screen_height;
extern u16 pixel_scale;
// The pixel scale, at least 1.
inline s32 screen_pixel_scale() {
    return pixel_scale > 0 ? pixel_scale : 1;
}

// The in-game GUI sheets (`gui_sheet`, `gui2_sheet`: their ZkSprite records, set up) and the
// 64 x 64 panel texture, as the in-game data list loaded them (null while none is loaded).
extern u8* gui_sprite_table;
extern u8* gui_sprite_table_end;
extern u8* gui2_sprite_table;
extern u8* gui2_sprite_table_end;
extern u8* slab_sprite_data;
extern u8* slab_sprite_data_end;
// The in-game text font (`font2`): its ZkSprite records, set up.
extern u8* font_table;
extern u8* font_table_end;

extern u32 frontend_data_loaded;

// Colour look-up tables of the drawers; fade_table and ghost_table lie one after the other,
// followed by a reserved tail, as in tables.dat.
constexpr u32 kFadeTableSize = 64 * 256;
constexpr u32 kGhostTableSize = 256 * 256;
constexpr u32 kTablesFileSize = 84224;
constexpr u32 kTintTablesSize = 41 * 256;
extern u8 colour_tables[kTablesFileSize];
extern u8* const fade_table;
extern u8* const ghost_table;
extern u8 tint_tables[kTintTablesSize];

// 32 x 32 texture blocks of the texture page: 8 across a 256-byte row, 74 block rows
// (slots 544..591 are used by the level's extra textures).
constexpr int kTextureBlocks = 592;
extern u8* texture_block_pointers[kTextureBlocks];
extern u8* texture_page;

extern s32 random_offset_table[512];

// The game palette (768 bytes of 6-bit colours; the game list's data\palette.dat).
extern u8* game_palette;
// The palette of a player palette number (PLAYER_PALETTE_*: 1 the game palette, 2 the blue,
// 3 the lightning palette), or null for another number or one not loaded.
const u8* game_palette_numbered(u32 number);
// The data list's back-screen buffer (307,200 bytes): the hi-res map picture and lens source.
extern u8* back_screen_block;

// The player this machine plays.
extern u8 my_player_number;

int main_program(int argc, char** argv);
int parse_command_line(int argc, char** argv);
int game_startup();
int game_shutdown();
int screen_mode_switch(int mode);
int frontend_screen_mode_switch(int mode);
// The front-end font of a style (0..3, LDATA\FRONTFT1..4) as the front-end mode loaded and set
// it up; null while it is not loaded or for another style.
ZkSprite* frontend_font_sheet(int style);

void memory_class_detect();
int heaps_setup();
int legal_and_intro();
void loading_screen_show();
void text_file_load();
// Points game_texts at the strings of a loaded text file of the given length; texts past
// the end of the file are empty.
void text_file_index(const u8* buffer, u32 length);
int game_data_load();
int gui_data_load();
int pointer_sprites_load(int hi_res);
void pointer_sprites_free(int hi_res);
// Loads the pointer sheet of the screen kind (by the memory class: the full or the small one)
// and sets it up; 1 on success.
int pointer_sheet_load(int hi_res);
// Sprite n of the loaded pointer sheet, or null when none is loaded or it holds no such record.
ZkSprite* pointer_sheet_sprite(s32 number);
void colour_tables_load();
void tint_tables_load();
void random_offset_table_init();
void processor_identify(ProcessorInfo* info);
u32 processor_speed_khz(const ProcessorInfo* info);
u32 sound_heap_size_for_class(s32 memory_class_value);
int processor_family(const ProcessorInfo* info);
