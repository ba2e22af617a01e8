// The placement rules of the keeper's tools: whether the hand or a tool may act at the
// cursor subtile (dig, build a room, place a trap or a door, sell, use the hand), and the
// selection box the renderer outlines under the cursor for the local player.
#pragma once

#include "base/types.h"
#include "game/core/player.h"

struct Thing;

// Styles of the selection box.
enum : u32 {
    SELECTION_STYLE_LIQUID = 0, // slab kinds 12 and 13 (lava, water)
    SELECTION_STYLE_PLAIN = 1,
    SELECTION_STYLE_BLOCKED = 5, // unrevealed or solid ground
};

// The box the renderer outlines under the cursor (map units), set through the setters of
// game/render/marks.h.
struct SelectionBox {
    u8 shown;
    u8 allowed;
    u32 x0;
    u32 y0;
    u32 x1;
    u32 y1;
    u32 style;  // the box colour: its ramp is style & 1
    u32 height; // cubes: the highest column under the box
};
extern SelectionBox selection_box;

// Set by the input layer while the pointer drags the map: at 2 the rules leave the box
// alone.
extern u8 map_drag_mode;

// Slab-kind attributes the rules read (the raised-flags byte of the slab-kind table).
enum : u8 {
    SLAB_ATTR_SOLID_A = 0x01,
    SLAB_ATTR_SOLID_B = 0x08,
    SLAB_ATTR_OWNER_DIGS = 0x20, // solid, and only its owner may dig it
    SLAB_ATTR_SOLID = SLAB_ATTR_SOLID_A | SLAB_ATTR_SOLID_B | SLAB_ATTR_OWNER_DIGS,
};
// Slab kinds the rules name.
enum : u8 {
    PLACE_KIND_CLAIMED = 11,
    PLACE_KIND_LIQUID_A = 12,
    PLACE_KIND_LIQUID_B = 13,
    PLACE_KIND_UNSELLABLE_A = 14,
    PLACE_KIND_UNSELLABLE_B = 26,
};
// The only room kind built on liquid slabs, and the one never built on claimed ground.
constexpr u8 PLACE_ROOM_KIND_ON_LIQUID = 15;

// The attribute byte and the can-be-dug byte of a slab kind (0 for kinds past the table).
u8 slab_kind_attributes(s32 kind);
u8 slab_kind_can_be_dug(s32 kind);
// The subtile's revealed bit for the player (players 0..3 have one; others see nothing).
bool subtile_revealed_to(s32 x, s32 y, s32 player);

// The rules. All take subtile coordinates. Room, trap and door give their decision for
// any player; dig, sell and hand give it only when they set the selection box (the local
// player with the pointer on the map), 0 otherwise. A subtile off the slab map is refused.
s32 can_dig_at(s32 player, s32 x, s32 y, s32 box_size);
s32 can_place_room_at(s32 player, s32 x, s32 y, s32 box_size);
s32 can_place_trap_at(s32 player, s32 x, s32 y);
s32 can_place_door_at(s32 player, s32 x, s32 y);
s32 can_sell_at(s32 player, s32 x, s32 y, s32 box_size);
s32 can_use_hand_at(s32 player, s32 x, s32 y, s32 held_worker, s32 box_size);

// Clears the dig-tag marks of the nine subtiles from (x, y) and refreshes the panel map.
void slab_clear_tag_marks(s32 x, s32 y);

// The services the rules ask of other subsystems. Tests may point entries elsewhere;
// place_services_reset puts the real ones back.
struct PlaceServices {
    Thing* (*find_trap_on_slab)(s32 sx, s32 sy);
    Thing* (*find_door_at)(s32 x, s32 y);
    u8 (*door_orientation_for_slab)(s32 player, s32 x, s32 y);
    int (*slab_touches_player_ground)(s32 player, s32 sx, s32 sy);
    int (*pointer_over_gui)();
    void (*minimap_update_area)(s32 x, s32 y, s32 width, s32 height);
};
extern PlaceServices place_services;
void place_services_reset();
