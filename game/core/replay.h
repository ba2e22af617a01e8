// Recorded games: the packet file. A game is recorded as the packets of each of its turns
// (player slots 0 to 3) with a check value of the world, and played back by feeding the
// recorded packets to the turns in place of the input and the network.
//
// File layout (little-endian): a 15-byte head (PacketFileHeader), then one 72-byte
// record per game turn (PacketFileTurn). The number of turns is (length - 15) / 72.
//
// A packet file is outside input: packetfile_open_load checks the head (its first word
// 0, a level 1..255, player masks of players 0..4 only, the computer mask within the
// slot mask, a checksum flag of 0 or 1) and refuses a file that fails; every record read
// is bounded by the number of whole records in the file.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/structs.h"

VORLAK_PACKED_BEGIN
struct PacketFileHeader {
    u32 reserved_a;   // 0: always 0
    u32 level_number; // 4
    u32 script_seed;  // 8: the game's script_random_seed (0 in files of other recorders)
    u8 slot_mask;     // 12: bit p set when player p was in use
    u8 computer_mask; // 13: bit p set when player p was in use and had left the game
    u8 checksum_flag; // 14: 1 when the records carry check values
};

// The record of one turn: the packets of slots 0..3 as exchanged, before they were applied.
struct PacketFileTurn {
    Packet packets[4]; // 0
    u32 check_value;   // 68: packet_file_checksum, or 0
};
VORLAK_PACKED_END

static_assert(sizeof(PacketFileHeader) == 15);
static_assert(offsetof(PacketFileHeader, level_number) == 4);
static_assert(offsetof(PacketFileHeader, script_seed) == 8);
static_assert(offsetof(PacketFileHeader, slot_mask) == 12);
static_assert(offsetof(PacketFileHeader, computer_mask) == 13);
static_assert(offsetof(PacketFileHeader, checksum_flag) == 14);
static_assert(sizeof(PacketFileTurn) == 72);
static_assert(offsetof(PacketFileTurn, check_value) == 68);
static_assert(sizeof(Game::packet_file_header) == sizeof(PacketFileHeader));

constexpr u32 PACKET_FILE_HEADER_SIZE = sizeof(PacketFileHeader);
constexpr u32 PACKET_FILE_TURN_SIZE = sizeof(PacketFileTurn);
constexpr u32 PACKET_FILE_RECORDED_SLOTS = 4;

// Recording. Opens the file named by packet_file_name anew and writes its head (level
// start, while packet_save_requested is set). Refused while a packet file is played back
// (it would overwrite the file being played). 1 when open, else 0 (reported).
s32 packetfile_open_save();
// Appends this turn's packets of slots 0..3 and the check value, then flushes (every turn
// while packet_save_requested is set). Nothing while no file is open.
void packetfile_write_turn();

// Playback. Opens a packet file for reading and takes its head: 1, or 0 when the file
// cannot be opened or its head is refused (reported; nothing else changes then).
s32 packetfile_open_load(const char* file_name);
// Starts the level of the packet file named by packet_file_name with the recorded
// players. 1 when started; 0 when the file was refused (no level is started).
s32 packetfile_level_start();
// Fills the packets of slots 0..3 with record n and checks the world against it (once a
// turn while a playback runs, n = packet_file_turn; the caller then advances
// packet_file_turn by one). While the game is paused, records without any action are
// consumed up to the next record with one.
void packetfile_read_turn(u32 n);

// Closes an open packet file and forgets its handle.
void packet_file_close();

// The decoding place of a head: 1 when the 15 bytes may be played, else 0 with the reason.
s32 packet_file_header_check(const u8* bytes, const char** reason);
// The number of whole turn records in a file of the given length (0 for a length below
// the head).
u32 packet_file_turns_for_length(s64 length);
