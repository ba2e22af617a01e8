// The dungeon-control actions: each turn in the dungeon view the player's packet drives
// the tool of its work state (the hand, the room, trap and door tools, selling, the
// powers with their charge). Also the hand object, door placement and the power charge
// step that the computer player and the GUI share.
#pragma once

#include "base/types.h"
#include "game/core/player.h"

struct Thing;
struct Room;
struct MapPosition;

// Work states of the dungeon view.
enum : u8 {
    WS_HAND = 1,
    WS_BUILD_ROOM = 2,
    WS_MAKE_CREATURE = 3,
    WS_MAKE_HERO = 4,
    WS_NOTHING = 5,
    WS_CALL_TO_ARMS = 6,
    WS_CAVE_IN = 7,
    WS_SIGHT = 8,
    WS_SLAP = 9,
    WS_POSSESS = 10,
    WS_PICK_UP = 11,
    WS_QUERY = 12,
    WS_MOVE_CREATURE = 13,
    WS_MAKE_CREATURE_18 = 14,
    WS_QUERY_LEAVE = 15,
    WS_PLACE_TRAP = 16,
    WS_LIGHTNING = 17,
    WS_PLACE_DOOR = 18,
    WS_SPEED = 19,
    WS_PROTECT = 20,
    WS_CONCEAL = 21,
    WS_HEAL = 22,
    WS_SELL = 23,
    WS_MAKE_IMP = 24,
    WS_DESTROY_WALLS = 25,
    WS_DISEASE = 26,
    WS_CHICKEN = 27,
};

// Hand actions (the packet's key flags / 2 mod 16).
enum : u8 {
    HAND_ACTION_NONE = 0,
    HAND_ACTION_DIG = 1,
    HAND_ACTION_DOOR = 2,
    HAND_ACTION_TAKE = 3,
};

// Hand graphics.
enum : u32 {
    HAND_GRAPHIC_HOLD_GOLD = 781,
    HAND_GRAPHIC_EMPTY = 782,
    HAND_GRAPHIC_HOLD = 784,
    HAND_GRAPHIC_SLAP_A = 786,
    HAND_GRAPHIC_SLAP_B = 787,
};

// ---- Player fields of the dungeon control -------------------------------------------
// Offsets inside the player's dungeon-control bytes 21..40 and hand-state bytes; part of
// the saved-game image.
constexpr u32 PLAYER_OFFSET_RIGHT_HOLD = 25;       // s32
constexpr u32 PLAYER_OFFSET_PRESSED_X = 29;        // u16 subtile
constexpr u32 PLAYER_OFFSET_PRESSED_Y = 31;        // u16 subtile
constexpr u32 PLAYER_OFFSET_PRESS_ACTIVE = 33;     // u8
constexpr u32 PLAYER_OFFSET_HAND_ACTION = 34;      // u8: the action at the cursor
constexpr u32 PLAYER_OFFSET_LOCKED_ACTION = 35;    // u8: the action locked at the press
constexpr u32 PLAYER_OFFSET_BOX_SIZE = 36;         // u8
constexpr u32 PLAYER_OFFSET_ROOM_KIND = 37;        // u8: work state 2
constexpr u32 PLAYER_OFFSET_TRAP_KIND = 38;        // u8: work state 16
constexpr u32 PLAYER_OFFSET_DOOR_KIND = 39;        // u8: work state 18
constexpr u32 PLAYER_OFFSET_HAND_OBJECT = 1082;    // u16
constexpr u32 PLAYER_OFFSET_HAND_HOLD_TURN = 1088; // u32
constexpr u32 PLAYER_OFFSET_HAND_GRAPHIC = 12;     // u32

// Player::player_flags: dig mode untag; Player::additional_flags: drag-dig, and the hand
// shows the dig box this turn.
constexpr u8 PLF_DIG_UNTAG = 0x20;
constexpr u8 PLAF_DRAG_DIG = 0x01;
constexpr u8 PLAF_HAND_DIGS = 0x02;

s32 player_field_s32(const Player* player, u32 offset);
void player_field_set_s32(Player* player, u32 offset, s32 value);
// The parameter of the work state (room kind, trap kind or door kind; 0 otherwise), and
// storing it for a work state (the input layer's set_player_work_state stores it here).
u8 player_work_parameter(const Player* player);
void player_set_work_parameter(Player* player, s32 work_state, s32 parameter);

