/*
 * Lays slabs, the 3 x 3 subtile squares of the map, and keeps their columns, flags, health and
 * attached things in step. Static kinds enter through place_slab_type, which settles the kinds of
 * the slab and its neighbours before slab_place_columns picks a slab-set entry per subtile.
 * Animating kinds enter through place_animating_slab, which uses one entry for the whole slab.
 * Both paths go through slab_set_columns and then slab_create_attached_things. The owner must be
 * in the slab map before columns are written, because colouring reads it there; flags and things
 * follow the columns because they depend on them.
 */
#include "game/core/slab.h"

#include "game/core/column.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/dig.h"
#include "game/fabric/effect.h"
#include "game/fabric/light.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/panmap.h"
#include "game/navigation/move.h"

namespace {

// The initialiser is positional, so it has to follow the member order of SlabKindInfo. Members
// without a parameter get the same constant in each row.
constexpr SlabKindInfo row(u16 text, u16 thr, u16 health, u8 raised, u8 floor, u8 liquid, u8 category,
                           u8 group, u8 ground, u8 diggable, u8 liquid_kind) {
    return SlabKindInfo{text,     thr,   health, raised, {0, 0, 0}, floor,    {0, 0, 0},  liquid,
                        category, group, 1,      ground, 0,         diggable, liquid_kind};
}

constexpr SlabKindInfo room_floor(u8 group) {
    return row(201, 4, 4, 0x12, 0x02, 0, SlC_ROOM, group, 1, 0, 0);
}
// A room wall carries the group of its room's floor, so slab_neighbour_differs sees no border
// between the two when the owners agree.
constexpr SlabKindInfo room_wall(u8 group) {
    return row(201, 4, 2, 0x30, 0, 0, SlC_WALL, group, 0, 1, 0);
}
constexpr SlabKindInfo wall_row() {
    return row(329, 4, 2, 0x30, 0, 0, SlC_WALL, 0, 0, 1, 0);
}

} // namespace

// The position of a row is its kind number, so rows cannot be reordered or inserted freely. Each
// room takes a pair, the floor at an even number from 14 and its wall right after it;
// slab_place_columns relies on this when it uses n + 1 for the wall facing room n.
const SlabKindInfo slab_kind_info[SLAB_KINDS_STATIC] = {
    row(324, 4, 0, 0x30, 0, 0, SlC_NONE, 0, 0, 0, 0),  // rock
    row(326, 4, 1, 0x11, 0, 0, SlC_NONE, 0, 0, 1, 0),  // gold
    row(325, 4, 0, 0x18, 0, 0, SlC_EARTH, 0, 0, 1, 0), // earth
    row(325, 4, 0, 0x18, 0, 0, SlC_EARTH, 0, 0, 1, 0), // earth with torch
    wall_row(),                                        // wall (odd place)
    wall_row(),                                        // wall with torch
    wall_row(),                                        // walls
    wall_row(),                                        //
    wall_row(),                                        //
    row(330, 4, 2, 0x18, 0, 0, SlC_WALL, 0, 0, 1, 0),  // torch piece of a wall
    row(331, 0, 2, 0, 0, 0, SlC_NONE, 1, 1, 0, 0),     // path
    row(332, 0, 3, 0, 0, 0, SlC_GROUND, 2, 1, 0, 0),   // claimed ground
    row(327, 0, 2, 0, 0, 1, SlC_NONE, 3, 0, 0, 1),     // lava
    row(328, 0, 2, 0, 0, 2, SlC_NONE, 4, 1, 0, 2),     // water
    room_floor(5),
    room_wall(5),
    room_floor(6),
    room_wall(6),
    room_floor(7),
    room_wall(7),
    room_floor(8),
    room_wall(8),
    room_floor(9),
    room_wall(9),
    room_floor(10),
    room_wall(10),
    room_floor(11),
    room_wall(11),
    room_floor(12),
    room_wall(12),
    room_floor(13),
    room_wall(13),
    room_floor(14),
    room_wall(14),
    room_floor(15),
    room_wall(15),
    room_floor(16),
    room_wall(16),
    room_floor(17),
    room_wall(17),
    room_floor(18),
    room_wall(18),
};

// Clockwise from north, with y growing to the south. Even directions are the four sides and odd
// ones the diagonals, so (d + 4) % 8 is the opposite direction and (d + 1) % 8 and (d + 7) % 8 are
// the ones next to it.
const s8 neighbour_offsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
// The subtile that touches each direction, numbered 0 to 8 row by row inside the slab: north is 1,
// north-east 2, east 5. The centre, 4, touches no edge and is absent.
const u8 edge_subtile_offsets[8] = {1, 2, 5, 8, 7, 6, 3, 0};
// The kinds around the slab being placed, as they were before the placement. place_slab_type fills
// it first and compares against it later; a place off the map is stored as 0, and those entries
// are skipped in the comparison.
u8 slab_neighbour_kinds[8];

// A class outside the block table yields 0 instead of reading past the array.
u16 slab_block_health(s32 health_class) {
    return health_class >= 0 && health_class < BLOCK_KINDS_COUNT ? game.block_health[health_class] : 0;
}

// A kind at or past the end of the table has no row and counts as animating, while a negative
// kind, which is how neighbour_kind reports a place off the map, counts as no category.
u8 slab_kind_category(s32 kind) {
    if (kind < 0) return SlC_NONE;
    return kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].category : u8{SlC_ANIMATING};
}

