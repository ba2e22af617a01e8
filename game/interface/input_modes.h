// View modes, work states and the input by view mode. After the GUI and the global keys
// (input.h) the local player's view mode decides how the rest of the mouse and keyboard
// becomes the packet: the dungeon view sends a cursor on the map and camera moves, the
// possession view turns the mouse into looking and the number keys into the creature's
// abilities, the parchment map sends screen positions and a jump target, and a player who
// has lost the level gets a reduced set.
//
// set_player_view_mode, init_player_view_mode and set_player_work_state are rules: the
// action dispatcher calls them for every player when the packets are applied. The input
// routines run only for the local player and only write its packet and this machine's own
// state (the camera bookmarks, the panel mini-map's press and drag, the quarter-turn view's
// turn times, the pointer the pointer display reads).
#pragma once

#include "base/types.h"

struct Packet;
struct Player;

// Player::view_mode.
enum : u8 {
    VIEW_MODE_DUNGEON = 1,
    VIEW_MODE_POSSESSION = 2,
    VIEW_MODE_PASSENGER = 3, // the view rides a thing the player does not steer
    VIEW_MODE_MAP = 4,       // the parchment map
    VIEW_MODE_FADE_IN = 5,   // into the map: player instance 14
    VIEW_MODE_FADE_OUT = 6,  // back from it: player instance 15
};

// ---- Rules ------------------------------------------------------------------------------

// Nothing when the player has the mode already. Otherwise the mode, its view kind, and for
// the local player its view window and menus.
void set_player_view_mode(Player* player, s32 view_mode);
// At the player's set-up: the mode and its view kind, the work state back to the previous one;
// the view window is not touched.
void init_player_view_mode(Player* player, s32 view_mode);
// A new work state remembers the one before; the same state again only takes its parameter
// (room kind, trap kind, door kind).
void set_player_work_state(Player* player, s32 work_state, s32 parameter);

// ---- The local input by view mode (input_dispatch_by_view calls them) -------------------

// Each returns 1 when it acted on a key or the mouse.
s32 input_dungeon_keys(Player* local, Packet* packet);
void input_dungeon_cursor(Player* local, Packet* packet);
// The camera keys of the local player's view kind (2 dungeon, 3 map, 5 quarter-turn view).
void input_camera_keys(Player* local, Packet* packet);
s32 input_possession_keys(Player* local, Packet* packet);
void input_possession_mouse(Player* local, Packet* packet);
s32 input_passenger_keys(Player* local, Packet* packet);
s32 input_map_keys(Player* local, Packet* packet);
void input_map_cursor(Player* local, Packet* packet);
// The lost player's handler, instead of everything else.
s32 input_lost_level(Player* local, Packet* packet);
// The typed message of the lost player (input.cpp): 1 when it took the keys.
s32 input_typing_or_start(Player* local, Packet* packet);
// The creature the player controls is its own spirit, the one a lost player keeps playing
// (its control's second flags byte has bit 0x02; input.cpp).
bool input_controls_own_spirit(const Player* local);

// Opening and closing the parchment map from the dungeon view.
void input_map_open(Packet* packet);
void input_map_close(Packet* packet);

// ---- What the pointer display reads -------------------------------------------------------

// The dungeon cursor of this turn: its map position (the subtile is map_x >> 8, map_y >> 8)
// while on_map, and the hand's target class (0 none, 1 dig, 2 door, 3 take or drop).
struct InputPointer {
    u16 map_x, map_y;
    u8 on_map;
    u8 hand_class;
};
extern InputPointer input_pointer;

// The panel mini-map's input: 0 none, 1 a left press on it, 2 a drag.
u8 minimap_input_state();
bool minimap_drag_active();
// The pointer (game-screen units) lies within the mini-map's circle: a level runs, the local
// player is in the dungeon view and the side panel is shown.
bool pointer_in_minimap(s32 x, s32 y);
// The subtile the mini-map shows under the pointer; false off the mini-map or the map.
bool minimap_subtile_under_pointer(s32* stl_x, s32* stl_y);

// The machine's own input state back as at start-up (bookmarks, mini-map, turn times).
void input_modes_reset();
