// The lockstep packets: one Packet per player per game turn carries the player's input
// and a checksum byte of the sender's world. This module fills and clears the packets,
// compares their checksums, applies each player's packet in player order, pauses the
// game and lets players leave. The actions a packet carries are applied by the packet
// action handlers (packet_actions.cpp, packet_dungeon.cpp).
//
// One machine: the input layer writes the local packet, netsync_turn applies it and
// clears all packets, every turn. Several machines: netsync_turn hands the local packet
// to net_exchange_turn_packets (the seam of the network exchange) before the packets are
// compared and applied, and a mismatch goes to resync_game_record.
#pragma once

#include "base/types.h"
#include "game/core/player.h"
#include "library/network/network.h"

struct Packet;
struct Thing;

// Packet::key_flags.
enum : u8 {
    PKF_FAST = 0x01,
    PKF_HAND_ACTION_MASK = 0x1E, // bits 1..4: (key flags / 2) mod 16
    PKF_GAME_KEY_27 = 0x20,
    PKF_GAME_KEY_28 = 0x40,
};

// Packet::control_flags, low byte (camera or possessed creature) and high byte (pointer).
enum : u16 {
    PCF_ROTATE_A = 0x0001,
    PCF_ROTATE_B = 0x0002,
    PCF_FORWARD = 0x0004,
    PCF_BACKWARD = 0x0008,
    PCF_SIDE_A = 0x0010,
    PCF_SIDE_B = 0x0020,
    PCF_ZOOM_IN = 0x0040,
    PCF_ZOOM_OUT = 0x0080,
    PCF_LEFT_PRESSED = 0x0100,
    PCF_RIGHT_PRESSED = 0x0200,
    PCF_LEFT_HELD = 0x0400,
    PCF_RIGHT_HELD = 0x0800,
    PCF_LEFT_RELEASED = 0x1000,
    PCF_RIGHT_RELEASED = 0x2000,
    PCF_ON_PANEL = 0x4000,
    PCF_ON_MAP = 0x8000,
};

// Action codes that this module itself gives meaning to.
enum : u8 {
    PCKA_LEVEL_START = 10,
    PCKA_LEVEL_CHECKSUM = 12,
    PCKA_CHAT_KEY = 121,
};

// Player::player_flags bit: the player is typing a chat message.
constexpr u8 PLF_TYPING = 0x04;
// Player::additional_flags bit (third flags byte): keep the session after the level.
constexpr u8 PLAF_KEEP_SESSION = 0x10;
// The leave mark: bit 0x02 of the player's sixth byte (renderer-state byte 5).
constexpr u8 PLAYER_LEAVE_MARK = 0x02;

constexpr u32 PACKETS_BYTES = 85;

// ---- Player fields of the packet actions ------------------------------------------------
// The Player record holds these among its unnamed bytes; the offsets are part of the
// saved-game image. Access them only through these functions.
constexpr u32 PLAYER_OFFSET_HAND_LIGHT = 1120;      // u16
constexpr u32 PLAYER_OFFSET_CHAT_TEXT = 1123;       // 64 characters, NUL-terminated
constexpr u32 PLAYER_OFFSET_KEY_STATE = 1111;       // two u8
constexpr u32 PLAYER_OFFSET_INSTANCE_TARGET = 1113; // u16
constexpr u32 PLAYER_OFFSET_VIEW_TARGET = 1115;     // u16 x, u16 y
constexpr u32 PLAYER_OFFSET_MAP_ZOOM = 1192;        // u16, 256 at start
constexpr u32 PLAYER_OFFSET_VIEW_DETAIL = 1194;     // u8
constexpr u32 PLAYER_OFFSET_TURN_DIVISOR = 1195;    // u16: possession turning, below 1 counts as 1
constexpr u32 PLAYER_CHAT_TEXT_SIZE = 64;
constexpr u32 PLAYER_CHAT_TEXT_MAX = 62; // characters kept

u16 player_field_u16(const Player* player, u32 offset);
void player_field_set_u16(Player* player, u32 offset, u16 value);
u8 player_field_u8(const Player* player, u32 offset);
void player_field_set_u8(Player* player, u32 offset, u8 value);
char* player_chat_text(Player* player);

// ---- The packet -----------------------------------------------------------------------

// Stores the action and its two parameters; nothing else of the packet changes.
void packet_set_action(Packet* packet, u8 action, u16 param1, u16 param2);
// ORs the flags into the control-flag word.
void packet_add_control_flags(Packet* packet, u16 flags);
// The packet of the player's packet slot (the nil slot 0 for a slot out of range).
Packet* player_packet(const Player* player);
// The local player's packet.
Packet* local_packet();
// All 85 bytes of the record's packets become zero.
void packets_clear();