namespace {

enum Dir { N = 0, NE = 1, E = 2, SE = 3, S = 4, SW = 5, W = 6, NW = 7 };

// Indexed by the mask of differing sides: north 8, east 4, south 2, west 1. North alone gives
// style 2, north and west together (9) give style 5. 255 means that one style does not suit the
// whole slab; the masks 5, 7, 10, 11, 13 and 14 then take a style per subtile from the pattern of
// the same number.
constexpr u8 EDGE_STYLES[16] = {255, 1, 0, 4, 3, 255, 7, 255, 2, 5, 255, 255, 6, 255, 255, 8};
constexpr u8 PATTERN_5[9] = {1, 1, 3, 1, 1, 3, 1, 1, 3};
constexpr u8 PATTERN_7[9] = {4, 4, 7, 4, 8, 7, 4, 8, 7};
constexpr u8 PATTERN_10[9] = {2, 2, 2, 2, 2, 2, 0, 0, 0};
constexpr u8 PATTERN_11[9] = {5, 5, 5, 8, 8, 5, 4, 4, 4};
constexpr u8 PATTERN_13[9] = {5, 8, 6, 5, 8, 6, 5, 5, 6};
constexpr u8 PATTERN_14[9] = {6, 6, 6, 6, 8, 8, 7, 7, 7};
// For a room slab whose four sides all match but which has a differing diagonal; it gives the
// style of each subtile in place of the plain entry 27.
constexpr u8 ROOM_EDGE_PATTERN[9] = {0, 0, 0, 3, 3, 1, 2, 2, 2};

// Flags of the animating kinds, which have no row: bridges and guard posts are walked
// on like room floor; the other animating kinds are doors.
u8 animating_flags(s32 kind, bool raised) {
    if (kind == SlK_BRIDGE || kind == SlK_GUARDPOST) return raised ? 0x12 : 0x02;
    return raised ? (MAPFL_DOOR | MAPFL_SOLID) : MAPFL_DOOR;
}

s32 neighbour_kind(s32 sx, s32 sy, int dir) {
    const s32 nx = sx + neighbour_offsets[dir][0], ny = sy + neighbour_offsets[dir][1];
    if (!slab_is_on_map(nx, ny)) return -1;
    return slab_map_entry(nx, ny)->kind;
}

// No row uses group 255, so a door or bridge differs from every static kind, while two kinds
// without a row compare as alike.
u8 kind_group(s32 kind) {
    return kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].group : 255;
}

u8 kind_liquid_level(s32 kind) {
    return kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].liquid_level : 0;
}

// Kinds outside the table get the raised animating flags. That includes -1, so a place off the map
// reads as a solid door and not as open ground.
u8 kind_raised_flags(s32 kind) {
    return kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].raised_flags
                                                 : animating_flags(kind, true);
}

} // namespace

u8 slab_kind_raised_flags(s32 kind) {
    return kind_raised_flags(kind);
}

namespace {

// The map edge counts as a difference. Within one group the neighbour's owner must match too,
// except that a neutral neighbour never makes a border; the test is therefore not symmetrical, and
// a neutral slab can differ from an owned one that does not differ from it.
bool slab_neighbour_differs(s32 owner, s32 kind, s32 sx, s32 sy, int dir) {
    const s32 nx = sx + neighbour_offsets[dir][0], ny = sy + neighbour_offsets[dir][1];
    if (!slab_is_on_map(nx, ny)) return true;
    const SlabMapEntry* n = slab_map_entry(nx, ny);
    if (kind_group(n->kind) != kind_group(kind)) return true;
    const s32 nowner = n->owner & 7;
    return nowner != owner && nowner != game.neutral_player_number;
}

// Torch flags: 1 when sx is a multiple of 5 and the slab north or south is claimed,
// 2 when sy is and the slab west or east is.
int torch_flags(s32 sx, s32 sy) {
    int flags = 0;
    if (sx % 5 == 0 && (neighbour_kind(sx, sy, N) == SlK_CLAIMED || neighbour_kind(sx, sy, S) == SlK_CLAIMED))
        flags |= 1;
    if (sy % 5 == 0 && (neighbour_kind(sx, sy, W) == SlK_CLAIMED || neighbour_kind(sx, sy, E) == SlK_CLAIMED))
        flags |= 2;
    return flags;
}

// Row-major number of a slab. Attached things store it as their parent, which is how they are
// found again when the slab changes.
s32 slab_number(s32 sx, s32 sy) {
    return sx + MAP_SLABS * sy;
}

// Turns plain earth into torch earth where claimed ground, a room or an animating slab is near,
// diagonals included, and the position suits a torch. Any other kind comes back unchanged, so this
// function never turns torch earth back into plain earth.
s32 slab_choose_kind_near_ground(s32 kind, s32 sx, s32 sy, s32 owner) {
    if (kind != SlK_EARTH) return kind;
    for (int d = 0; d < 8; ++d) {
        const s32 n = neighbour_kind(sx, sy, d);
        if (n < 0) continue;
        if (n == SlK_CLAIMED || slab_kind_category(n) == SlC_ROOM || n >= SLAB_KINDS_STATIC)
            return choose_earth_slab_type(owner, sx, sy);
    }
    return kind;
}

// Deletes, on the subtiles in the rectangle, every thing for which the test holds.
template <class Test> void delete_things_on(s32 x0, s32 y0, s32 x1, s32 y1, Test test) {
    // Rows and columns off the map are skipped, so callers may pass a rectangle that reaches past
    // the edge.
    for (s32 y = y0; y <= y1; ++y) {
        if (y < 0 || y >= MAP_SUBTILES) continue;
        for (s32 x = x0; x <= x1; ++x) {
            if (x < 0 || x >= MAP_SUBTILES) continue;
            u16 n = mapwho_first_thing(x, y);
            // The guard ends the walk after THINGS_COUNT steps, so a list that loops back on
            // itself cannot hang the game.
            for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                // The next number is read before the test and the deletion, since a deleted
                // thing's link can no longer be relied on.
                n = t->next_on_subtile;
                if (test(t)) thing_delete(t, 0);
            }
        }
    }
}

void clear_tag_marks(s32 sx, s32 sy) {
    for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
        for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
            MapElement* e = map_element_at(x, y);
            e->flags = static_cast<u8>(e->flags & ~MAPFL_TAG_MARKS);
        }
}

// Positions hold 256 units per subtile and a slab has three subtiles, so x = 7808 is subtile 30
// and slab 10. A player number out of range or a dungeon without a heart leaves the fixed slab 42,
// 42, so callers always get a usable point to measure from.
void heart_slab(s32 player, s32* hx, s32* hy) {
    *hx = 42;
    *hy = 42;
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    const Dungeon* d = dungeon_get(static_cast<u32>(player));
    const u16 heart = d->heart_thing;
    if (heart == 0) return;
    const MapPosition pos = d->heart_position;
    *hx = (pos.x >> 8) / 3;
    *hy = (pos.y >> 8) / 3;
}

void slab_create_attached_things(s32 slab, s32 x, s32 y, s32 entry, s32 subtile, s32 owner);

