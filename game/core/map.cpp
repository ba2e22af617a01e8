/*
 * Answers what stands at a place on the map: which cube or texture is on top, and how high floor
 * and ceiling are at a point or under a whole footprint. A query goes from a position to its map
 * element, from the element's packed word to a column, and from there to a height or top cube. The
 * lookup tables are worked out at compile time. Two answers rest on earlier set-up: flat ground
 * becomes a cube through the table that cube_by_top_texture_build fills, and unrevealed ground
 * uses the column that unrevealed_column_init stores.
 */
#include "game/core/map.h"

#include <algorithm>
#include <cstring>

#include "game/core/column.h"
#include "game/core/thing.h"
#include "game/fabric/light.h"

namespace {

struct SlabIndexTable {
    s32 v[MAP_SUBTILES];
};
constexpr SlabIndexTable make_slab_index() {
    SlabIndexTable t{};
    for (int s = 0; s < MAP_SUBTILES; ++s) t.v[s] = s / 3;
    return t;
}
constexpr SlabIndexTable slab_index = make_slab_index();
static_assert(slab_index.v[255] == 85 && slab_index.v[254] == 84);

struct FootprintTable {
    u16 v[CREATURE_FOOTPRINT_ENTRIES];
};
// Adds 256 to 206 until the value is not below f: 206 stays 206, 207 gives 462 and 768 gives 974.
constexpr FootprintTable make_footprints() {
    FootprintTable t{};
    for (int f = 0; f < CREATURE_FOOTPRINT_ENTRIES; ++f) {
        int v = 206;
        while (v < f) v += 256;
        t.v[f] = static_cast<u16>(v);
    }
    return t;
}
constexpr FootprintTable footprints = make_footprints();

struct SpiralTable {
    MapSpiralOffset v[MAP_SPIRAL_ENTRIES];
};
// Each ring starts at its low corner and runs along low y first: (x, y) goes (-1, -1), (0, -1),
// (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0).
constexpr SpiralTable make_spiral() {
    SpiralTable t{};
    int x = -1, y = -1;
    t.v[0] = MapSpiralOffset{0, 0};
    for (int i = 1; i < MAP_SPIRAL_ENTRIES; ++i) {
        t.v[i] = MapSpiralOffset{static_cast<s8>(y), static_cast<s8>(x)};
        const int ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
        // The last cell of a ring jumps to the next ring's corner, as from (-1, 0) to (-2, -2).
        // This test must come first, or the side rule below would step back to (-1, -1) and repeat
        // the ring.
        if (x < 0 && x == y - 1) {
            x -= 1;
            y -= 2;
        } else if (x == y) {
            x = y < 0 ? x + 1 : x - 1;
        } else if (x == -y) {
            y = y < 0 ? y + 1 : y - 1;
        } else if (ax > ay) {
            y = x < 0 ? y - 1 : y + 1;
        } else {
            x = y < 0 ? x + 1 : x - 1;
        }
    }
    return t;
}
static_assert(footprints.v[206] == 206 && footprints.v[207] == 462 && footprints.v[718] == 718 &&
              footprints.v[768] == 974);

} // namespace

namespace {
constexpr SpiralTable spiral_table = make_spiral();
static_assert(spiral_table.v[9].dx == -2 && spiral_table.v[9].dy == -2);
static_assert(spiral_table.v[1].dx == -1 && spiral_table.v[2].dx == 0 && spiral_table.v[4].dx == 1 &&
              spiral_table.v[4].dy == 0);
} // namespace
const MapSpiralOffset (&map_spiral)[MAP_SPIRAL_ENTRIES] = spiral_table.v;

// An array cannot be initialised from another array, so the macros spell out every entry of the
// compile-time table.
#define S(i)   slab_index.v[i]
#define S8(i)  S(i), S(i + 1), S(i + 2), S(i + 3), S(i + 4), S(i + 5), S(i + 6), S(i + 7)
#define S64(i) S8(i), S8(i + 8), S8(i + 16), S8(i + 24), S8(i + 32), S8(i + 40), S8(i + 48), S8(i + 56)
const s32 subtile_to_slab[MAP_SUBTILES] = {S64(0), S64(64), S64(128), S64(192)};
#undef S64
#undef S8
#undef S

