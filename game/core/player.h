// The player record with its four cameras. Five of them lie in the game record,
// indexed by player number.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

constexpr int PLAYERS_COUNT = 5;

// Player::player_flags.
enum : u8 {
    PLF_IN_USE = 0x01,
    PLF_POSSESSING = 0x08,
    PLF_VIEW_TRANSITION = 0x10,
    PLF_LEFT_GAME = 0x40,
    PLF_INSTANCE_RUNNING = 0x80,
};

// Player::additional_flags.
enum : u8 {
    PLAF_LEVEL_START_CLEARED = 0x02,
    PLAF_PALETTE_CHANGE = 0x08,
    PLAF_WON_KNIGHT_IMPRISONED = 0x10,
};

// Player::palette_flags.
enum : u8 {
    PLPAL_BLUE_APPLIED = 0x04, // the blue palette is the one last applied
};

// Player::victory_state.
enum : u8 {
    VICTORY_PLAYING = 0,
    VICTORY_WON = 1,
    VICTORY_LOST = 2,
};

// Camera kinds, and the slot of each kind among a player's four cameras.
enum : u8 {
    CAMERA_KIND_CREATURE = 1,     // the possession view
    CAMERA_KIND_DUNGEON = 2,      // the dungeon view
    CAMERA_KIND_PARCHMENT = 3,    // the parchment map; its zoom is kept in z
    CAMERA_KIND_QUARTER_TURN = 5, // the quarter-turn (alternative) dungeon view
};
enum : u8 {
    CAMERA_SLOT_DUNGEON = 0,      // kind 2, offset 60
    CAMERA_SLOT_CREATURE = 1,     // kind 1, offset 102
    CAMERA_SLOT_PARCHMENT = 2,    // kind 3, offset 144
    CAMERA_SLOT_QUARTER_TURN = 3, // kind 5, offset 186
    CAMERA_SLOTS = 4,
};

VORLAK_PACKED_BEGIN

// A wander point: the centre subtile of a slab.
struct WanderPoint {
    u8 x; // subtile, 3 sx + 1
    u8 y; // subtile, 3 sy + 1
};

constexpr int WANDER_POINTS_MAX = 200;

// A wander-point list (424 bytes), a ring of random places of a player's dungeon:
// refreshed a slice of the slab map at a time (game/creatures/creature.h).
struct WanderList {
    s32 points_count;             // 0: NoPs, 0..200
    s32 next_point;               // 4: CurrP, 0..199: ring index of the next point written
    s32 next_slab;                // 8: SlbP, slab number (x + 85 y) where the next turn's test starts
    s32 slabs_per_turn;           // 12: NoPsToTest, slabs tested a turn (20)
    s32 points_per_turn;          // 16: NoPsToUpdate, points added a turn at most (4)
    u8 reserved;                  // 20: 0, not read
    u8 explored;                  // 21: 1 the explored list, 0 the unexplored one
    u8 player;                    // 22: its player's number
    u8 player_bit;                // 23: ExpPlayer, 1 << player
    WanderPoint points[WANDER_POINTS_MAX]; // 24
};

// A camera (42 bytes). The speeds and their driven flags (1 when an input arrived this
// turn; an undriven speed halves each turn) are the renderer's.
struct Camera {
    MapPosition position;  // 0: the parchment camera keeps its zoom (16..1024) in z
    u8 kind;               // 6: CAMERA_KIND_*
    s32 yaw;               // 7: 0..2047
    s32 pitch;             // 11
    s32 roll;              // 15
    s32 view_value;        // 19: the 3D view's field factor, 188 at set-up
    s32 zoom;              // 23: scale of kinds 2 and 5, larger is closer
    s32 rotation_speed;    // 27: yaw steps a turn
    u8 rotation_driven;    // 31
    s32 sideways_speed;    // 32: map units a turn, negative to the left
    u8 sideways_driven;    // 36
    s32 forward_speed;     // 37: map units a turn, negative forward
    u8 forward_driven;     // 41
};

// The player record (1263 bytes). Bytes without a name are other subsystems' own and
// are kept as named byte ranges at their offsets. Words that held an address in the
// original layout (palettes, the current camera) hold a number that nothing
// dereferences: see the comments.
// Player::frame_flags: set while the pointer shows a hand action this frame (the hand display
// then draws nothing). Only the machine whose player it is sets it.
constexpr u8 PLFF_HAND_POINTER = 0x01;