void slab_set_columns(s32 kind, s32 x0, s32 y0, const s16 refs[9]) {
    SlabMapEntry* slab = slab_map_entry(x0 / 3, y0 / 3);
    const u8 liquid_kind = kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].liquid_kind : 0;
    // Bits 3 and 4 of the owner byte record the liquid, 1 for lava and 2 for water. They are
    // written when a liquid is laid and left alone for other kinds, so the liquid under a later
    // bridge is not forgotten.
    if (liquid_kind == 1 || liquid_kind == 2)
        slab->owner = static_cast<u8>((slab->owner & ~0x18) | (liquid_kind << 3));
    for (int i = 0; i < 9; ++i) {
        const s32 x = x0 + i % 3, y = y0 + i / 3;
        if (refs[i] >= 0) report_error("slab", __LINE__, "Column reference %d is not a column", refs[i]);
        // The column goes in before the flags and the wibble. The flags are worked out from the
        // filled height of the column now on the subtile, so the other order would describe the
        // old one. The player's tag marks are carried over.
        set_subtile_column_for_owner(refs[i], x, y);
        MapElement* e = map_element_at(x, y);
        e->flags =
            static_cast<u8>((e->flags & MAPFL_TAG_MARKS) | slab_subtile_flags(kind, map_element_column(e)));
        slab_set_subtile_wibble(kind, x, y);
    }
}

// The nine column references of an entry are stored as 16-bit values, low byte first. An entry out
// of range gives 0, which slab_set_columns reports, because a real column reference is negative.
s16 slab_set_ref(s32 entry, s32 subtile) {
    if (entry < 0 || entry >= SLAB_SET_VARIANTS) return 0;
    const u8* v = game.slab_set.variants[entry] + 2 * subtile;
    return static_cast<s16>(v[0] | (v[1] << 8));
}

bool slab_is_closed(s32 kind) {
    return (kind_raised_flags(kind) & (MAPFL_GOLD | MAPFL_EARTH | MAPFL_WALL)) != 0;
}

} // namespace

// Counts the cubes filled without a gap from the bottom and compares the count with the kind's
// threshold. For earth (threshold 4) the mask 0x1F gives 5 and the raised flags; the mask 0x37 has
// a hole at bit 3, gives 3 and so the floor flags, however high the column reaches.
u8 slab_subtile_flags(s32 kind, const Column* column) {
    s32 filled = 0;
    const u16 mask = column->solid_mask;
    while (filled < 16 && (mask & (1u << filled)) != 0) ++filled;
    if (kind < 0) return 0;
    if (kind >= SLAB_KINDS_STATIC) return animating_flags(kind, filled > 4);
    const SlabKindInfo& info = slab_kind_info[kind];
    return filled > info.flag_threshold ? info.raised_flags : info.floor_flags;
}

s32 choose_earth_slab_type(s32 /*player*/, s32 sx, s32 sy) {
    return torch_flags(sx, sy) != 0 ? SlK_TORCH_EARTH : SlK_EARTH;
}

// The tests run in order of precedence: torch positions, then every second slab along claimed
// ground, then one of three wall kinds in bands by distance from the player's heart. Distance 9
// gives 9 / 4 = 2 and the third kind; distance 13 gives 3 % 3 = 0 and the first again.
s32 choose_wall_slab_type(s32 player, s32 sx, s32 sy) {
    if (torch_flags(sx, sy) != 0) return SlK_WALL_TORCH;
    const bool ns = neighbour_kind(sx, sy, N) == SlK_CLAIMED || neighbour_kind(sx, sy, S) == SlK_CLAIMED;
    const bool we = neighbour_kind(sx, sy, W) == SlK_CLAIMED || neighbour_kind(sx, sy, E) == SlK_CLAIMED;
    if ((sx % 2 == 1 && ns) || (sy % 2 == 1 && we)) return SlK_WALL_ODD;
    s32 hx, hy;
    heart_slab(player, &hx, &hy);
    const s32 d = get_2d_distance_xy(sx, sy, hx, hy);
    return SlK_WALL_A + (d / 4) % 3;
}

bool slab_type_is_open_ground(s32 kind) {
    return (kind_raised_flags(kind) & (MAPFL_GOLD | MAPFL_EARTH | MAPFL_SOLID)) == 0;
}

// Folds the variants of a kind into one number: earth with or without torch is 2, any wall, room
// walls included, is 4, and an animating kind is 99. The rest keep their kind number. The slab
// must be on the map, as nothing is checked here.
s32 get_slab_type_class(s32 sx, s32 sy) {
    const s32 kind = slab_map_entry(sx, sy)->kind;
    const u8 category = slab_kind_category(kind);
    if (category == SlC_EARTH) return 2;
    if (category == SlC_WALL) return 4;
    if (category == SlC_ANIMATING) return 99;
    return kind;
}

// Puts a slab-set column on a subtile in the owner's colours. References are negative column
// numbers: -37 means column 37. If no cube depends on the owner the shared column is referred to
// directly; otherwise a recoloured copy is passed to column_set_at_subtile.
void set_subtile_column_for_owner(s32 column_ref, s32 x, s32 y) {
    if (column_ref >= 0) {
        report_error("kvpedit", __LINE__, "We should only be dealing with columns now");
        return;
    }
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return;
    const s32 number = (-column_ref) & MAPEL_COLUMN_MASK;
    // This is a copy by value, so recolouring cannot alter the slab-set column that other subtiles
    // share. The copy loses the permanent mark and the use count, which belong to the original.
    Column c = game.columns[number];
    c.bitfields = static_cast<u8>(c.bitfields & ~COLF_PERMANENT);
    c.use_count = 0;
    // The owner comes from the slab map and not from the caller, so it has to be stored before any
    // column is laid. Owners above 5 keep the cubes as they are.
    const s32 owner = slab_map_entry(x / 3, y / 3)->owner & 7;
    bool replaced = false;
    if (owner <= 5) {
        // Each row is one family of cubes and each column an owner from 0 to 5. Cube 160 on a slab
        // of owner 1 becomes 410, and cube 382 on a slab of owner 2 becomes 423. For owner 0 cube
        // 160 maps to itself, so nothing is replaced and the shared column is used.
        static const u16 groups[7][6] = {
            {160, 410, 413, 416, 419, 77},  {161, 411, 414, 417, 420, 77},  {162, 412, 415, 418, 421, 77},
            {382, 422, 423, 424, 426, 425}, {393, 427, 428, 429, 431, 430}, {67, 68, 69, 70, 71, 4},
            {192, 193, 194, 195, 199, 198},
        };
        for (u16& cube : c.cubes) {
            const u16 k = cube;
            int group = -1;
            if (k == 160)
                group = 0;
            else if (k == 161)
                group = 1;
            else if (k == 162)
                group = 2;
            else if (k == 382 || (k >= 422 && k <= 426))
                group = 3;
            else if (k == 393)
                group = 4;
            else if (k >= 67 && k <= 71)
                group = 5;
            else if (k >= 192 && k <= 199)
                group = 6;
            if (group < 0) continue;
            const u16 to = groups[group][owner];
            if (to != k) {
                cube = to;
                replaced = true;
            }
        }
    }
    if (replaced) {
        column_set_at_subtile(&c, x, y);
        return;
    }
    // The permanent slab-set column is stored directly and not counted. A counted
    // (owner-coloured) column the subtile held before is released, so it does not stay
    // in use for ever.
    MapElement* e = map_element_at(x, y);
    const Column& before = *map_element_column(e);
    if ((e->data & MAPEL_COLUMN_MASK) != 0 && !column_is_permanent(before)) column_release_at_subtile(x, y);
    // The word is read again after the possible release, and the bits outside the column number
    // are kept because they do not belong to the column.
    const u32 data = e->data;
    e->data = (data & ~MAPEL_COLUMN_MASK) | static_cast<u32>(number);
}