// ---- Dungeon fields --------------------------------------------------------------------
constexpr u32 DUNGEON_OFFSET_TRAP_CRATES = 4118; // u8 per trap kind: made, not yet placed
constexpr u32 DUNGEON_OFFSET_DOOR_CRATES = 4135; // u8 per door kind
constexpr u32 DUNGEON_OFFSET_TOTAL_GOLD = 4643;  // s32: gold taken in, in all
constexpr u32 DUNGEON_OFFSET_ROOMS_SOLD = 4647;  // u32
constexpr u32 DUNGEON_OFFSET_TRAPS_PLACED = 4651;
constexpr u32 DUNGEON_OFFSET_DOORS_PLACED = 4655;
constexpr u32 DUNGEON_OFFSET_BRIDGES_BUILT = 4659; // rooms of kind 15 placed
u32 dungeon_counter(s32 player, u32 offset);

// Made in the heroes' tool (work state 4).
extern u32 hero_created_turn;
extern u32 heroes_created;

// The power a work state casts (the hand for the hand's own state), -1 for states that cast
// none: the player must hold it to choose the state or cast from it.
s32 work_state_power(u8 work_state);

// Crate object models of trap kinds 1..6 and door kinds 1..4 (0 for kind 0 or beyond).
s32 trap_crate_model(s32 trap_kind);
s32 door_crate_model(s32 door_kind);

// ---- The actions -------------------------------------------------------------------------

void packet_dungeon_actions(s32 player_number);

// The next charge of a power held down: (charge, power, gold) -> new charge.
s32 power_charge_step(s32 charge, s32 power, s32 gold);
// The level of a power at the charge: min(charge / 4, 8), never below 0.
s32 power_level_of_charge(s32 charge);
// The slab holding the subtile is ground the player's workers may dig.
bool slab_is_dig_target(s32 x, s32 y, s32 player);
// Places a door of the kind at the slab of (x, y) for the player; 1 when placed.
s32 door_place(s32 x, s32 y, s32 player, s32 door_kind, s32 placeable);
void power_hand_create(s32 player);
void power_hand_set_graphic(s32 player, u32 graphic, s32 speed);

// The services the dungeon control asks of other subsystems. Tests point entries at
// recorders; dungeon_services_reset puts the real ones back.
struct DungeonServices {
    void (*play_sample)(s32 sample);
    void (*announce)(s32 announcement, s32 repeat_delay, u8 queue);
    s32 (*dungeon_take_gold)(s32 player, s32 amount, u8 strict);
    Room* (*room_place_slab)(s8 player, u8 room_kind, u16 x, u16 y);
    void (*room_delete_slab)(Room* room, u16 x, u16 y);
    Thing* (*find_trap_at)(s32 x, s32 y);
    void (*trap_delete)(Thing* trap);
    void (*door_destroy)(Thing* door);
    void (*door_lock)(Thing* door);
    void (*door_unlock)(Thing* door);
    int (*workshop_remove_item)(s32 player, s32 item_class, s32 kind);
    int (*workshop_remove_crate)(s32 player, s32 model);
    Thing* (*thing_new_trap)(const MapPosition* pos, s32 kind, s32 owner);
    Thing* (*thing_new_door)(const MapPosition* pos, s32 kind, u8 orientation, s32 owner, u8 locked);
    void (*tag_slab_for_dig)(s32 player, s32 x, s32 y);
    void (*untag_slab_for_dig)(s32 player, s32 x, s32 y);
    s32 (*dig_stack_find)(s32 player, s32 subtile);
    void (*set_player_instance)(Player* player, s32 instance, u8 forced);
    Thing* (*find_nearest_creature_filtered)(s32 map_x, s32 map_y, s32 filter, s32 player);
    Thing* (*find_nearest_pickable)(s32 map_x, s32 map_y, s32 player);
    Thing* (*find_nearest_creature)(s32 map_x, s32 map_y);
    Thing* (*find_nearest_thing_for_hand)(s32 player, const MapPosition* pos);
    int (*drop_thing_from_hand)(s32 player, s32 x, s32 y, s32 flag);
    int (*power_hand_pick_up)(s32 player, s32 x, s32 y, u16 thing);
    void (*power_slap)(s32 player, s32 x, s32 y);
    void (*power_imp)(s32 player, s32 x, s32 y);
    // The powers cast at a subtile with a level (call to arms, cave-in, sight,
    // lightning, destroy walls), by work state.
    void (*power_at)(s32 work_state, s32 player, s32 x, s32 y, s32 level);
    // The powers cast on a creature (speed, protect, conceal, heal, disease, chicken).
    void (*power_on)(s32 work_state, s32 player, Thing* creature, s32 x, s32 y, s32 level);
};
extern DungeonServices dungeon_services;
void dungeon_services_reset();
