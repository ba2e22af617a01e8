// Stand-ins for services that thing creation and the shared tools need and that no
// other module provides yet. Each block names the module it belongs to; move it there
// when that module is written (and delete it here).
#pragma once

#include "game/core/game.h"
#include "game/core/position.h"
#include "game/core/setup.h"
#include "platform/types.h"

struct Thing;

// ---- Belongs to the game-data initialisation -------------------------------------------

constexpr int GRAPHIC_REMAP_ENTRIES = 982;
// Two tables by graphic number: -1 keeps the graphic, else the graphic to use instead.
// The first serves the sprite sets other than 2 and 3, the second sets 2 and 3.
extern s16 graphic_remap_tables[2][GRAPHIC_REMAP_ENTRIES];

// The start values of an object model (a row of the record's object_config).
struct ObjectConfigView {
    u16 start_health;
    u8 fall_acceleration;
    u8 draw_flag_02;
    u8 is_heart;
    u8 not_moved;
    u16 light_size;
    u8 light_intensity;
    u8 light_flicker;
    u8 light_is_dynamic;
};
constexpr int OBJECT_CONFIG_ROW_SIZE = 29;
ObjectConfigView object_config_view(s32 model);

// ---- Belongs to the data tables file ----------------------------------------------------

// The creature statistics thing creation reads (from the record's creature_stats rows).
struct CreatureStatsView {
    s16 health;
    u8 speed;
    u16 footprint;
    u16 height;
    u8 flies;
};
CreatureStatsView creature_stats_view(s32 model);
// Byte offsets of those fields in a CreatureStats row.
constexpr int CREATURE_STATS_HEALTH = 7;
constexpr int CREATURE_STATS_SPEED = 78;
constexpr int CREATURE_STATS_FOOTPRINT = 117;
constexpr int CREATURE_STATS_HEIGHT = 119;
constexpr int CREATURE_STATS_FLIES = 123;

// The gold of the three gold object models (game constants of the data tables file).
struct CreateConstants {
    s16 gold_pot_amount;  // object model 3
    s16 gold_per_hoard;   // object model 6
    s16 gold_pile_amount; // object model 43
};
extern CreateConstants create_constants;

// ---- Belongs to the renderer ------------------------------------------------------------

// The active sprite set (chosen by the view kind); sets 2 and 3 use the second remap table.
extern u8 active_sprite_set;

// ---- Belongs to the map model -----------------------------------------------------------

// Entry f: the smallest 206 + 256 k not below f (f = 0..768).
constexpr int CREATURE_FOOTPRINT_ENTRIES = 769;
extern const u16 creature_footprint_table[CREATURE_FOOTPRINT_ENTRIES];
// The column height at the position x 256.
s32 get_floor_height_at(const MapPosition* pos);

// ---- Belongs to map occupancy -----------------------------------------------------------

// Puts the thing at the head of its subtile's chain and sets its on-map flag.
void mapwho_place_thing(Thing* thing);

// ---- Belongs to slab placement and the ceiling heights ----------------------------------

// Least forms: they do nothing yet.
void place_animating_slab(s32 slab_kind, s32 frame, s32 stl_x, s32 stl_y, s32 owner);
void ceiling_update_area(s32 x0, s32 y0, s32 x1, s32 y1);