// A liquid subtile gets wibble 2 when what adjoins it to the west and north is liquid too.
// Subtiles away from those two edges qualify at once, an edge subtile needs the slab on that side,
// and the north-west corner needs west, north and north-west. The result depends on neighbours, so
// it must be redone when one of them changes.
void slab_set_subtile_wibble(s32 kind, s32 x, s32 y) {
    MapElement* e = map_element_at(x, y);
    s32 wibble = kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].wibble : 1;
    if (kind == SlK_LAVA || kind == SlK_WATER) {
        const s32 sx = x / 3, sy = y / 3, lx = x % 3, ly = y % 3;
        auto liquid = [&](int dir) {
            const s32 k = neighbour_kind(sx, sy, dir);
            return k == SlK_LAVA || k == SlK_WATER;
        };
        bool two;
        if (lx > 0 && ly > 0)
            two = true;
        else if (lx == 0 && ly > 0)
            two = liquid(W);
        else if (ly == 0 && lx > 0)
            two = liquid(N);
        else
            two = liquid(W) && liquid(N) && liquid(NW);
        if (two) wibble = 2;
    }
    map_element_set_wibble(e, wibble);
}

void slab_delete_attached_things(s32 sx, s32 sy) {
    const s32 number = slab_number(sx, sy);
    // The rectangle reaches one subtile beyond the slab on each side, to catch attached things
    // that stand just outside it. Comparing the parent with the slab number keeps the things of
    // neighbouring slabs.
    delete_things_on(3 * sx - 1, 3 * sy - 1, 3 * sx + 3, 3 * sy + 3, [number](const Thing* t) {
        const u8 cls = t->thing_class;
        const u16 parent = t->parent;
        return (cls == TCls_Object || cls == TCls_EffectGen || cls == 14) && parent == number;
    });
    // The static lights a slab made carry its number in the light record, which belongs
    // to the light code; they are deleted there when the light code keeps slab numbers.
}

namespace {

// Creates the lights, objects and effect generators that the slab set lists for one entry and one
// subtile. The columns and flags of the slab must already be in place, because a position on a
// solid subtile is skipped. Each object and generator gets the slab number as parent, which
// slab_delete_attached_things later looks for.
void slab_create_attached_things(s32 slab, s32 x, s32 y, s32 entry, s32 subtile, s32 owner) {
    if (entry < 0 || entry >= SLAB_SET_VARIANTS) {
        report_error("slab", __LINE__, "Illegal animating slab number: %d", entry);
        return;
    }
    const SlabObjectSet& set = game.slab_object_set;
    const u16 count = set.count;
    const s32 limit = count < SLAB_SET_THINGS ? count : SLAB_SET_THINGS;
    const u16 first = set.first[entry];
    for (s32 r = first; first != SLAB_SET_NO_THING && r < limit; ++r) {
        const SlabSetThing& t = set.things[r];
        const u16 t_entry = t.entry;
        // The records of an entry lie together, starting at its first index, so the first record
        // of another entry ends the search.
        if (t_entry != entry) break;
        if (t.subtile != subtile) continue;
        const u16 ox = t.offset_x, oy = t.offset_y, oz = t.z;
        const s32 px = x * 256 + ox, py = y * 256 + oy;
        if (px < 0 || py < 0 || px > 65535 || py > 65535) continue;
        MapPosition pos{static_cast<u16>(px), static_cast<u16>(py), oz};
        if ((map_element_at_pos(&pos)->flags & MAPFL_SOLID) != 0) continue;
        if (t.record_class == 1) {
            // The light description is filled byte by byte, low byte first: the range times 256 at
            // 0, the model at 2, and x, y and z from 10. Bytes not set here stay zero.
            u8 desc_bytes[20] = {};
            const u16 size = static_cast<u16>(t.range * 256);
            desc_bytes[0] = static_cast<u8>(size);
            desc_bytes[1] = static_cast<u8>(size >> 8);
            desc_bytes[2] = t.model;
            desc_bytes[10] = static_cast<u8>(pos.x);
            desc_bytes[11] = static_cast<u8>(pos.x >> 8);
            desc_bytes[12] = static_cast<u8>(pos.y);
            desc_bytes[13] = static_cast<u8>(pos.y >> 8);
            desc_bytes[14] = static_cast<u8>(pos.z);
            desc_bytes[15] = static_cast<u8>(pos.z >> 8);
            LightDesc desc;
            for (int i = 0; i < 20; ++i) desc.bytes[i] = desc_bytes[i];
            light_create(&desc);
            continue;
        }
        if (t.thing_class == TCls_Object) {
            s32 model = t.model;
            // These two models stand for a set with one model per owner: model 115 for owner 2
            // becomes 117. A -1 means that the owner has none, so owner 4 gets neither and the
            // record is skipped.
            if (model == 115 || model == 111) {
                static const s16 torch_models[6] = {115, 116, 117, 118, -1, 119};
                static const s16 flag_models[6] = {111, 120, 121, 122, -1, -1};
                model = owner >= 0 && owner < 6 ? (model == 115 ? torch_models : flag_models)[owner] : -1;
                if (model < 0) continue;
            }
            // Model 27 is left out where the slab is shut in. The subtile number gives a
            // direction: subtile 5 looks east and is dropped if the east slab is closed; subtile 2
            // looks at east and north and is dropped when both are closed or of kind 20. The
            // centre is always kept, and a place off the map counts as rock.
            if (model == 27 && subtile != 4) {
                const s32 sx = x / 3, sy = y / 3;
                const int ex = subtile % 3 - 1, ey = subtile / 3 - 1;
                if (ex == 0 || ey == 0) {
                    const s32 nx = sx + ex, ny = sy + ey;
                    const s32 k = slab_is_on_map(nx, ny) ? slab_map_entry(nx, ny)->kind : s32{SlK_ROCK};
                    if (slab_is_closed(k)) continue;
                } else {
                    int closed = 0;
                    const s32 ax = sx + ex, by = sy + ey;
                    const s32 k1 = slab_is_on_map(ax, sy) ? slab_map_entry(ax, sy)->kind : s32{SlK_ROCK};
                    const s32 k2 = slab_is_on_map(sx, by) ? slab_map_entry(sx, by)->kind : s32{SlK_ROCK};
                    if (slab_is_closed(k1) || k1 == 20) ++closed;
                    if (slab_is_closed(k2) || k2 == 20) ++closed;
                    if (closed >= 2) continue;
                }
            }
            Thing* made = thing_new_object(&pos, model, owner, slab);
            if (thing_is_invalid(made)) report_error("slab", __LINE__, "Cannot create object type %d", model);
        } else if (t.thing_class == TCls_EffectGen) {
            Thing* made =
                thing_new_effect_generator(&pos, t.model, static_cast<u16>(t.range * 256), owner, slab);
            if (thing_is_invalid(made))
                report_error("slab", __LINE__, "Cannot effect generator type %d", t.model);
        } else {
            report_error("slab", __LINE__, "Stupid thing class %d", t.thing_class);
        }
    }
}

} // namespace

