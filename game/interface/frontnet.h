// The network front end: the service list (front-end state 4, GUI menu 20), the set-up of a
// serial cable (state 16, menu 24) or a modem (state 15, menu 23), and the network game list
// (state 5, menu 21), where the player names himself, joins a game or creates one and goes on
// to the lobby. The module owns the network configuration file SAVE\CONFIG.NET, the start of
// the network library for a chosen service and the message box of network failures.
//
// CONFIG.NET is the NetConfig record as it stands, 130 bytes. Outside input: a file that
// does not open or holds fewer bytes gives the defaults; of a whole one every value is
// bounded before it is shown or used: a port outside -1..7 and a speed outside -1..7 become
// none (-1), an interrupt number outside 1..15 becomes the port's standard one, and every
// string is ended at its last byte. A game's name and a player's name from the library are
// ended within their fields before they are copied.
//
// Everything here is this machine's own: nothing draws from game_seed and no rule reads it.
#pragma once

#include "base/types.h"
#include "game/interface/frontend_lobby.h"

#include <cstddef>

struct GuiButton;
struct GuiButtonInit;

// ---- The network configuration ------------------------------------------------------------------

constexpr u32 NET_CONFIG_PORTS = 8;      // COM1..COM8 (the set-up screens offer the first 4)
constexpr u32 NET_CONFIG_SPEEDS = 8;     // the speed names
constexpr u32 NET_CONFIG_TEXT_SIZE = 20; // each string with its terminator

VORLAK_PACKED_BEGIN
struct NetConfig {
    s8 com_port;                            // 0: 0..3 for COM1..COM4 (a file may hold up to 7), -1 none
    u8 irq[NET_CONFIG_PORTS];               // 1: the interrupt number of COM1..COM8
    s8 speed;                               // 9: index into the speed names, -1 none
    char init_command[NET_CONFIG_TEXT_SIZE];   // 10: the modem's initialisation command
    char dial_command[NET_CONFIG_TEXT_SIZE];   // 30
    char hangup_command[NET_CONFIG_TEXT_SIZE]; // 50
    char answer_command[NET_CONFIG_TEXT_SIZE]; // 70: the auto-answer command
    char phone_number[NET_CONFIG_TEXT_SIZE];   // 90
    char player_name[NET_CONFIG_TEXT_SIZE];    // 110
};
VORLAK_PACKED_END
static_assert(sizeof(NetConfig) == 130);
static_assert(offsetof(NetConfig, irq) == 1);
static_assert(offsetof(NetConfig, speed) == 9);
static_assert(offsetof(NetConfig, init_command) == 10);
static_assert(offsetof(NetConfig, dial_command) == 30);
static_assert(offsetof(NetConfig, hangup_command) == 50);
static_assert(offsetof(NetConfig, answer_command) == 70);
static_assert(offsetof(NetConfig, phone_number) == 90);
static_assert(offsetof(NetConfig, player_name) == 110);

// The live record and the defaults (no port, IRQ 4, 3, 4, 3..., no speed, "ATZ", "ATDT",
// "ATH", "ATS0=1", no number; the player name is language text 404, set by load_net_config).
extern NetConfig net_config;
extern const NetConfig net_config_defaults;

// The port names "COM1".."COM8" and the speed names "9600".."115200", "ISDN"; "" out of range.
const char* net_port_name(s32 port);
const char* net_speed_name(s32 speed);
// The speed index of "ISDN" (offered on the modem screen only).
constexpr s32 NET_SPEED_ISDN = 7;

// Reads SAVE\CONFIG.NET into the live record, bounded as above; a missing or short file gives
// the defaults with language text 404 as the player name. 1 when the file was read, else 0.
int load_net_config();
// Writes the live record (its four modem commands in upper case first) as a new
// SAVE\CONFIG.NET; a file that cannot be made is not written.
void save_net_config();

// ---- The network service ------------------------------------------------------------------------

// The service last started: 0 serial cable, 1 modem, 2 and up the others (IPX); -1 while none
// runs (before the first start, after the game list's back).
extern s32 net_service;
// Nonzero when the chosen network service is the serial or the modem link (a two-player link).
int net_service_is_serial_or_modem();
// The exchange buffer of the lobby and the network map: 4 records of 12 bytes.
constexpr u32 NET_FRONTEND_BLOCK_SIZE = 12;
extern u8 net_exchange_buffer[4 * NET_FRONTEND_BLOCK_SIZE];

// Starts the network library for the service (at most 2 players and the link settings of the
// set-up screen for serial and modem, else 4), then enters the game list: 1. A failure shows
// the box of code -800 (not for the serial cable) and gives 0.
int net_start_service(s32 service);
// Starts the service last started again (after a two-player link broke); 0 when none was.
int net_restart_service();
// Shows the failure message of a network code in the message box until Escape or 3 seconds:
// 7, 6, 5, 4 the modem's answers; -1 no answer; -2 no game answered; -800 no start; -801 no
// game made; -802 no game joined. Any other code is reported ("Unknown modem error").
void net_error_box(s32 code);
// The language text of a code's message, -1 for an unknown code.
s32 net_error_text(s32 code);

// ---- The network game list ----------------------------------------------------------------------

constexpr s32 NET_GAMES_MOST = 32;
constexpr s32 NET_PLAYER_NAMES_MOST = 4;
constexpr u32 NET_NAME_SIZE = 20;

// The local player's name; the names of the players of the selected game (the lobby: of the
// joined game) and their count.
extern char net_local_name[NET_NAME_SIZE];
extern char net_player_names[NET_PLAYER_NAMES_MOST][NET_NAME_SIZE];
extern s32 net_player_count;
// The games listed this frame, and the selected game's row and identifier (-1 none).
s32 net_games_count();
const char* net_game_name(s32 row);
extern s32 net_selected_game;
extern s32 net_selected_game_id;

// The name a game created by this player takes: the local name, or "%s (%d)" of the local
// name and n + 1, n being the number of listed games whose name, cut before its first
// apostrophe, is the local name, when n is not 0.
void net_new_game_name(char* out, size_t size);

// ---- The screens' routines (the front end's state machine) --------------------------------------

void frontnet_services_setup();
void frontnet_services_update();
void frontnet_link_setup(int modem);
void frontnet_link_update();
void frontnet_games_setup();
void frontnet_games_update();
// The button tables of menus 20 (services), 21 (games), 23 (modem) and 24 (serial).
extern const GuiButtonInit frontnet_services_menu_buttons[];
extern const GuiButtonInit frontnet_games_menu_buttons[];
extern const GuiButtonInit frontnet_modem_menu_buttons[];
extern const GuiButtonInit frontnet_serial_menu_buttons[];
// The routines the buttons run (tests press them through the GUI).
void frontnet_join_click(GuiButton* button);
void frontnet_create_click(GuiButton* button);
