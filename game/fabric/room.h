// Rooms: the room record and the room services the game core calls.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

constexpr int ROOMS_COUNT = 150; // room 0 is nil, 149 usable
constexpr int ROOM_KINDS_TOTAL = 17;

// Room kinds.
enum RoomKind : u8 {
    RoK_NONE = 0,
    RoK_ENTRANCE = 1,
    RoK_TREASURE = 2,
    RoK_RESEARCH = 3,
    RoK_PRISON = 4,
    RoK_TORTURE = 5,
    RoK_TRAINING = 6,
    RoK_DUNGEON_HEART = 7,
    RoK_WORKSHOP = 8,
    RoK_SCAVENGER = 9,
    RoK_TEMPLE = 10,
    RoK_GRAVEYARD = 11,
    RoK_BARRACKS = 12,
    RoK_GARDEN = 13,
    RoK_LAIR = 14,
    RoK_BRIDGE = 15,
    RoK_GUARDPOST = 16,
};

// Room::room_flags.
enum : u8 {
    RoF_IN_USE = 0x01,
};

VORLAK_PACKED_BEGIN

// A room (69 bytes). The kind data at 23 is read by kind.
struct Room {
    u8 room_flags;        // 0: RoF_*
    u16 index;            // 1: own number
    s8 owner;             // 3
    u16 prev_of_kind;     // 4: owner's list of rooms of this kind
    u16 next_of_kind;     // 6
    u8 centre_x;          // 8: subtile
    u8 centre_y;          // 9
    u16 kind;             // 10
    u16 capacity_units;   // 12
    u16 total_capacity;   // 14
    u16 used_capacity;    // 16
    u8 computer_marks[5]; // 18
    union {               // 23
        u8 kind_data[32];
        struct {
            u16 prev_entrance;
            u16 next_entrance;
            u16 arrival_count;
        };
        s32 stored_amount;
        u8 lair_counts[32];
        struct {
            u32 nearest_creature_turn;
            u16 nearest_creature;
        };
    };
    u16 first_slab;        // 55
    u16 last_slab;         // 57
    u16 slab_count;        // 59
    u16 first_room_worker; // 61
    u16 efficiency;        // 63
    u16 outline_slab;      // 65
    u8 outline_side;       // 67
    u8 outline_step;       // 68
};

VORLAK_PACKED_END

static_assert(sizeof(Room) == 69);
static_assert(offsetof(Room, index) == 1);
static_assert(offsetof(Room, owner) == 3);
static_assert(offsetof(Room, prev_of_kind) == 4);
static_assert(offsetof(Room, next_of_kind) == 6);
static_assert(offsetof(Room, kind) == 10);
static_assert(offsetof(Room, kind_data) == 23);
static_assert(offsetof(Room, first_slab) == 55);
static_assert(offsetof(Room, outline_step) == 68);

// One row per room kind.
struct RoomKindInfo {
    u8 slab_kind;       // floor slab kind (14, 16, ..., 40)
    u8 refresh_at_load; // capacity recomputed after a level load
};
extern RoomKindInfo room_kind_info[ROOM_KINDS_TOTAL];

// Room services used by the game core.
Room* room_add_slab(u8 room_kind, s8 owner, u16 stl_x, u16 stl_y);
void room_delete_slab(Room* room, u16 stl_x, u16 stl_y);
Room* room_place_slab(s8 player, u8 room_kind, u16 stl_x, u16 stl_y);
void room_update_capacity(Room* room, u8 only_marked);
void room_update_efficiency(Room* room);
void rooms_update();
// Takes the creature out of the worker list of the room it works in.
void room_remove_creature(Thing* creature);
Room* get_room_at_position(const MapPosition* pos);
Room* get_room_thing_is_in(const Thing* thing);