// Chooses a slab-set entry for each of the nine subtiles as 28 * K + 9 * L + Q + style: K is the
// kind to draw, L the liquid level beside it, Q an extra step for room walls. Earth that differs
// only to the north has style 2, so 28 * 2 + 2 = 58; if lava lies there, the three northern
// subtiles use 58 + 9 = 67.
void slab_place_columns(s32 kind, s32 sx, s32 sy, s32 owner) {
    s32 K[9], Q[9], L[9], Wn[9];
    for (int i = 0; i < 9; ++i) {
        K[i] = kind;
        Q[i] = 0;
        L[i] = 0;
    }
    const u8 category = slab_kind_category(kind);
    // The subtile k steps along the rim from the middle of a side. The 8 is added so that north
    // with k = -1 becomes 7, the north-west corner, and not a negative index.
    auto edge = [](int side, int k) { return edge_subtile_offsets[(side + k + 8) % 8]; };
    if (category == SlC_WALL) {
        // Wall subtiles that face a room are drawn as that room's own wall. A corner belongs to
        // two sides, and the side handled last decides it.
        for (int side = N; side <= W; side += 2) {
            const s32 n = neighbour_kind(sx, sy, side);
            if (n < 0 || n == SlK_BRIDGE || n == SlK_GUARDPOST || slab_kind_category(n) != SlC_ROOM) continue;
            // The extra 9 is for a room that continues past both ends of this side, so the wall
            // belongs to a longer straight run.
            const s32 q =
                (neighbour_kind(sx, sy, (side + 7) % 8) == n && neighbour_kind(sx, sy, (side + 1) % 8) == n)
                    ? 9
                    : 0;
            for (int k = -1; k <= 1; ++k) {
                K[edge(side, k)] = n + 1;
                Q[edge(side, k)] = q;
            }
        }
    }
    // Old attached things go before new ones are made below; otherwise laying a slab again would
    // double its torches and lights.
    slab_delete_attached_things(sx, sy);
    // Each rim subtile takes the highest liquid level of the sides it touches, so a corner between
    // lava (1) and water (2) gets 2.
    for (int side = N; side <= W; side += 2) {
        const s32 level = kind_liquid_level(neighbour_kind(sx, sy, side));
        for (int k = -1; k <= 1; ++k)
            if (L[edge(side, k)] < level) L[edge(side, k)] = level;
    }
    // Leaves just one mid-edge subtile with the torch slab's own kind and switches the other three
    // to u. At slab 5, 4 with claimed ground north or south the sum is odd, so subtile 1 is
    // switched and 7 stays; even sums keep the north one, which alternates the sides. When both
    // flags are set, the north-south case wins.
    if (kind == SlK_TORCH_EARTH || kind == SlK_WALL_TORCH) {
        const int flags = torch_flags(sx, sy);
        const s32 u = kind == SlK_TORCH_EARTH ? 2 : 9;
        const bool odd = (sx + sy) % 2 == 1;
        if (flags & 1) {
            K[3] = K[5] = u;
            K[odd ? 1 : 7] = u;
        } else if (flags & 2) {
            K[1] = K[7] = u;
            K[odd ? 3 : 5] = u;
        }
    }
    int mask = 0;
    if (slab_neighbour_differs(owner, kind, sx, sy, N)) mask |= 8;
    if (slab_neighbour_differs(owner, kind, sx, sy, E)) mask |= 4;
    if (slab_neighbour_differs(owner, kind, sx, sy, S)) mask |= 2;
    if (slab_neighbour_differs(owner, kind, sx, sy, W)) mask |= 1;
    if (mask > 0) {
        const u8 s = EDGE_STYLES[mask];
        const u8* pattern = nullptr;
        switch (mask) {
            case 5: pattern = PATTERN_5; break;
            case 7: pattern = PATTERN_7; break;
            case 10: pattern = PATTERN_10; break;
            case 11: pattern = PATTERN_11; break;
            case 13: pattern = PATTERN_13; break;
            case 14: pattern = PATTERN_14; break;
            default: break;
        }
        // Every mask whose style is 255 has a pattern, so the remainder leaves ordinary styles, 0
        // to 8, as they are.
        for (int i = 0; i < 9; ++i)
            Wn[i] = 28 * K[i] + 9 * L[i] + Q[i] + (s != 255 || pattern == nullptr ? s % 255 : pattern[i]);
    } else {
        bool diagonal = false;
        if (category == SlC_ROOM)
            for (int d = NE; d <= NW; d += 2)
                if (slab_neighbour_differs(owner, kind, sx, sy, d)) diagonal = true;
        for (int i = 0; i < 9; ++i) Wn[i] = 28 * K[i] + 9 * L[i] + (diagonal ? ROOM_EDGE_PATTERN[i] : 27);
    }
    // A wall corner that looks diagonally onto open ground between two other walls shows two faces
    // though neither side differs by kind. It gets entry 176, which is 28 * 6 + 8: kind 6 of the
    // table with the style used when all four sides differ.
    if (category == SlC_WALL) {
        static const int corners[4] = {NW, NE, SE, SW};
        for (int d : corners) {
            const s32 dk = neighbour_kind(sx, sy, d);
            if (dk < 0) continue;
            const u8 dc = slab_kind_category(dk);
            const bool open = dc == SlC_GROUND || dc == SlC_ROOM || dc == SlC_ANIMATING || dk == SlK_LAVA ||
                              dk == SlK_WATER;
            if (!open) continue;
            const s32 a = neighbour_kind(sx, sy, (d + 7) % 8), b = neighbour_kind(sx, sy, (d + 1) % 8);
            if (slab_kind_category(a) != SlC_WALL || slab_kind_category(b) != SlC_WALL || a < 0 || b < 0)
                continue;
            const int i = edge_subtile_offsets[d];
            K[i] = SlK_WALL_A;
            Wn[i] = 176 + 9 * L[i] + Q[i];
        }
    }
    s16 R[9];
    for (int i = 0; i < 9; ++i) R[i] = slab_set_ref(Wn[i], i);
    const u16 health_class = kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].health_class : 2;
    slab_map_entry(sx, sy)->health = static_cast<u8>(slab_block_health(health_class));
    // All nine columns are laid before any thing is created, because creation tests the solid flag
    // that slab_set_columns has just written.
    slab_set_columns(kind, 3 * sx, 3 * sy, R);
    for (int i = 0; i < 9; ++i)
        slab_create_attached_things(slab_number(sx, sy), 3 * sx + i % 3, 3 * sy + i / 3, Wn[i], i, owner);
}