// The low byte of the sum, plus the low byte of game_seed, modulo 256.
u8 packet_checksum_byte(u32 sum);

// ---- The turn ---------------------------------------------------------------------------

// Once a turn from the turn update: exchange (network games), compare, record, apply,
// clear, resynchronise.
void netsync_turn();
// 1 when the checksum bytes of the present players' packets are not all equal.
int netsync_checksums_differ();
// Applies one player's packet.
void packet_process_player(Player* player);
// At the start of a level loaded for play (front end) and after a saved game is loaded.
void netsync_level_start();

// ---- The network ------------------------------------------------------------------------
// In a network game the packets are the network library's exchange buffer (block size 17,
// one block per session slot; the library's message header takes the first four bytes of
// every block). The session's player list is the library's player list: an entry is
// present while its active word is nonzero.

constexpr u32 NET_SESSION_SLOTS = 4;
constexpr u32 PACKET_BLOCK_SIZE = 17;
// The game record goes out in pieces of this many bytes (32 whole ones and a rest of 5).
constexpr u32 RESYNC_PIECE_SIZE = 43201;
constexpr u32 RESYNC_PROGRESS_TOTAL = 32;

// The session's player list, handed to ZtNetwork_Init by the lobby (least form until the
// lobby lands: this module holds it).
NetPlayerInfo* net_session_players();
// The names of the players as the level start took them from the session (outside the
// record; empty for players not from the session).
const char* net_player_name(u32 player_number);
// The number of human players the level start counted (1 in a one-human game).
u8 human_player_count();
// Whether the session slot has a present entry.
bool net_session_slot_present(u32 slot);
// Exchanges the local packet with all machines so that each packet slot holds the packet
// of its session player (ZtNetwork_Exchange). 0 when every slot holds this turn's packet.
s32 net_exchange_turn_packets(Packet* local);
// Number of present entries in the session's player list.
s32 net_session_present_count();
// The host (the present player with the lowest number) resends the whole game record to
// every other machine through the library's bulk transfer; every machine keeps its own
// local settings, view window and packet-file state, and rebuilds what is derived from the
// record. A client that does not receive the whole record, or receives one that cannot be
// used, keeps its own record (the next turn's comparison asks again).
void resync_game_record();
// How many received records this program has refused (since it started).
u32 resync_records_refused();
// Resynchronisations this machine took part in, and the pieces of the record it sent or
// received in them (counted where they happen, for the test tools).
u32 resync_count();
u32 resync_pieces_moved();
// The host of a resynchronisation: the lowest-numbered present player, 5 when none.
s32 resync_host_player();
// Called after every call of the game into the network library that can wait (the
// exchanges, each piece of the bulk transfer), before the game touches its record again.
// None by default; tests that run several machines in one process swap each machine's
// world in here.
using NetCallReturnHook = void (*)();
void net_set_call_return_hook(NetCallReturnHook hook);
void resync_progress_show(s32 done, s32 total, s32 left_edge);
void local_settings_save();
void local_settings_restore();

// ---- Pause and leaving ------------------------------------------------------------------

void set_game_paused(u8 on, u16 second_flag);
// Instances during which the pause is refused.
bool player_instance_blocks_pause(u8 instance);
void player_leave(Player* player, u8 quit_program);
// 1 when the player has not lost and every other active player has; 0 otherwise. The
// number of active players goes to *active_count when given.
s32 player_is_last_standing(const Player* player, s32* active_count = nullptr);

// A player record in use whose player kind is 1.
bool player_is_active(const Player* player);
// A player in use that has not left the game.
bool player_is_present(const Player* player);

// ---- Packet actions (packet_actions.cpp) -----------------------------------------------

// Applies an action that means the same in every view: true when it consumed the packet.
bool packet_global_actions(s32 player_number);
void packet_chat_key(Player* player);
void packet_dungeon_camera(s32 player_number);
void packet_dungeon_view_actions(s32 player_number);
void packet_possession_movement(s32 player_number);
void packet_possession_actions(s32 player_number);
void packet_passenger_actions(s32 player_number);
void packet_map_view(s32 player_number);
u16 find_instance_target(Thing* creature, s32 target_type);
void player_hand_light_update(s32 player_number);
void map_click_track(s32 player_number);
// Per player, outside the record: the press length and the click flag of the parchment map.
s32 map_press_length(s32 player_number);
s32 map_click_flag(s32 player_number);
void map_click_reset();
// The hand light's position the renderer uses for the local player.
extern MapPosition local_hand_light_position;

// The dungeon-control actions by work state (the pointer in the dungeon view).
void packet_dungeon_actions(s32 player_number);

// The power charge that the dungeon-control actions keep (s32 at this Player offset).
constexpr u32 PLAYER_OFFSET_POWER_CHARGE = 21;