struct Player {
    u8 player_flags; // 0: PLF_*
    u8 gui_state;    // 1
    u8 field_2;
    u8 additional_flags;    // 3: PLAF_*
    u8 frame_flags;         // 4: PLFF_*, this frame's local screen (one machine's own)
    u8 leave_flags;         // 5: PLAYER_LEAVE_MARK
    u8 view_flags;          // 6
    u32 palette;            // 7: current palette (a palette number, not an address)
    u8 packet_slot;         // 11
    u32 hand_graphic_state; // 12
    s32 map_fade_step;      // 16: step of the map fades, 0..32 (this machine's own screen)
    u8 setup_state;         // 20: 2 after player set-up
    u8 field_21[20];
    u8 victory_state; // 41: VICTORY_*
    u8 alliances;     // 42: bit n = allied with player n
    u8 player_number; // 43: number of its dungeon (its own number)
    u8 player_kind;   // 44: 1 = a dungeon player
    u8 field_45[2];
    u16 controlled_thing;         // 47
    u32 controlled_creation_turn; // 49
    u16 thing_under_hand;         // 53
    u8 view_kind;                 // 55
    u32 current_camera;           // 56: CAMERA_SLOT_* + 1 of the current camera, 0 none
    Camera cameras[CAMERA_SLOTS]; // 60
    u16 call_to_arms_banner;      // 228: the player's call-to-arms banner object
    u32 instance_target_turn;     // 230: creation turn of instance_target
    WanderList wander_explored;   // 234: slabs the player has seen
    WanderList wander_unexplored; // 658: slabs unseen but reachable from its heart
    u16 hand_object;         // 1082: the player's hand object
    u16 hand_state[2];       // 1084
    u32 hand_state_word;     // 1088
    u16 view_width;          // 1092: game units
    u16 view_height;         // 1094
    u16 view_x;              // 1096
    u16 view_y;              // 1098
    u16 saved_view[3];       // 1100
    u8 view_mode;            // 1106
    u8 work_state;           // 1107
    u8 field_1108[2];
    u8 saved_work_state; // 1110: 1 after set-up
    u8 key_state[2];     // 1111
    u16 instance_target; // 1113: thing a player instance works on
    u16 zoom_target_x;   // 1115: map units
    u16 zoom_target_y;   // 1117
    u8 field_1119[5]; // GUI and lobby bytes
    u8 field_1124[63];
    u8 placement_state[4]; // 1187
    u8 saved_view_kind;    // 1191: view kind to return to after possession and the map fades
    u8 field_1192[8];
    u8 player_instance_id;          // 1200
    s32 player_instance_turns_left; // 1201
    // 1205: the preferred dungeon view, 5 (quarter-turn) or 2; the packet actions' "return view
    // kind": set at the level start from the settings, kept by opening the map, read by the
    // dungeon view mode.
    u8 dungeon_camera_kind;
    u32 possessed_state;            // 1206
    u8 field_1210[3];
    u8 field_1213[12]; // renderer and loaded-game state
    u32 main_palette;  // 1225: the player's palette (a palette number)
    s32 saved_zoom;    // 1229: camera zoom kept across a possession or a query
    u8 dungeon_number_copy; // 1233
    u32 chat_state;         // 1234
    u32 palette_hold;        // 1238: the only palette number accepted while set (lenses), 0 none
    u32 hurt_flash;          // 1242: turns of the red hurt flash, 0 off or 1..10
    u32 second_tint;         // 1246: strength of the player instances' red tint, 0 off or 1..13
    u8 palette_flags;        // 1250: PLPAL_*
    u32 last_lightning_turn; // 1251: lightning state
    u32 lobby_state;         // 1255
    u32 end_message_turn;    // 1259
};

VORLAK_PACKED_END

static_assert(sizeof(WanderPoint) == 2);
static_assert(sizeof(WanderList) == 424);
static_assert(offsetof(WanderList, next_point) == 4);
static_assert(offsetof(WanderList, next_slab) == 8);
static_assert(offsetof(WanderList, slabs_per_turn) == 12);
static_assert(offsetof(WanderList, points_per_turn) == 16);
static_assert(offsetof(WanderList, reserved) == 20);
static_assert(offsetof(WanderList, explored) == 21);
static_assert(offsetof(WanderList, player) == 22);
static_assert(offsetof(WanderList, player_bit) == 23);
static_assert(offsetof(WanderList, points) == 24);
static_assert(sizeof(Camera) == 42);
static_assert(offsetof(Camera, kind) == 6);
static_assert(offsetof(Camera, yaw) == 7);
static_assert(offsetof(Camera, pitch) == 11);
static_assert(offsetof(Camera, roll) == 15);
static_assert(offsetof(Camera, view_value) == 19);
static_assert(offsetof(Camera, zoom) == 23);
static_assert(offsetof(Camera, rotation_speed) == 27);
static_assert(offsetof(Camera, rotation_driven) == 31);
static_assert(offsetof(Camera, sideways_speed) == 32);
static_assert(offsetof(Camera, sideways_driven) == 36);
static_assert(offsetof(Camera, forward_speed) == 37);
static_assert(offsetof(Camera, forward_driven) == 41);