// Clears away what no longer fits the slab just laid. Things attached to this slab stay. Of the
// other objects, category 2 is deleted, and category 1 is moved off a column 5 or more high and
// deleted if no place is found; effect generators of other slabs are deleted. It reads column
// heights, so it must run after the columns are laid.
void slab_delete_misplaced_objects(s32 sx, s32 sy) {
    const s32 number = slab_number(sx, sy);
    for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
        for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
            u16 n = mapwho_first_thing(x, y);
            for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                const u16 parent = t->parent;
                if (parent == number) continue;
                const u8 cls = t->thing_class;
                if (cls == TCls_Object) {
                    const u8 category =
                        t->model < OBJECT_MODELS_COUNT ? object_model_info[t->model].object_category : 0;
                    if (category == 2) {
                        thing_delete(t, 0);
                    } else if (category == 1 &&
                               column_height_bits(*map_element_column(map_element_at(x, y))) >= 5) {
                        if (!object_move_to_free_subtile(t)) thing_delete(t, 0);
                    }
                } else if (cls == TCls_EffectGen || cls == 14) {
                    thing_delete(t, 0);
                }
            }
        }
}

// Tries up to 120 subtiles in spiral order and takes the first that is not solid, holds no object
// and is level under the whole footprint. Returns 1 after moving the object, or 0 with the object
// where it was, leaving the caller to decide its fate.
s32 object_move_to_free_subtile(Thing* object) {
    const s32 x = object->position.x >> 8, y = object->position.y >> 8;
    // The footprint is the model's size x 128; it fits where the floor under it is level.
    const s32 half =
        (object->model < OBJECT_MODELS_COUNT ? object_model_info[object->model].model_footprint * 128 : 0) /
        2;
    for (int i = 0; i < 120; ++i) {
        const s32 nx = x + map_spiral[i].dx, ny = y + map_spiral[i].dy;
        if (nx < 0 || ny < 0 || nx > 254 || ny > 254) continue;
        const MapElement* e = map_element_at(nx, ny);
        if ((e->flags & MAPFL_SOLID) != 0) continue;
        if (mapwho_find_thing(TCls_Object, -1, nx, ny) != nullptr) continue;
        MapPosition pos{static_cast<u16>(nx * 256 + 128), static_cast<u16>(ny * 256 + 128), 0};
        pos.z = static_cast<u16>(column_height_bits(*map_element_column(e)) * 256);
        // The floor found within the footprint's radius must equal the height of the middle
        // column; a higher or lower value means that the object would overlap a step.
        const s32 floor = get_thing_floor_height_at_radius(object, &pos, half);
        if (floor != pos.z) continue;
        thing_set_position(object, &pos);
        return 1;
    }
    report_error("slab", __LINE__, "Could not find a nearby space for thing C%d M%d", object->thing_class,
                 object->model);
    return 0;
}

// Lays a static kind on the slab that holds subtile x, y and brings its eight neighbours up to
// date. Kinds are settled first and columns drawn afterwards, because the drawing of a slab looks
// at the kinds around it. A quiet value other than 0 leaves out the map_area_changed call.
void place_slab_type(s32 kind, s32 x, s32 y, s32 owner, s32 quiet) {
    if (kind < 0 || kind >= SLAB_KINDS_STATIC) {
        report_error("slab", __LINE__, "Invalid slab kind %d", kind);
        return;
    }
    const s32 sx = subtile_to_slab[x & 0xFF], sy = subtile_to_slab[y & 0xFF];
    if (x < 0 || y < 0 || !slab_is_on_map(sx, sy)) return;
    // The kind asked for is kept, since earth may turn into torch earth below, and the clearing of
    // objects at the end goes by the request.
    const s32 asked = kind;
    for (int d = 0; d < 8; ++d) {
        const s32 n = neighbour_kind(sx, sy, d);
        slab_neighbour_kinds[d] = static_cast<u8>(n < 0 ? 0 : n);
    }
    kind = slab_choose_kind_near_ground(kind, sx, sy, owner);
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    slab->kind = static_cast<u8>(kind);
    // The owner bits only: bits 3-4 keep the liquid the slab was laid over.
    slab->owner = static_cast<u8>((slab->owner & ~7) | (owner & 7));
    slab_place_columns(kind, sx, sy, owner);
    slab_delete_misplaced_objects(sx, sy);
    const u8 category = slab_kind_category(kind);
    // This pass changes kinds only. Drawing here as well would show some neighbours against kinds
    // that a later step still alters.
    for (int d = 0; d < 8; ++d) {
        const s32 nx = sx + neighbour_offsets[d][0], ny = sy + neighbour_offsets[d][1];
        if (!slab_is_on_map(nx, ny)) continue;
        SlabMapEntry* n = slab_map_entry(nx, ny);
        if (category == SlC_ROOM || category == SlC_GROUND) {
            if (n->kind == SlK_EARTH) n->kind = static_cast<u8>(choose_earth_slab_type(owner, nx, ny));
        } else if (n->kind < SLAB_KINDS_STATIC) {
            n->kind = static_cast<u8>(slab_choose_kind_near_ground(n->kind, nx, ny, n->owner & 7));
        }
    }
    minimap_update_area(3 * sx, 3 * sy, 3, 3);
    for (int d = 0; d < 8; ++d) {
        const s32 nx = sx + neighbour_offsets[d][0], ny = sy + neighbour_offsets[d][1];
        if (!slab_is_on_map(nx, ny)) continue;
        const SlabMapEntry* n = slab_map_entry(nx, ny);
        const s32 nk = n->kind;
        // Unchanged rock and gold are not redrawn, except in game mode 1. Other neighbours are
        // redrawn even if their kind stayed the same, because their edges depend on the new slab.
        const bool changed =
            nk != slab_neighbour_kinds[d] || (nk != SlK_ROCK && nk != SlK_GOLD) || game.game_mode == 1;
        // Doors, bridges and guard posts are passed over: their entry depends on an animation
        // frame that is not known here.
        if (changed && slab_kind_category(nk) != SlC_ANIMATING) slab_place_columns(nk, nx, ny, n->owner & 7);
    }
    if (quiet == 0) {
        auto clamp = [](s32 v) { return v < 0 ? 0 : (v > 256 ? 256 : v); };
        map_area_changed(clamp(x - 3), clamp(y - 3), clamp(x + 5), clamp(y + 5));
    }
    if (asked == SlK_EARTH || asked == SlK_LAVA || asked == SlK_WATER) {
        const s32 effect = asked == SlK_LAVA ? 17 : 21;
        // New earth removes the objects standing on the slab. Lava and water remove only the
        // models marked as burning, each with an effect at floor height in the middle of its
        // subtile.
        delete_things_on(3 * sx, 3 * sy, 3 * sx + 2, 3 * sy + 2, [asked, effect](Thing* t) {
            if (t->thing_class != TCls_Object) return false;
            if (asked == SlK_EARTH) return true;
            if (t->model >= OBJECT_MODELS_COUNT || object_model_info[t->model].burns_in_lava == 0)
                return false;
            MapPosition pos = t->position;
            pos.x = static_cast<u16>((pos.x & 0xFF00) + 128);
            pos.y = static_cast<u16>((pos.y & 0xFF00) + 128);
            pos.z = static_cast<u16>(get_floor_height_at(&pos));
            create_effect(&pos, effect, t->owner);
            return true;
        });
    }
}