#define F(i)   footprints.v[i]
#define F8(i)  F(i), F(i + 1), F(i + 2), F(i + 3), F(i + 4), F(i + 5), F(i + 6), F(i + 7)
#define F64(i) F8(i), F8(i + 8), F8(i + 16), F8(i + 24), F8(i + 32), F8(i + 40), F8(i + 48), F8(i + 56)
const u16 creature_footprint_table[CREATURE_FOOTPRINT_ENTRIES] = {
    F64(0),   F64(64),  F64(128), F64(192), F64(256), F64(320), F64(384),
    F64(448), F64(512), F64(576), F64(640), F64(704), F(768),
};
#undef F64
#undef F8
#undef F

// Only the low four bits of cubes are kept, so 16 would store 0; the column, thing, wibble and
// revealed bits stay as they are.
void map_element_set_ceiling(MapElement* e, s32 cubes) {
    const u32 data = e->data;
    e->data = (data & ~MAPEL_CEILING_MASK) | ((static_cast<u32>(cubes) & 0xF) << MAPEL_CEILING_SHIFT);
}

void map_element_set_wibble(MapElement* e, s32 wibble) {
    const u32 data = e->data;
    e->data = (data & ~MAPEL_WIBBLE_MASK) | ((static_cast<u32>(wibble) & 0x3) << MAPEL_WIBBLE_SHIFT);
}

// Both coordinates must be 0 to 255: the element lookup wraps them, but the slab table is indexed
// with them directly.
void map_element_reset(s32 x, s32 y) {
    game.light_map_base[y & 0xFF][x & 0xFF] = 0x2000;
    MapElement* e = map_element_at(x, y);
    e->flags = 0;
    const u32 data = e->data;
    // Keeping just the ceiling bits drops the column and thing numbers, the wibble and every
    // player's revealed bit.
    e->data = data & MAPEL_CEILING_MASK;
    // Subtile 255 belongs to slab 85, which is off the map and would resolve to entry 0, the entry
    // of a real slab.
    if (x < MAP_SUBTILES - 1 && y < MAP_SUBTILES - 1) {
        SlabMapEntry* slab = slab_map_entry(subtile_to_slab[x], subtile_to_slab[y]);
        slab->room = 0;
        slab->health = 0;
    }
}

// The elements are cleared first, so none still holds a column or thing number when the columns
// and pools are reset.
void map_reset() {
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_reset(x, y);
    columns_reset();
    lights_reset();
    pools_clear();
}

void cubes_reset() {
    for (Cube& c : game.cubes) std::memset(c.textures, 0, sizeof c.textures);
}

void cube_by_top_texture_build() {
    std::memset(game.cube_by_top_texture, 0, sizeof game.cube_by_top_texture);
    // Runs downwards so that the lowest kind wins when several share a top texture. Kind 0 is
    // never entered, which leaves 0 to mean that no cube has the texture.
    for (s32 kind = CUBES_COUNT - 1; kind >= 1; --kind) {
        const u16 t = game.cubes[kind].textures[CUBE_TOP_FACE];
        if (t >= 1 && t < TEXTURES_COUNT) game.cube_by_top_texture[t] = static_cast<u16>(kind);
    }
}

// Uses an identical column if one exists and creates one otherwise. If neither gives a number,
// unrevealed_column becomes 0 and nothing is marked permanent.
void unrevealed_column_init() {
    game.field_149e6e = 0xFFFFFFFFu;
    Column c{};
    c.floor_texture = 22;
    const u16 stack[5] = {10, 1, 1, 1, 141};
    for (int i = 0; i < 5; ++i) c.cubes[i] = stack[i];
    column_update_solid_mask(&c);
    s32 n = column_find_identical(&c);
    if (n == 0) n = column_create(&c);
    if (n != 0) column_set_permanent(&game.columns[n]);
    game.unrevealed_column = static_cast<u32>(n);
    game.field_149e7c = 24;
}

