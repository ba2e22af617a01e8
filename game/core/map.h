// The map model: 256 x 256 subtiles in 85 x 85 slabs, the cube kinds, the map reset
// before a level loads and the height and texture queries that movement, drawing and
// the rules ask of the map.
#pragma once

#include "base/types.h"
#include "game/core/column.h"
#include "game/core/position.h"
#include "game/core/slab.h"
#include "game/core/structs.h"

struct Thing;

// MapElement::data fields.
constexpr u32 MAPEL_COLUMN_MASK = 0x7FFu;
constexpr u32 MAPEL_THING_SHIFT = 11;
constexpr u32 MAPEL_THING_MASK = 0x7FFu << MAPEL_THING_SHIFT;
constexpr u32 MAPEL_WIBBLE_SHIFT = 22;
constexpr u32 MAPEL_WIBBLE_MASK = 0x3u << MAPEL_WIBBLE_SHIFT;
constexpr u32 MAPEL_CEILING_SHIFT = 24;
constexpr u32 MAPEL_CEILING_MASK = 0xFu << MAPEL_CEILING_SHIFT;
constexpr u32 MAPEL_REVEALED_SHIFT = 28;
constexpr u32 MAPEL_REVEALED_MASK = 0xFu << MAPEL_REVEALED_SHIFT;

// MapElement::flags.
enum : u8 {
    MAPFL_GOLD = 0x01,
    MAPFL_ROOM = 0x02,
    MAPFL_TAG_A = 0x04,
    MAPFL_EARTH = 0x08,
    MAPFL_SOLID = 0x10,
    MAPFL_WALL = 0x20,
    MAPFL_DOOR = 0x40,
    MAPFL_TAG_B = 0x80,
};
constexpr u8 MAPFL_TAG_MARKS = MAPFL_TAG_A | MAPFL_TAG_B;

constexpr int CUBE_TOP_FACE = 4; // textures[4], byte offset 8
constexpr int TEXTURES_COUNT = 592;
constexpr int CUBE_WATER = 39;
constexpr int CUBE_LAVA_A = 40;
constexpr int CUBE_LAVA_B = 41;
// What a top cube is to things that land on it or fly into it.
enum class CubeSurface : u8 { rock, water, lava };
inline CubeSurface cube_surface(s32 cube) {
    if (cube == CUBE_WATER) return CubeSurface::water;
    return cube == CUBE_LAVA_A || cube == CUBE_LAVA_B ? CubeSurface::lava : CubeSurface::rock;
}

// The four side neighbours of a slab or subtile, clockwise from the north: (dx, dy).
inline constexpr s8 map_sides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// Entry s = s / 3; entry 255 gives 85 (outside the slab map).
extern const s32 subtile_to_slab[MAP_SUBTILES];

// Entry f: the smallest 206 + 256 k not below f (f = 0..768).
constexpr int CREATURE_FOOTPRINT_ENTRIES = 769;
extern const u16 creature_footprint_table[CREATURE_FOOTPRINT_ENTRIES];

inline MapElement* map_element_at(s32 x, s32 y) {
    return &game.map_elements[(static_cast<u32>(y) & 0xFF) * MAP_SUBTILES + (static_cast<u32>(x) & 0xFF)];
}
inline MapElement* map_element_at_pos(const MapPosition* pos) {
    return &game.map_elements[(pos->y >> 8) * MAP_SUBTILES + (pos->x >> 8)];
}
// The slab map entry of slab (sx, sy); the nil entry 0 for a slab outside the map.
inline SlabMapEntry* slab_map_entry(s32 sx, s32 sy) {
    if (sx < 0 || sy < 0 || sx >= MAP_SLABS || sy >= MAP_SLABS) return &game.SlabMap[0];
    return &game.SlabMap[sy * MAP_SLABS + sx];
}
inline bool slab_is_on_map(s32 sx, s32 sy) {
    return sx >= 0 && sy >= 0 && sx < MAP_SLABS && sy < MAP_SLABS;
}
inline Column* map_element_column(const MapElement* e) {
    return &game.columns[e->data & MAPEL_COLUMN_MASK];
}
inline s32 map_element_ceiling(const MapElement* e) {
    return static_cast<s32>((e->data & MAPEL_CEILING_MASK) >> MAPEL_CEILING_SHIFT);
}
void map_element_set_ceiling(MapElement* e, s32 cubes);
void map_element_set_wibble(MapElement* e, s32 wibble);
inline s32 map_element_wibble(const MapElement* e) {
    return static_cast<s32>((e->data & MAPEL_WIBBLE_MASK) >> MAPEL_WIBBLE_SHIFT);
}

