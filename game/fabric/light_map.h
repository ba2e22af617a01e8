// The light map: a light value for the north-west corner of every subtile of the 256 x 256
// map, with shadows.
//
// The base map holds the ambient level and the static lights; it changes only when a
// static light or the map near it changes. Once a game turn the base map is copied into the
// final map (game.light_map) over the area around the local camera and the dynamic lights
// there are drawn on top. Drawing a light walks the cells around it in order of distance
// (the ray table, 15 rings of subtiles) and lets columns taller than the light block the
// directions they cover; values combine by maximum. A cached dynamic light replays the
// cells it lit when it last changed instead of casting rays again.
//
// Everything here is this machine's own picture of its camera's surroundings: no rule reads
// it (see the record's list of local ranges).
//
// Bounds kept whatever a record holds: a light's reach below one subtile (size 1..255)
// lights its own corner only; a radius above 15 records and replays the 15 rings the ray
// table has, around the cache's centre row and bit; a replay lights exactly the cells it
// recorded, near the map's edges too; ray entries, cache numbers and list links out of
// range are skipped.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;
struct Light;

// The ambient levels (times 256 on the map) with dynamic lighting on and off.
constexpr s32 LIGHT_AMBIENT_DYNAMIC = 10;
constexpr s32 LIGHT_AMBIENT_FLAT = 32;
// Entry i = 1 << (31 - i): the bit of cache column i.
extern const u32 light_bit_table[32];
// The most positions find_nearest_lights writes.
constexpr int NEAREST_LIGHTS_MAX = 8;

// Builds the ray table into the game record (called by lights_reset the first time).
void light_rays_build();

void lights_set_ambient(s32 level);
// After the record was replaced (a loaded game, a resynchronisation): this machine's own
// light state may not belong to the lights the record now holds, so the base map is reset
// and every light is drawn again (the cached ones rebuild their caches).
void lights_local_rebuild();
// After the map changed in a subtile rectangle (inclusive): the dynamic lights reaching it
// rebuild their shadows and the static ones there are drawn again.
void lights_invalidate_area(s32 x1, s32 y1, s32 x2, s32 y2);
// Every allocated static light whose square reaches the rectangle is marked changed; when
// there was one, the base map there is reset.
void lights_flag_static_in_area(s32 x1, s32 y1, s32 x2, s32 y2);
// Each base-map value of the rectangle becomes the ambient level x 256 where the four
// subtiles around its corner all have a column, else 0.
void light_map_reset_base_area(s32 x1, s32 y1, s32 x2, s32 y2);
// Draws one light (static into the base map, dynamic into the final map) and stores its
// radius in subtiles.
void light_render(u16 light);
// The light level of a thing, from the final map at its position: at least 8192 once the
// map gives more than 6144, else the map's value + 2048.
u16 get_thing_light_level(const Thing* thing);
u16 light_level_at(const MapPosition* pos);