namespace {

const Column& column_at(s32 x, s32 y) {
    return *map_element_column(map_element_at(x, y));
}

// A column of height 3 gives cubes[2]. At height 0 there is no cube to read, so the floor texture
// is looked up in cube_by_top_texture, and 0 means no match.
s32 top_cube_of(const Column& c) {
    const s32 height = column_height_bits(c);
    if (height == 0) {
        const u16 t = c.floor_texture;
        return t < TEXTURES_COUNT ? game.cube_by_top_texture[t] : 0;
    }
    // The height field has four bits but a column holds eight cubes: a taller column from a
    // level file shows its eighth cube on top.
    return c.cubes[std::min<s32>(height, 8) - 1];
}

s32 top_texture_of(const Column& c) {
    const s32 height = column_height_bits(c);
    if (height == 0) return c.floor_texture;
    const u16 cube = c.cubes[std::min<s32>(height, 8) - 1];
    return cube < CUBES_COUNT ? game.cubes[cube].textures[CUBE_TOP_FACE] : 0;
}

s32 ceiling_of(const MapElement* e) {
    return map_element_ceiling_cubes(e);
}

} // namespace

s32 get_top_cube_at(s32 x, s32 y) {
    return top_cube_of(column_at(x, y));
}

// The index is y * 256 + x; masking it to 16 bits keeps it within the 65536 elements.
s32 get_top_cube_at_index(s32 index) {
    return top_cube_of(*map_element_column(&game.map_elements[static_cast<u32>(index) & 0xFFFF]));
}

s32 get_floor_texture_at(s32 x, s32 y) {
    return top_texture_of(column_at(x, y));
}

// Only players 0 to 3 have a revealed bit, so for any other number the ground counts as
// unrevealed.
s32 get_visible_floor_texture(const MapElement* e, s32 player) {
    const u32 data = e->data;
    const bool revealed = player >= 0 && player < 4 && (data & (1u << (MAPEL_REVEALED_SHIFT + player))) != 0;
    if (revealed) {
        if ((data & MAPEL_COLUMN_MASK) == 0) return 0;
        return top_texture_of(*map_element_column(e));
    }
    return top_texture_of(game.columns[game.unrevealed_column & MAPEL_COLUMN_MASK]);
}

// Looks at the subtile's top cube alone, so a thing high above lava also counts as on it.
bool position_is_on_lava(const MapPosition* pos) {
    const s32 cube = top_cube_of(*map_element_column(map_element_at_pos(pos)));
    return cube == CUBE_LAVA_A || cube == CUBE_LAVA_B;
}

s32 get_floor_height_at(const MapPosition* pos) {
    return column_height_bits(*map_element_column(map_element_at_pos(pos))) * 256;
}

s32 get_ceiling_height_at(const MapPosition* pos) {
    return ceiling_of(map_element_at_pos(pos)) * 256;
}

// Reads the element's own ceiling and ignores a lintel. With a lintel of 3, get_ceiling_height_at
// gives (8 - 3) * 256 = 1280 whatever is stored here.
s32 get_map_ceiling_height_at(const MapPosition* pos) {
    return map_element_ceiling(map_element_at_pos(pos)) * 256;
}

// Both results and the return value are in cubes, not multiplied by 256 as in the neighbouring
// queries.
s32 get_floor_and_ceiling_at(const MapPosition* pos, u32* floor_out, u32* ceiling_out) {
    const MapElement* e = map_element_at_pos(pos);
    const s32 floor = column_height_bits(*map_element_column(e));
    const s32 ceiling = ceiling_of(e);
    *floor_out = static_cast<u32>(floor < 0 ? 0 : floor);
    *ceiling_out = static_cast<u32>(ceiling);
    return ceiling;
}

// Counts cubes from the bottom up to the first empty one instead of reading the height field:
// cubes 1, 1, 0, 1 give 512.
s32 get_column_floor_height_at(const MapPosition* pos) {
    const Column& c = *map_element_column(map_element_at_pos(pos));
    s32 n = 0;
    while (n < COLUMN_CUBES && c.cubes[n] != 0) ++n;
    return n * 256;
}

s32 thing_footprint(const Thing* thing) {
    const s32 f = thing->footprint;
    if (thing->thing_class != TCls_Creature) return f;
    // Past the table's end the same rounding is computed: 974 stays 974, and 975 gives 206 + 4 *
    // 256 = 1230.
    return f < CREATURE_FOOTPRINT_ENTRIES ? creature_footprint_table[f] : 206 + ((f - 206 + 255) / 256) * 256;
}

