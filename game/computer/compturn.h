// The computer player's record and its turn driver.
#pragma once

#include <cstddef>

#include "base/types.h"

constexpr int COMPUTER_PLAYERS_COUNT = 5;
constexpr int COMPUTER_PROCESSES_MAX = 21;
constexpr int COMPUTER_CHECKS_MAX = 15;
constexpr int COMPUTER_EVENTS_MAX = 12;

VORLAK_PACKED_BEGIN

// A process of the computer player (72 bytes). The name word holds a number, not an
// address (the record is saved and resent whole).
struct ComputerProcess {
    u32 name;
    s32 values[5]; // +4 .. +20
    u8 field_24[44];
    u32 flags; // +68: bit 1 marks the last record
};

// A check of the computer player (32 bytes).
struct ComputerCheck {
    u32 name;
    u32 flags; // +4: bit 1 marks the last record
    s32 value_8;
    u8 field_12[4];
    s32 values[4]; // +16 .. +28
};

// An event reaction of the computer player (44 bytes); a nil name ends the list.
struct ComputerEvent {
    u32 name;
    u8 field_4[24];
    s32 value_28;
    s32 value_32;
    u8 field_36[8];
};

// The computer player's record (5322 bytes).
struct ComputerPlayer {
    u8 field_0[20];
    s32 globals_20[4]; // +20, +24, +28, +32
    u8 field_36[4];
    s32 computer_type; // +40: the row of the computer types it was set up with (6..9 assistance)
    s32 global_44;
    s32 global_48;
    u8 field_52[4];
    ComputerProcess processes[COMPUTER_PROCESSES_MAX]; // +56
    ComputerCheck checks[COMPUTER_CHECKS_MAX];         // +1568
    ComputerEvent events[COMPUTER_EVENTS_MAX];         // +2048
    u8 field_2576[2746];
};

VORLAK_PACKED_END

static_assert(sizeof(ComputerProcess) == 72);
static_assert(offsetof(ComputerProcess, flags) == 68);
static_assert(sizeof(ComputerCheck) == 32);
static_assert(offsetof(ComputerCheck, values) == 16);
static_assert(sizeof(ComputerEvent) == 44);
static_assert(offsetof(ComputerEvent, value_28) == 28);
static_assert(sizeof(ComputerPlayer) == 5322);
static_assert(offsetof(ComputerPlayer, globals_20) == 20);
static_assert(offsetof(ComputerPlayer, computer_type) == 40);
static_assert(offsetof(ComputerPlayer, global_44) == 44);
static_assert(offsetof(ComputerPlayer, processes) == 56);
static_assert(offsetof(ComputerPlayer, checks) == 1568);
static_assert(offsetof(ComputerPlayer, events) == 2048);

void computer_player_set_assist_type(s32 player, s32 assist_choice);
void computer_player_setup(s32 player, s32 computer_type);
void computer_players_init();
void computer_players_process();
void computer_players_restore();
int dungeon_toggle_computer_assist(s32 dungeon_number);