// Reset before a level's files are read.
void map_element_reset(s32 x, s32 y);
void map_reset();
void cubes_reset();
void cube_by_top_texture_build();
// The permanent column drawn for unrevealed ground; sets unrevealed_column.
void unrevealed_column_init();

// Queries; heights in map units (cubes x 256).
s32 get_top_cube_at(s32 x, s32 y);
s32 get_top_cube_at_index(s32 index);
s32 get_floor_texture_at(s32 x, s32 y);
s32 get_visible_floor_texture(const MapElement* e, s32 player);
bool position_is_on_lava(const MapPosition* pos);
s32 get_floor_height_at(const MapPosition* pos);
s32 get_ceiling_height_at(const MapPosition* pos);
s32 get_map_ceiling_height_at(const MapPosition* pos);
s32 get_floor_and_ceiling_at(const MapPosition* pos, u32* floor_out, u32* ceiling_out);
s32 get_column_floor_height_at(const MapPosition* pos);
// The footprint a thing is measured with (creatures through the footprint table).
s32 thing_footprint(const Thing* thing);
s32 get_footprint_floor_height(const Thing* thing, const MapPosition* pos);
s32 get_footprint_ceiling_height(const Thing* thing, const MapPosition* pos);
s32 get_thing_floor_height_at(const Thing* thing, const MapPosition* pos);
s32 get_thing_floor_height_at_radius(const Thing* thing, const MapPosition* pos, s32 half_size);
s32 get_thing_ceiling_height_at(const Thing* thing, const MapPosition* pos);
// The ceiling of a map element's subtile in cubes: 8 - lintel, else the element's ceiling;
// at most 15. In line, as the wall tests of every move read it for each subtile they cover.
inline s32 map_element_ceiling_cubes(const MapElement* e) {
    const s32 lintel = column_lintel_bits(*map_element_column(e));
    const s32 ceiling = lintel != 0 ? 8 - lintel : map_element_ceiling(e);
    return ceiling > 15 ? 15 : ceiling;
}
inline s32 subtile_ceiling_cubes(s32 x, s32 y) {
    return map_element_ceiling_cubes(map_element_at(x, y));
}

// The nearest-first square spiral of subtile offsets around (0, 0) (the same rule as the
// start-up table of spiral offsets): entry 0 is (0, 0), then the rings outward.
constexpr int MAP_SPIRAL_ENTRIES = 2500;
struct MapSpiralOffset {
    s8 dy;
    s8 dx;
};
extern const MapSpiralOffset (&map_spiral)[MAP_SPIRAL_ENTRIES];

// The attribute bits of the slab (the slab kind table's raised flags; 0 off the map).
// Sight reads it several times for every slab a ray crosses, so the table read of a static
// kind is done here in line; only an animating kind goes through the slab kind rules.
inline u8 slab_attributes_at(s32 slb_x, s32 slb_y) {
    if (!slab_is_on_map(slb_x, slb_y)) return 0;
    const u8 kind = game.SlabMap[slb_y * MAP_SLABS + slb_x].kind;
    return kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].raised_flags : slab_kind_raised_flags(kind);
}