namespace {

struct FloorCeiling {
    s32 floor;
    s32 ceiling;
};

// Narrows the range to the highest floor and lowest ceiling seen, so the result holds for the
// whole footprint.
void visit(FloorCeiling& r, u32 sx, u32 sy) {
    const MapElement* e = map_element_at(static_cast<s32>(sx), static_cast<s32>(sy));
    const s32 floor = column_height_bits(*map_element_column(e));
    const s32 ceiling = ceiling_of(e);
    if (floor > r.floor) r.floor = floor;
    if (ceiling < r.ceiling) r.ceiling = ceiling;
}

// Visits every subtile the rectangle touches; the low corners are clamped at 0 unless
// clamp_low is false (then a negative corner skips the interior of its axis, as the
// comparison runs without sign).
FloorCeiling footprint_scan(const MapPosition* pos, s32 h, bool clamp_low) {
    s32 x0 = pos->x - h, y0 = pos->y - h;
    s32 x1 = pos->x + h, y1 = pos->y + h;
    if (clamp_low) {
        if (x0 < 0) x0 = 0;
        if (y0 < 0) y0 = 0;
    }
    if (x1 > 65535) x1 = 65535;
    if (y1 > 65535) y1 = 65535;
    // Starts from the widest range, as no ceiling exceeds 15 cubes. With x = 300 and h = 103 the
    // edges are 197 and 403, so subtiles 0 and 1 are visited.
    FloorCeiling r{0, 15};
    // The subtiles from the low corner's to the high corner's on each axis, each once; a
    // negative low corner leaves only the high corner's subtile of that axis.
    const u32 hx = static_cast<u32>(x1) >> 8, hy = static_cast<u32>(y1) >> 8;
    // Unclamped, x = 100 with h = 200 gives edges -100 and 300, and only subtile 1 is visited, not
    // 0.
    const u32 lx = x0 < 0 ? hx : static_cast<u32>(x0) >> 8, ly = y0 < 0 ? hy : static_cast<u32>(y0) >> 8;
    for (u32 y = ly; y <= hy; ++y)
        for (u32 x = lx; x <= hx; ++x) visit(r, x, y);
    r.floor *= 256;
    r.ceiling *= 256;
    return r;
}

} // namespace

s32 get_footprint_floor_height(const Thing* thing, const MapPosition* pos) {
    return footprint_scan(pos, thing_footprint(thing) / 2, true).floor;
}

s32 get_footprint_ceiling_height(const Thing* thing, const MapPosition* pos) {
    return footprint_scan(pos, thing_footprint(thing) / 2, true).ceiling;
}

// The thing must fit with room to spare: between floor 1280 and ceiling 2048 a height of 767 gets
// the floor, while 768 gets the position's own z back.
s32 get_thing_floor_height_at(const Thing* thing, const MapPosition* pos) {
    const FloorCeiling r = footprint_scan(pos, thing_footprint(thing) / 2, true);
    const s32 height = thing->height;
    if (r.floor + height < r.ceiling) return r.floor;
    return pos->z;
}

// Takes the half size from the caller instead of the thing's footprint, and leaves negative low
// corners unclamped.
s32 get_thing_floor_height_at_radius(const Thing* thing, const MapPosition* pos, s32 half_size) {
    const FloorCeiling r = footprint_scan(pos, half_size, false);
    const s32 height = thing->height;
    if (r.floor + height < r.ceiling) return r.floor;
    return pos->z;
}

s32 get_thing_ceiling_height_at(const Thing* thing, const MapPosition* pos) {
    const FloorCeiling r = footprint_scan(pos, thing_footprint(thing) / 2, true);
    const s32 height = thing->height;
    const s32 z = pos->z;
    // Puts the thing's top one unit under the ceiling: ceiling 2048 and height 500 give 1547.
    // Below the floor, or where the thing does not fit, z comes back unchanged.
    if (z >= r.floor && r.ceiling - height > r.floor) return r.ceiling - height - 1;
    return z;
}
