// Level files: the files of a level in LEVELS (map%05d.dat, .flg, .own, .wib, .clm,
// .lgt, .inf, .apt, .tng, .slb, .cei), the shared DATA files (Cube.dat, tmapanim.dat,
// TMAPA%03d.dat), the slab set (SLABS.CLM, SLABS.DAT, SLABS.TNG) and data\ceiling.txt:
// their readers, writers and deleters.
//
// Every file is outside input. Each format has one decoder here, taking the loaded image
// and its length, that bounds every count, index and length before use. A decoder asked
// only to check (apply false) changes nothing, so a level is checked whole before any of
// it replaces the world.
#pragma once

#include "base/types.h"

constexpr s32 LEVEL_SCRATCH_SIZE = 65536;
constexpr s32 LEVEL_FILE_BUFFER_SIZE = 262144;
constexpr s32 TEXTURE_PAGE_SIZE = 557056;
constexpr s32 CEILING_TABLE_ENTRIES = 592;

// File sizes and limits.
constexpr s32 MAP_DAT_SIZE = 131072;
constexpr s32 MAP_FLG_SIZE = 131072;
constexpr s32 MAP_OWN_SIZE = 65536;
constexpr s32 MAP_WIB_SIZE = 65536;
constexpr s32 MAP_SLB_SIZE = 14450;
constexpr s32 MAP_CLM_SIZE = 49160;
constexpr s32 LIGHT_RECORD_SIZE = 20;
constexpr s32 LEVEL_LIGHTS_MAX = 399;
constexpr s32 APT_RECORD_SIZE = 8;
constexpr s32 LEVEL_ACTION_POINTS_MAX = 31;
constexpr s32 TNG_RECORD_SIZE = 21;
constexpr s32 LEVEL_THINGS_MAX = 2046;
constexpr s32 CUBE_FILE_SIZE = 9220;
constexpr s32 TEXTURE_ANIMATIONS_SIZE = 768;
constexpr s32 SLABS_CLM_SIZE = 49156;
constexpr s32 SLABS_DAT_SIZE = 23474;
constexpr s32 SLABS_TNG_SIZE = 9266;

extern u8 level_scratch_buffer[LEVEL_SCRATCH_SIZE];
extern u8 level_file_buffer[LEVEL_FILE_BUFFER_SIZE];
// The texture set goes to texture_page (setup.h: the data-load list's "*TEXTURE_PAGE").
// The ceiling texture of each texture number, read from data\ceiling.txt.
extern s16 ceiling_texture_table[CEILING_TABLE_ENTRIES];

// "<install path>\<dir>\<name formatted with the number>", in a buffer of its own that the
// next call reuses.
const char* level_file_path(const char* dir, const char* name_format, s32 number);

// Results of the decoders and of the level check.
enum LevelFileResult : s32 {
    LEVEL_FILE_BAD = 0,
    LEVEL_FILE_OK = 1,
};

// Decoders (1 good, 0 refused; with apply false nothing changes).
s32 decode_map_dat(const u8* data, s32 length, bool apply);
s32 decode_map_flg(const u8* data, s32 length, bool apply);
s32 decode_map_own(const u8* data, s32 length, bool apply);
s32 decode_map_wib(const u8* data, s32 length, bool apply);
s32 decode_map_lgt(const u8* data, s32 length, bool apply);
s32 decode_map_clm(const u8* data, s32 length, bool apply);
s32 decode_map_clm_old(const u8* data, s32 length, bool apply);
s32 decode_map_inf(const u8* data, s32 length, bool apply);
s32 decode_map_apt(const u8* data, s32 length, bool apply);
s32 decode_map_tng(const u8* data, s32 length, bool apply);
s32 decode_map_slb(const u8* data, s32 length, bool apply);
s32 decode_cube_table(const u8* data, s32 length, bool apply);
s32 decode_texture_animations(const u8* data, s32 length, bool apply);
s32 decode_slab_set(const u8* clm, s32 clm_length, const u8* dat, s32 dat_length, bool apply);
s32 decode_slab_object_set(const u8* data, s32 length, bool apply);
void decode_ceiling_table(const u8* data, s32 length);

// Checks every file of the level that exists (1), or reports the first bad one and
// returns 0 without changing anything.
s32 level_files_check(s32 level);

// Loads the level: 1 when loaded; 0 when MAP%05d.dat is missing (the slab set and
// texture set 0 are loaded, no map) or when a file of the level is bad (reported,
// nothing loaded; the caller returns to the front end).
s32 load_level(s32 level);
// Why the last load_level refused its level ("" when it did not): its files failed the
// check, and nothing of them replaced the world.
const char* level_refusal();
s32 load_map_dat(s32 level);
s32 load_map_flg(s32 level);
s32 load_map_own(s32 level);
s32 load_map_wib(s32 level);
s32 load_map_lgt(s32 level);
s32 load_map_clm(s32 level);
s32 load_map_inf(s32 level);
s32 load_map_apt(s32 level);
s32 load_map_tng(s32 level);
s32 load_map_slb(s32 level);
s32 load_texture_set(s32 texture_set);
// The shared DATA files, read once at start-up by the game-data initialisation.
s32 load_cube_table();
s32 load_texture_animations();
s32 convert_column_file(s32 level);
void rooms_refresh_after_load();
// Rooms built from the loaded slab map.
void rooms_from_slab_map();

// Slab set and ceiling table.
void load_slab_set();
void save_slab_set();
void ceiling_table_load();
s32 is_number_char(u8 byte);

// Writers (each returns 1).
s32 save_level_files(s32 level);
s32 save_map_dat(s32 level);
s32 save_map_own(s32 level);
s32 save_map_wib(s32 level);
s32 save_map_lgt(s32 level);
s32 save_map_clm(s32 level);
s32 save_map_inf(s32 level);
s32 save_map_apt(s32 level);
s32 save_map_tng(s32 level);
s32 save_map_slb(s32 level);
s32 save_cube_table();
s32 save_texture_animations();

// Deleters (each returns 1; a missing file is no error).
s32 delete_map_dat(s32 level);
s32 delete_map_own(s32 level);
s32 delete_map_wib(s32 level);
s32 delete_map_clm(s32 level);
s32 delete_map_lgt(s32 level);
s32 delete_map_tng(s32 level);
s32 delete_map_dor(s32 level);
s32 delete_texture_animations();
s32 delete_level_files(s32 level);

s32 file_exists(const char* path);
s32 copy_file_to_drive(const char* source, char drive, const char* directory, const char* name, u8* buffer,
                       s32 buffer_size);