namespace {

// Gives all nine subtiles the same slab-set entry, with none of the edge choices of
// slab_place_columns. The owner is stored ahead of the columns because their colours are taken
// from it.
void slab_place_set_entry(s32 kind, s32 entry, s32 x, s32 y, s32 owner) {
    if (entry < 0 || entry >= SLAB_SET_VARIANTS) {
        report_error("slab", __LINE__, "Illegal animating slab number: %d", entry);
        return;
    }
    const s32 sx = x / 3, sy = y / 3;
    SlabMapEntry* slab = slab_map_entry(sx, sy);
    const u16 health_class = kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].health_class : 2;
    slab->health = static_cast<u8>(slab_block_health(health_class));
    slab->owner = static_cast<u8>((slab->owner & ~7) | (owner & 7));
    s16 R[9];
    for (int i = 0; i < 9; ++i) R[i] = slab_set_ref(entry, i);
    slab_set_columns(kind, 3 * sx, 3 * sy, R);
    // Things already on the slab are set to the new column height, so they follow a bridge or a
    // door as it changes. A creature on a column 5 or more high keeps its height. Attached things
    // are created afterwards and so keep the height from their record.
    for (s32 yy = 3 * sy; yy < 3 * sy + 3; ++yy)
        for (s32 xx = 3 * sx; xx < 3 * sx + 3; ++xx) {
            const s32 height = column_height_bits(*map_element_column(map_element_at(xx, yy)));
            u16 n = mapwho_first_thing(xx, yy);
            for (int guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if ((t->thing_class == TCls_Creature && height >= 5) || t->model == 2) continue;
                t->position.z = static_cast<u16>(height * 256);
            }
        }
    for (int i = 0; i < 9; ++i)
        slab_create_attached_things(slab_number(sx, sy), 3 * sx + i % 3, 3 * sy + i / 3, entry, i, owner);
    slab->kind = static_cast<u8>(kind);
    minimap_update_area(3 * sx, 3 * sy, 3, 3);
    // Only these two kinds report a changed area here; for a door that is left to the caller.
    if (kind == SlK_BRIDGE || kind == SlK_GUARDPOST) {
        const s32 x1 = 3 * sx + 2 > 255 ? 256 : 3 * sx + 2, y1 = 3 * sy + 2 > 255 ? 256 : 3 * sy + 2;
        map_area_changed(3 * sx, 3 * sy, x1, y1);
    }
}

} // namespace

// Lays one frame of a door, bridge or guard post. A static kind is refused: it is reported and a
// neutral lava slab is put there instead.
void place_animating_slab(s32 kind, s32 frame, s32 x, s32 y, s32 owner) {
    if (x < 0 || y < 0 || x >= 255 || y >= 255) return;
    if (kind < SLAB_KINDS_STATIC) {
        report_error("slab", __LINE__, "Attempt to dump an invalid animating slab: %d", kind);
        slab_place_set_entry(SlK_LAVA, 0, x, y, game.neutral_player_number);
        return;
    }
    const s32 sx = x / 3, sy = y / 3;
    slab_delete_attached_things(sx, sy);
    // Each kind owns eight consecutive entries, so the frame has to be 0 to 7; frame 8 would show
    // the first frame of the next kind.
    slab_place_set_entry(kind, SLAB_SET_ANIMATION_BASE + 8 * kind + frame, x, y, owner);
    slab_delete_misplaced_objects(sx, sy);
    // The neighbours keep their columns, but liquid ones may now border on something else, so
    // their wibble is worked out again.
    for (int d = 0; d < 8; ++d) {
        const s32 nx = sx + neighbour_offsets[d][0], ny = sy + neighbour_offsets[d][1];
        if (!slab_is_on_map(nx, ny)) continue;
        const s32 nk = slab_map_entry(nx, ny)->kind;
        for (s32 i = 0; i < 9; ++i) slab_set_subtile_wibble(nk, 3 * nx + i % 3, 3 * ny + i / 3);
    }
}

// Recomputes the rooms on the four sides after a wall or earth slab changed beside them. Room
// number 0 means none, and a room that touches two sides is updated twice.
void rooms_update_around_slab(s32 sx, s32 sy) {
    for (int side = N; side <= W; side += 2) {
        const s32 nx = sx + neighbour_offsets[side][0], ny = sy + neighbour_offsets[side][1];
        if (!slab_is_on_map(nx, ny)) continue;
        const SlabMapEntry* n = slab_map_entry(nx, ny);
        if (slab_kind_category(n->kind) != SlC_ROOM || n->room == 0) continue;
        Room* room = room_get(n->room);
        room_update_efficiency(room);
        room_update_capacity(room, 1);
    }
}

