// Slab placement: everything that changes the ground ends in place_slab_type, which
// writes the slab's kind and owner, chooses its nine columns from the slab set by kind,
// owner and neighbours, sets the subtiles' flags and wibble, replaces the things the
// slab set attaches, and re-chooses the looks of the eight neighbours.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "game/core/structs.h"

constexpr int SLAB_KINDS_STATIC = 42; // kinds 42 and up animate (doors, bridges, guard posts)
constexpr int SLAB_SET_LOOKS_PER_KIND = 28;
constexpr int SLAB_SET_ANIMATION_BASE = 840;

enum SlabKind : u8 {
    SlK_ROCK = 0,
    SlK_GOLD = 1,
    SlK_EARTH = 2,
    SlK_TORCH_EARTH = 3,
    SlK_WALL_ODD = 4,
    SlK_WALL_TORCH = 5,
    SlK_WALL_A = 6,
    SlK_WALL_B = 7,
    SlK_WALL_C = 8,
    SlK_WALL_TORCH_PIECE = 9,
    SlK_PATH = 10,
    SlK_CLAIMED = 11,
    SlK_LAVA = 12,
    SlK_WATER = 13,
    SlK_ROOM_FIRST = 14, // 14, 16, ..., 40 room floors; each + 1 its facing wall
    SlK_BRIDGE = 51,
    SlK_GEMS = 52, // a gold seam that never runs out
    SlK_GUARDPOST = 53,
};

// Slab categories.
enum : u8 {
    SlC_NONE = 0,
    SlC_EARTH = 1,
    SlC_GROUND = 2,
    SlC_WALL = 3,
    SlC_ROOM = 4,
    SlC_ANIMATING = 5,
};

VORLAK_PACKED_BEGIN
// One row per static slab kind (22 bytes).
struct SlabKindInfo {
    u16 text_id;
    u16 flag_threshold;
    u16 health_class;
    u8 raised_flags;
    u8 zero_a[3];
    u8 floor_flags;
    u8 zero_b[3];
    u8 liquid_level;
    u8 category;
    u8 group;
    u8 wibble;
    u8 ground;
    u8 zero_c;
    u8 diggable;
    u8 liquid_kind;
};
VORLAK_PACKED_END
static_assert(sizeof(SlabKindInfo) == 22);
static_assert(offsetof(SlabKindInfo, floor_flags) == 10);
static_assert(offsetof(SlabKindInfo, liquid_level) == 14);
static_assert(offsetof(SlabKindInfo, liquid_kind) == 21);

extern const SlabKindInfo slab_kind_info[SLAB_KINDS_STATIC];
// (dx, dy) of the eight directions N, NE, E, SE, S, SW, W, NW.
extern const s8 neighbour_offsets[8][2];
// The subtile (0..8) on the edge of each direction.
extern const u8 edge_subtile_offsets[8];
// The kinds of the eight neighbours saved by the last place_slab_type.
extern u8 slab_neighbour_kinds[8];

// Health of a block kind: the record's block_health, filled by the BLOCK rows of the data
// tables file (0 for a kind beyond the table).
u16 slab_block_health(s32 health_class);

// The category of a slab kind (5 for animating kinds).
u8 slab_kind_category(s32 kind);
// The attribute bits (raised flags) of any slab kind, the animating ones too.
u8 slab_kind_raised_flags(s32 kind);

void place_slab_type(s32 kind, s32 x, s32 y, s32 owner, s32 quiet);
void place_animating_slab(s32 kind, s32 frame, s32 x, s32 y, s32 owner);
s32 choose_wall_slab_type(s32 player, s32 sx, s32 sy);
s32 choose_earth_slab_type(s32 player, s32 sx, s32 sy);
bool slab_type_is_open_ground(s32 kind);
s32 get_slab_type_class(s32 sx, s32 sy);
void rooms_update_around_slab(s32 sx, s32 sy);
void reinforce_corner_walls(s32 player, s32 sx, s32 sy);
void unreinforce_unsupported_walls(s32 player, s32 sx, s32 sy);
void delete_foreign_slab_objects(s32 slab_number);
void slab_map_set_all_flags();
void slab_map_set_all_health();
void set_subtile_column_for_owner(s32 column_ref, s32 x, s32 y);
// The first thing whose light field holds the light; null when none.
Thing* thing_with_light(u16 light);
// Pieces of placement, for the loaders and the tests.
void slab_place_columns(s32 kind, s32 sx, s32 sy, s32 owner);
void slab_set_subtile_wibble(s32 kind, s32 x, s32 y);
void slab_delete_attached_things(s32 sx, s32 sy);
void slab_delete_misplaced_objects(s32 sx, s32 sy);
s32 object_move_to_free_subtile(Thing* object);
// The flags a subtile takes from its slab kind and column.
u8 slab_subtile_flags(s32 kind, const Column* column);
