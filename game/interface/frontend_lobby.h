// The network lobby (front-end state 6, menu 22) and the level-name file.
//
// In the lobby every machine puts one 12-byte record into the network library's exchange each
// frame and applies everybody's records in player order, so that all machines keep the same
// chat log, alliance byte and computer-players option; nothing is decided on one machine alone.
// Record (little-endian, packed; the first four bytes are the library's):
//   4 u8  bit 0 present, bits 1-2 the sender's computer-players option, bits 3-7 message kind
//   5 s8  the sender's alliance byte (-1 not yet known)
//   6 u16 version major, 8 u16 version minor
//   10 s8 argument a, 11 s8 argument b
// A peer's record is outside input: a kind other than 0, 3, 4, 7 and 8, alliance players
// outside 0..3 (or a pair the sender is not part of), an option outside 0..2 and a scan code
// outside the key tables are dropped with a report.
//
// LEVELS\LEVELS.TXT: one line per multiplayer level, "level players x y name" with exactly one
// separator after each number; a level number of 0 (or no number) ends the list; at most 100
// levels are read; a name runs to the carriage return. Numbers are read as far as their digits
// go; a level outside 1..255 or a player count outside 2..4 ends the list with a report.
#pragma once

#include "base/types.h"

struct GuiButtonInit;

constexpr s32 LOBBY_PLAYERS = 4;
constexpr s32 LOBBY_RECORD_SIZE = 12;
constexpr s32 LOBBY_CHAT_LINES = 8;
constexpr s32 LOBBY_CHAT_SIZE = 64;        // a line: up to 63 characters and its end
constexpr s32 LOBBY_CHAT_WIDTH_LIMIT = 420; // pixels in the normal font
constexpr s32 NETWORK_LEVELS_MOST = 100;

VORLAK_PACKED_BEGIN
struct LobbyRecord {
    u8 library[4];    // the network library's
    u8 flags;         // LRF_PRESENT, the option in bits 1-2, the message kind in bits 3-7
    s8 alliances;     // the sender's alliance byte
    u16 version_major;
    u16 version_minor;
    s8 argument_a;
    s8 argument_b;
};
VORLAK_PACKED_END
static_assert(sizeof(LobbyRecord) == LOBBY_RECORD_SIZE);

enum : u8 { LRF_PRESENT = 0x01 };

// Message kinds (bits 3-7 of the flags byte); one a player a frame.
enum LobbyMessageKind : u8 {
    LMK_NONE = 0,
    LMK_START = 3,           // the start button: start when every version agrees
    LMK_ALLIANCE = 4,        // a, b: toggle the alliance of the two
    LMK_COMPUTER_PLAYERS = 7, // a: the option's new value
    LMK_KEY = 8,             // a: scan code; b: 1 with a Shift key down
};

struct LobbyChatEntry {
    u8 player;
    char text[LOBBY_CHAT_SIZE];
};

// The lobby, the same on every machine once the frame's records are applied.
struct LobbyState {
    LobbyChatEntry log[LOBBY_CHAT_LINES];
    s32 log_count;
    s32 view_position;                         // the first log line in view
    s8 alliances;                              // one bit a pair of players; -1 not yet known
    s32 most_players_seen;                     // two-player link: the most players in use seen
    char chat_lines[LOBBY_PLAYERS][LOBBY_CHAT_SIZE]; // each player's line being typed
    s32 versions[LOBBY_PLAYERS];               // major x 256 + minor, from each one's record
};
extern LobbyState lobby;

// Set when the lobby starts the network map with every version agreeing (the map then runs
// over the network); cleared by the map's tear-down and by the one-player map start.
extern u8 net_map_network_running;

// The computer-players option for free dungeons: 0 off, 1 on, 2 undecided (as the lobby's
// set-up leaves it). Only 1 makes computer opponents at level start.
int lobby_computer_players_option();
void lobby_set_computer_players_option(int option);

// The pair's bit of the alliance byte (0 on the diagonal and outside 0..3).
u8 lobby_alliance_mask(s32 player_a, s32 player_b);
// Nonzero when the lobby marks the two as allied (or they are the same).
int lobby_players_allied(s32 player_a, s32 player_b);
// Sets the pair's bit when they are not allied, else clears it.
void lobby_toggle_alliance(s32 player_a, s32 player_b);

// State 6's set-up: the chat, its positions and the counters cleared, the alliance byte -1,
// every player's line cleared.
void lobby_setup();
// State 6's update: the frame's exchange and the records applied.
void lobby_update();
// State 6's input after the GUI: the last key typed sent as a key message.
void lobby_keys();
// Queues this frame's message; 1 when queued, 0 when one is queued already.
int lobby_send_message(u8 kind, s8 a, s8 b);
// Applies the frame's four records in player order (steps of the update after the exchange);
// the local player's number is the library's slot of this machine.
void lobby_apply_records(LobbyRecord* records, s32 local_player);
// A key message of the player: Backspace, Enter, or a character for his line.
void lobby_chat_key(s32 player, s32 scan_code, bool shifted);
// Adds a line to the log (the oldest goes when full; the last four stay in view).
void lobby_add_chat_line(s32 player, const char* text);
// 1 when every present record carries the same version.
int lobby_versions_agree(const LobbyRecord* records);

// GUI menu 22.
extern const GuiButtonInit lobby_menu_buttons[];

// ---- The level-name file ------------------------------------------------------------------------

struct NetworkLevel {
    u8 level;    // 1..255
    u8 players;  // 2..4
    s32 x, y;    // its flag on the network map (map coordinates)
    char name[64];
};
struct NetworkLevelList {
    NetworkLevel levels[NETWORK_LEVELS_MOST];
    s32 count;
};
extern NetworkLevelList network_levels;

// Parses the loaded LEVELS\LEVELS.TXT into network_levels (empty when none is loaded).
void parse_level_names();
// Parses a text of the level-name file's form (length bytes, no terminator needed).
void parse_level_names_text(const char* text, u32 length, NetworkLevelList* list);
// True when the level is in the list.
bool level_is_network_level(s32 level);
// The level's name in the list, nullptr when it is not listed.
const char* network_level_name(s32 level);