static_assert(offsetof(Player, call_to_arms_banner) == 228);
static_assert(offsetof(Player, instance_target_turn) == 230);
static_assert(offsetof(Player, hand_object) == 1082);
static_assert(offsetof(Player, instance_target) == 1113);
static_assert(offsetof(Player, zoom_target_x) == 1115);
static_assert(offsetof(Player, zoom_target_y) == 1117);
static_assert(offsetof(Player, saved_view_kind) == 1191);
static_assert(sizeof(Player) == 1263);
static_assert(offsetof(Player, additional_flags) == 3);
static_assert(offsetof(Player, frame_flags) == 4);
static_assert(offsetof(Player, leave_flags) == 5);
static_assert(offsetof(Player, view_flags) == 6);
static_assert(offsetof(Player, palette) == 7);
static_assert(offsetof(Player, packet_slot) == 11);
static_assert(offsetof(Player, hand_graphic_state) == 12);
static_assert(offsetof(Player, setup_state) == 20);
static_assert(offsetof(Player, victory_state) == 41);
static_assert(offsetof(Player, alliances) == 42);
static_assert(offsetof(Player, player_number) == 43);
static_assert(offsetof(Player, player_kind) == 44);
static_assert(offsetof(Player, controlled_thing) == 47);
static_assert(offsetof(Player, controlled_creation_turn) == 49);
static_assert(offsetof(Player, thing_under_hand) == 53);
static_assert(offsetof(Player, view_kind) == 55);
static_assert(offsetof(Player, current_camera) == 56);
static_assert(offsetof(Player, cameras) == 60);
static_assert(offsetof(Player, cameras) + 1 * sizeof(Camera) == 102);
static_assert(offsetof(Player, cameras) + 2 * sizeof(Camera) == 144);
static_assert(offsetof(Player, cameras) + 3 * sizeof(Camera) == 186);
static_assert(offsetof(Player, wander_explored) == 234);
static_assert(offsetof(Player, wander_unexplored) == 658);
static_assert(offsetof(Player, hand_state) == 1084);
static_assert(offsetof(Player, view_width) == 1092);
static_assert(offsetof(Player, view_height) == 1094);
static_assert(offsetof(Player, view_x) == 1096);
static_assert(offsetof(Player, view_y) == 1098);
static_assert(offsetof(Player, saved_view) == 1100);
static_assert(offsetof(Player, view_mode) == 1106);
static_assert(offsetof(Player, work_state) == 1107);
static_assert(offsetof(Player, saved_work_state) == 1110);
static_assert(offsetof(Player, field_1119) == 1119);
static_assert(offsetof(Player, placement_state) == 1187);
static_assert(offsetof(Player, player_instance_id) == 1200);
static_assert(offsetof(Player, player_instance_turns_left) == 1201);
static_assert(offsetof(Player, dungeon_camera_kind) == 1205);
static_assert(offsetof(Player, possessed_state) == 1206);
static_assert(offsetof(Player, field_1213) == 1213);
static_assert(offsetof(Player, main_palette) == 1225);
static_assert(offsetof(Player, saved_zoom) == 1229);
static_assert(offsetof(Player, dungeon_number_copy) == 1233);
static_assert(offsetof(Player, chat_state) == 1234);
static_assert(offsetof(Player, palette_hold) == 1238);
static_assert(offsetof(Player, hurt_flash) == 1242);
static_assert(offsetof(Player, second_tint) == 1246);
static_assert(offsetof(Player, palette_flags) == 1250);
static_assert(offsetof(Player, last_lightning_turn) == 1251);
static_assert(offsetof(Player, lobby_state) == 1255);
static_assert(offsetof(Player, end_message_turn) == 1259);

// The camera that a player's current_camera word names, or none.
inline Camera* player_current_camera(Player* player) {
    u32 slot = player->current_camera;
    if (slot == 0 || slot > CAMERA_SLOTS) return nullptr;
    return &player->cameras[slot - 1];
}
inline void player_set_current_camera(Player* player, u8 camera_slot) {
    player->current_camera = camera_slot < CAMERA_SLOTS ? u32(camera_slot) + 1 : 0;
}
