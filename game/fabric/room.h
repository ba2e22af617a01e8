// Rooms: the room record, the table of room kinds, building rooms slab by slab (joining
// and merging), taking slabs out of them (splitting), changing their owner, what each
// kind holds and who works in it, the per-turn room update, the finders of rooms and of
// points in them, and sending creatures to rooms.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct Dungeon;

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
using RoomRule = void (*)(Room* room);
struct RoomKindInfo {
    u8 slab_kind;       // floor slab kind (14, 16, ..., 40, 51, 53)
    u16 sprite;         // sprite that marks the room in the view
    RoomRule capacity;  // capacity rule, or none
    RoomRule contents;  // contents rule, or none
    RoomRule workers;   // workers rule, or none
    u8 refresh_at_load; // 1: the rules run again after a level load
    u16 name_text;      // text number of the kind's name
    u16 second_text;    // a second text number, carried but not read
};
extern RoomKindInfo room_kind_info[ROOM_KINDS_TOTAL];

// The room kind whose floor is the slab kind, or RoK_NONE.
u8 room_kind_of_slab_kind(s32 slab_kind);

// ---- Records and building ---------------------------------------------------------------

// Links the slab under the subtile into the room of the kind and owner beside it (merging
// the rooms it joins) or into a new room. Null when a new room was needed and no record
// was free. The caller makes the slab a room floor; this only links records.
Room* room_add_slab(u8 room_kind, s8 owner, u16 stl_x, u16 stl_y);
// Builds one room slab for a player (the build-room action, the computer player).
Room* room_place_slab(s8 player, u8 room_kind, u16 stl_x, u16 stl_y);
// Unlinks the room from its owner's list of its kind (and the entrance list) and frees it.
void room_delete(Room* room);
// Recomputes, stores and returns how well the room is walled in (0..256).
u16 room_update_efficiency(Room* room);
// Score of one slab of a room for its efficiency (0..10).
s32 room_slab_surround_score(s32 slab_number, s32 owner);
// The slab after this one in its room's chain; 0 at the chain's end, and also for a slab
// number off the map on either side (the chain comes from the record, which a saved game or
// a resent record supplies).
u32 room_next_slab(u32 slab_number);
// Recomputes the room's centre from its slab list.
void room_update_centre(Room* room);
// Makes or reuses the room flag on the first slab's centre; null for kinds without one.
Thing* room_create_room_flag(Room* room);
void room_delete_room_flag(Room* room);

// ---- Look-ups --------------------------------------------------------------------------

Room* get_room_at_subtile(s32 stl_x, s32 stl_y);
Room* get_room_at_position(const MapPosition* pos);
Room* get_room_thing_is_in(const Thing* thing);
// A room in use, or null for 0, a number beyond the table or a free record.
Room* room_get_in_use(u32 number);
s32 count_rooms_of_kind(s32 player, s32 kind);
Room* get_first_room_of_kind(s32 player, s32 kind);
s32 count_slabs_of_room_kind(s32 player, s32 kind);
s32 dungeon_count_slabs_of_room_kind(const Dungeon* dungeon, s32 kind);
// Sum of used x 256 / sum of total capacity, or -1 when the total is 0.
s32 rooms_of_kind_used_fraction(s32 player, s32 kind);
int room_touches_slab_kind(const Room* room, s32 slab_kind);
Room* next_room_of_kind_for_local_player(s32 kind);
void zoom_to_next_room_of_kind(s32 kind);
void zoom_to_next_room_of_kind_by_position(s32 kind);

// ---- Capacity, contents and workers -----------------------------------------------------

// Runs the kind's capacity, contents and workers rules and chooses the outline start.
// With at_level_load 1 only the kinds marked for a refresh after loading do anything.
void room_update_capacity(Room* room, u8 at_level_load);
int room_add_creature(Thing* creature, Room* room);
// Takes the creature out of the worker list of the room it works in.
void room_remove_creature(Thing* creature);
void room_remove_creature_from(Thing* creature, Room* room);
int room_has_space_for_creature(const Room* room, const Thing* creature);
void count_workers_in_room(Room* room);

// ---- Removing slabs and changing owners -------------------------------------------------

// The game core's form: the slab under the subtile leaves the room and becomes claimed
// floor of the room's owner.
void room_delete_slab(Room* room, u16 stl_x, u16 stl_y);
// Takes one slab out of its room: to_path 1 leaves unowned path, 0 the owner's claimed floor.
void room_remove_slab(s32 slb_x, s32 slb_y, u8 to_path);
void room_slab_revert_to_floor(Room* room, s32 slb_x, s32 slb_y, s32 owner, u8 to_path);
void room_slab_clear_contents(s32 owner, s32 slb_x, s32 slb_y);
int room_claim_neutral(Room* room, Thing* claimer);
int room_take_over(Room* room, Thing* taker);

// ---- The per-turn update ----------------------------------------------------------------

void rooms_update();
int room_create_chicken(Room* room);
void room_outline_step(Room* room);

// ---- Finders ----------------------------------------------------------------------------

Room* find_nearest_room_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags);
Room* find_nearest_room_except_kinds(Thing* thing, s32 player, s32 kind_a, s32 kind_b, u8 nav_flags);
Room* find_nearest_room_with_min_used(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount);
Room* find_nearest_room_with_spare_capacity(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount);
Room* find_nearest_room_with_spare_storage(Thing* thing, s32 player, s32 kind, u8 nav_flags);
Room* find_room_with_min_used_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags, s32 amount);
Room* find_random_room_for_thing(Thing* thing, s32 player, s32 kind, u8 nav_flags);
Room* find_random_room_with_spare_storage(Thing* thing, s32 player, s32 kind, u8 nav_flags);
Room* find_room_with_spare_capacity(s32 player, s32 kind, s32 amount);
Room* find_room_with_spare_storage(s32 player, s32 kind);
Room* find_random_room_of_kind(s32 player, s32 kind);
// Point pickers: 1 and the point written, or 0.
int find_first_point_in_room(const Thing* thing, const Room* room, MapPosition* out);
int find_random_point_in_room(const Thing* creature, const Room* room, MapPosition* out);
int find_random_point_in_room_for_thing(const Thing* thing, const Room* room, MapPosition* out);
int find_random_point_in_room_except_slab(const Thing* thing, const Room* room, s32 slab_number,
                                          MapPosition* out);
int find_other_room_point_for_thing(const Thing* thing, const Room* room, MapPosition* out);
int find_point_near_creature_in_room(const Thing* creature, const Room* room, MapPosition* out);
Thing* find_random_thing_in_room(s32 thing_class, s32 model, const Room* room);
int creature_can_reach_room(Thing* creature, const Room* room, u8 nav_flags);

// ---- Sending creatures to rooms ---------------------------------------------------------

u16 job_of_room_kind(s32 kind);
s32 room_kind_of_job(u32 job);
s32 room_kind_work_state(s32 kind);
int creature_accepts_room_job(const Thing* creature, const Room* room);
// creature_send_to_room is declared with the creature services (creature.h).
int creature_move_to_room(Thing* creature, const Room* room, u8 move_flags);
int creature_move_to_room_first_point(Thing* creature, const Room* room, u8 move_flags);
int creature_move_within_room(Thing* creature, const Room* room);
int creature_move_to_room_gold_space(Thing* creature, const Room* room);
// The move check of the room-arrival states: 1 when the creature stands in its target room
// and was switched to its continue state.
s16 creature_in_target_room_check(Thing* creature);
// State 141: the creature takes no action of its own.
s16 process_doing_nothing(Thing* creature);