// Closes the corner behind a player's wall. With the wall at 10, 10 and his ground or room at 10,
// 9, his wall at 11, 10 makes the earth at 11, 11 a wall as well, and a wall at 9, 10 does the
// same for 9, 11. Only earth is converted.
void reinforce_corner_walls(s32 player, s32 sx, s32 sy) {
    if (!slab_is_on_map(sx, sy)) return;
    const SlabMapEntry* self = slab_map_entry(sx, sy);
    if (slab_kind_category(self->kind) != SlC_WALL || (self->owner & 7) != player) return;
    for (int side = N; side <= W; side += 2) {
        const s32 ax = sx + neighbour_offsets[side][0], ay = sy + neighbour_offsets[side][1];
        if (!slab_is_on_map(ax, ay)) continue;
        const SlabMapEntry* a = slab_map_entry(ax, ay);
        const u8 ac = slab_kind_category(a->kind);
        if ((ac != SlC_GROUND && ac != SlC_ROOM) || (a->owner & 7) != player) continue;
        for (int turn = -2; turn <= 2; turn += 4) {
            const int other = (side + turn + 8) % 8;
            const s32 bx = sx + neighbour_offsets[other][0], by = sy + neighbour_offsets[other][1];
            if (!slab_is_on_map(bx, by)) continue;
            const SlabMapEntry* b = slab_map_entry(bx, by);
            if (slab_kind_category(b->kind) != SlC_WALL || (b->owner & 7) != player) continue;
            // The slab beyond it, away from the first side neighbour.
            const int away = (side + 4) % 8;
            const s32 cx = bx + neighbour_offsets[away][0], cy = by + neighbour_offsets[away][1];
            if (!slab_is_on_map(cx, cy)) continue;
            const SlabMapEntry* c = slab_map_entry(cx, cy);
            if (c->kind != SlK_EARTH && c->kind != SlK_TORCH_EARTH) continue;
            place_slab_type(choose_wall_slab_type(player, cx, cy), 3 * cx + 1, 3 * cy + 1, player, 1);
            rooms_update_around_slab(cx, cy);
            reveal_slab_to_player(player, cx, cy);
            // Every keeper's dig task on the new wall goes (not only the first three's).
            for (s32 p = 0; p < 4; ++p) {
                if (p == player) continue;
                const s32 index = dig_stack_find(p, (3 * cy + 2) * MAP_SUBTILES + 3 * cx + 2);
                if (index >= 0) dig_stack_remove(p, index);
            }
            // Tag marks belong to the player at this machine, so walls of other players leave them
            // alone.
            if (player == my_player_number) clear_tag_marks(cx, cy);
        }
    }
}

// Turns walls of other owners beside the slab into neutral earth when they lack support. A
// neighbour of the same owner counts 2 if it is ground or a room and 1 otherwise, and 2 are
// needed: one claimed slab or two walls hold it, one wall alone does not. Only the four sides are
// looked at, so a collapse does not spread further from here.
void unreinforce_unsupported_walls(s32 player, s32 sx, s32 sy) {
    for (int side = N; side <= W; side += 2) {
        const s32 nx = sx + neighbour_offsets[side][0], ny = sy + neighbour_offsets[side][1];
        if (!slab_is_on_map(nx, ny)) continue;
        const SlabMapEntry* n = slab_map_entry(nx, ny);
        const s32 owner = n->owner & 7;
        if (slab_kind_category(n->kind) != SlC_WALL || owner == player) continue;
        int support = 0;
        for (int s2 = N; s2 <= W; s2 += 2) {
            const s32 mx = nx + neighbour_offsets[s2][0], my = ny + neighbour_offsets[s2][1];
            if (!slab_is_on_map(mx, my)) continue;
            const SlabMapEntry* m = slab_map_entry(mx, my);
            if ((m->owner & 7) != owner) continue;
            const u8 mc = slab_kind_category(m->kind);
            if (mc == SlC_GROUND || mc == SlC_ROOM)
                support += 2;
            else
                ++support;
        }
        if (support >= 2) continue;
        place_slab_type(choose_earth_slab_type(game.neutral_player_number, nx, ny), 3 * nx + 1, 3 * ny + 1,
                        game.neutral_player_number, 0);
        rooms_update_around_slab(nx, ny);
    }
}

// Splits the slab number back into x and y and deletes the objects of category 3 that stand on the
// slab but are attached to another one or to none.
void delete_foreign_slab_objects(s32 slab_number_) {
    const s32 sx = slab_number_ % MAP_SLABS, sy = slab_number_ / MAP_SLABS;
    if (!slab_is_on_map(sx, sy)) return;
    delete_things_on(3 * sx, 3 * sy, 3 * sx + 2, 3 * sy + 2, [slab_number_](const Thing* t) {
        const u16 parent = t->parent;
        return t->thing_class == TCls_Object && parent != slab_number_ && t->model < OBJECT_MODELS_COUNT &&
               object_model_info[t->model].object_category == 3;
    });
}

// Rebuilds the flags from kinds and columns, so both must already be loaded. The whole byte is
// replaced, so tag marks are lost, unlike in slab_set_columns. The last row and column of subtiles
// are left out.
void slab_map_set_all_flags() {
    for (s32 y = 0; y < MAP_SUBTILES - 1; ++y)
        for (s32 x = 0; x < MAP_SUBTILES - 1; ++x) {
            MapElement* e = map_element_at(x, y);
            e->flags = slab_subtile_flags(slab_map_entry(x / 3, y / 3)->kind, map_element_column(e));
        }
}

// Sets each slab back to the full health of its kind, dropping any damage. Kinds without a row use
// health class 2, the same as when they are placed.
void slab_map_set_all_health() {
    for (SlabMapEntry& slab : game.SlabMap) {
        const s32 kind = slab.kind;
        const u16 health_class = kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].health_class : 2;
        slab.health = static_cast<u8>(slab_block_health(health_class));
    }
}

// Searches the things in number order and returns the first in use that holds the light. Light 0
// means no light and thing 0 means no thing, so neither is looked up; without the check for 0, a
// thing that has no light would match.
Thing* thing_with_light(u16 light) {
    if (light == 0) return nullptr;
    for (u32 i = 1; i < THINGS_COUNT; ++i) {
        Thing* t = thing_get(i);
        if ((t->in_use_flags & TF_IN_USE) == 0) continue;
        const u16 l = t->light_number;
        if (l == light) return t;
    }
    return nullptr;
}
