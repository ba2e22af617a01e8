// Map occupancy: the chain of things standing on each subtile, the searches over it,
// and the gold that lies on the map (loose piles and the hoards of treasure rooms).
// The first thing of a subtile is held in bits 11-21 of its map element; things chain
// through their next_on_subtile and prev_on_subtile numbers.
#pragma once

#include "base/types.h"
#include "game/core/map.h"
#include "game/core/position.h"

struct Thing;
struct Room;

constexpr int GOLD_PILE_MODEL = 43;
constexpr int GOLD_HOARD_SIZES = 5;
extern const u8 gold_hoard_models[GOLD_HOARD_SIZES];

// Puts the thing at the head of its subtile's chain and sets its on-map flag.
void mapwho_place_thing(Thing* thing);
// Takes the thing out of its subtile's chain and clears its on-map flag; nothing when
// the thing is not on the map.
void mapwho_remove_thing(Thing* thing);
// Clears the first-thing bits of every map element (the level's things are gone).
void mapwho_clear_first_things();
void mapwho_clear_all();
// The number of the first thing on the subtile (0 none). In line: the trap triggers and the
// searches ask it of many subtiles a turn, most of them empty.
inline u16 mapwho_first_thing(s32 x, s32 y) {
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return 0;
    return static_cast<u16>((map_element_at(x, y)->data & MAPEL_THING_MASK) >> MAPEL_THING_SHIFT);
}

// The first thing on the subtile of the class and model (model -1 any); null when none.
Thing* mapwho_find_thing(s32 thing_class, s32 model, s32 x, s32 y);
Thing* mapwho_find_thing_at_pos(s32 thing_class, s32 model, const MapPosition* pos);
Thing* mapwho_find_same_thing(const Thing* thing);

// Gold.
// A gold hoard of a treasure room (object models 52..56); the objects' thing_is_hoard.
bool thing_is_gold_hoard(const Thing* thing);
Thing* gold_hoard_find_at(s32 x, s32 y);
bool gold_pile_is_full_at(s32 x, s32 y);
void gold_pile_add(Thing* pile, s32 amount);
Thing* gold_pile_drop(s32 amount, const MapPosition* pos);
// The gold of one hoard size step (gold_pot_amount x 9 / 5).
s32 gold_hoard_step();
Thing* gold_hoard_create(Room* room, const MapPosition* pos, s32 amount);
s32 gold_hoard_take(Thing* hoard, Room* room, s32 amount);
s32 gold_hoard_add(Thing* hoard, Room* room, s32 amount);
