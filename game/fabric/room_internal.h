// Helpers shared by the room modules: slab lists, subtile tests, and the few object-table
// answers the rooms need (books and their powers, crates and their items, lair totems).
#pragma once

#include "base/types.h"
#include "game/core/position.h"

// The module name of the room code's reports.
inline constexpr const char* ROOM_MODULE = "room";

struct Room;
struct SlabMapEntry;
struct Thing;

constexpr int ROOM_FLAG_MODEL = 25;

namespace room_detail {

SlabMapEntry* slab_entry(s32 slab_number);
bool owner_is_neutral(s32 owner);
// A player with a dungeon record: 0..4 and not the neutral player.
bool owner_has_dungeon(s32 owner);
// The slab that many steps along the room's slab list (0 past its end).
s32 nth_slab(const Room* room, s32 steps);
// The next slab of the list, the first after the last.
s32 next_slab_wrapping(const Room* room, s32 slab_number);
s32 column_height_at(s32 stl_x, s32 stl_y);
bool subtile_is_solid(s32 stl_x, s32 stl_y);
// Low four bits of the navigation byte: the floor level, 15 solid.
s32 nav_floor_class(s32 stl_x, s32 stl_y);
bool object_stands_on(s32 stl_x, s32 stl_y);
MapPosition subtile_centre(s32 stl_x, s32 stl_y);

// The object tables' answers the rooms read: the power a spell-book model holds (0 none),
// the workshop item class (8 trap, 9 door) and kind of a crate model, and the creature a
// lair totem belongs to.
s32 book_power_of_model(s32 model);
s32 crate_item_class_of_model(s32 model);
s32 crate_kind_of_model(s32 model);
u16 lair_totem_creature(const Thing* totem);
// A power book leaving or joining a dungeon player's library, a crate its workshop.
void power_take_from_player(s32 power, s32 player);
void power_give_to_player(s32 power, s32 player);
void workshop_item_add(s32 player, s32 item_class, s32 kind);
void workshop_item_take(s32 player, s32 item_class, s32 kind);

} // namespace room_detail
