// Saved games: the catalogue of the eight save slots (SAVE\SAVE.CAT), the saved game of a
// slot (SAVE\GAME%04d.SAV, an image of the whole game record) and the continue file
// (SAVE\CONTINUE.SAV, the same image), all in the SAVE folder of the program directory.
// After the game record was replaced (a load, a network resynchronisation)
// game_record_reinit rebuilds what is derived from it.
//
// A saved game is outside input: it is read whole into a buffer of its own and checked
// (its length, its version words, the record's pool counters) before it replaces the
// record, so a file that cannot be used leaves the running game as it was.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/structs.h"

constexpr u32 SAVE_SLOTS_COUNT = 8;
constexpr u32 SAVE_SLOT_NAME_SIZE = 15; // terminating zero included
constexpr u32 SAVE_CATALOGUE_SIZE = 136;
constexpr u32 SAVED_GAME_SIZE = 1382437;
// The version words stamped at offsets 1 and 5 of a saved game.
constexpr u32 GAME_RECORD_VERSION_1 = 1;
constexpr u32 GAME_RECORD_VERSION_2 = 8;
// The announcements after a load and after a save.
constexpr s32 ANNOUNCE_GAME_LOADED = 102;
constexpr s32 ANNOUNCE_GAME_SAVED = 103;

VORLAK_PACKED_BEGIN
// A catalogue entry (17 bytes).
struct SaveSlot {
    u8 used;                        // 0: 1 used, 0 empty
    u8 reserved;                    // 1: 0
    char name[SAVE_SLOT_NAME_SIZE]; // 2: zero-terminated
};
VORLAK_PACKED_END

static_assert(sizeof(SaveSlot) == 17);
static_assert(offsetof(SaveSlot, used) == 0);
static_assert(offsetof(SaveSlot, reserved) == 1);
static_assert(offsetof(SaveSlot, name) == 2);
static_assert(SAVE_SLOTS_COUNT * sizeof(SaveSlot) == SAVE_CATALOGUE_SIZE);
static_assert(sizeof(Game) == SAVED_GAME_SIZE);
static_assert(sizeof(Game::saved_game_name) == SAVE_CATALOGUE_SIZE);

// The catalogue held in the game record (`save_catalogue`): the 136 bytes at
// Game::saved_game_name.
inline u8* save_catalogue() {
    return reinterpret_cast<u8*>(game.saved_game_name);
}
// The entry of a slot in a catalogue buffer of 136 bytes (slot 0 for a slot out of range).
inline SaveSlot* save_catalogue_slot(u8* catalogue, u32 slot) {
    return reinterpret_cast<SaveSlot*>(catalogue) + (slot < SAVE_SLOTS_COUNT ? slot : 0);
}
// What the save menu does before it saves: marks the slot used and copies the name into
// it (at most 14 characters are kept). 0 for a slot out of range.
s32 save_catalogue_set(u32 slot, const char* name);

// Reads SAVE\SAVE.CAT into the 136-byte buffer; a catalogue that cannot be read (missing,
// of another length) gives eight empty slots. Every name comes back zero-terminated.
void save_catalogue_load(u8* catalogue);
// Writes the 136 bytes; 1 when written, else 0.
s32 save_catalogue_save(const u8* catalogue);

// Saves the game record in the slot (0..7): the catalogue first, then the record with its
// head stamped. 1 when saved, else 0 (the slot's earlier saved game is kept).
s32 savegame_save(s32 slot);
// Loads the slot's saved game. 1 when loaded (or, for a file of another version of the
// record, when its level was started afresh); 0 when the file could not be used, and
// then the game record is as it was.
s32 savegame_load(s32 slot);
// Rebuilds what is derived from the game record after it was replaced.
void game_record_reinit();

// The continue file: the whole record with byte 9 holding the level to continue from
// (0 when the flag is 0, which is reported). 1 when written, else 0.
s32 continue_game_save(s32 level, u8 flag);
// 1 when SAVE\CONTINUE.SAV has the length of a game record.
s32 continue_game_file_ok();
// Reads the first 10 bytes of the continue file; 1, or 0 when the file is not a game
// record or cannot be read.
s32 continue_game_read_head(u8* head);

// The decoding place of a saved game: 1 when the image (length bytes) may replace the
// game record, else 0 with the reason in *reason. *other_version is set when the image is
// a readable head of another version of the record (its level can be started afresh).
s32 saved_game_check(const u8* image, u32 length, bool* other_version, const char** reason);

// The host path of a slot's saved game ("<program directory>\SAVE\GAME0003.SAV").
void savegame_file_name(s32 slot, char* out, u32 size);
